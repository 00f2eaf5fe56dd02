/*
 * Lets the user choose a port number in a small dialog that is filled anew at each showing.
 * showEvent copies PortNumber into the spin box, and the OK button copies the box back before the
 * dialog is accepted, so leaving by Cancel keeps the old number. Where the device label exists, a
 * changed number is put to the resolver again.
 */
#include "DLGsetComm1.h"

#include "HandlerGuard.h"
#include "MessageBoxes.h"
#include "SpinEdit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

TOKcommDlg *OKcommDlg = nullptr;

TOKcommDlg::TOKcommDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    OKcommDlg = this;
    setObjectName(QStringLiteral("OKcommDlg"));
    setWindowTitle(QStringLiteral("COM port"));
    setFixedSize(255, 125);

    LBbar1 = new QLabel(QStringLiteral("port COM"), this);
    LBbar1->setObjectName(QStringLiteral("LBbar1"));
    LBbar1->setGeometry(40, 28, 45, 13);
    // The label sizes itself to its text, as wide substitutes of the design font need.
    LBbar1->resize(LBbar1->size().expandedTo(LBbar1->sizeHint()));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(39, 76, 75, 25);
    OKBtn->setDefault(true);

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(143, 76, 75, 25);

    SEdit1 = new SpinEdit(1, 10, this);
    SEdit1->setObjectName(QStringLiteral("SEdit1"));
    SEdit1->setGeometry(96, 24, 49, 22);
    SEdit1->setToolTip(QStringLiteral("Vyberte číslo přestavníku"));

    LBbar1->setBuddy(SEdit1);
    // The number comes last in the tab order, though it stands above the buttons.
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, SEdit1);

#ifndef Q_OS_WIN
    // On Windows LBdevice stays null, which showDevice tests for.
    LBdevice = new QLabel(this);
    LBdevice->setObjectName(QStringLiteral("LBdevice"));
    LBdevice->setGeometry(8, 50, 239, 16);
    LBdevice->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    connect(SEdit1, &QSpinBox::textChanged, this, [this] { showDevice(); });
#endif

    // PortNumber is stored before accept(), so whoever reacts to the accepted dialog reads the new
    // number.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        RunGuarded([this] { OKBtnClick(); });
        accept();
    });
    // Escape and the close box end the dialog through reject() as well.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TOKcommDlg::~TOKcommDlg()
{
    // A dialog made later has taken the pointer over; clearing it then would lose that one.
    if (OKcommDlg == this)
        OKcommDlg = nullptr;
}

void TOKcommDlg::setDeviceResolver(std::function<QString(int)> resolver)
{
    m_resolver = std::move(resolver);
    showDevice();
}

void TOKcommDlg::FormShow()
{
    SEdit1->setValue(PortNumber);
    // A number equal to the one already shown changes no text and sends no textChanged, so the
    // device is looked up here as well.
    showDevice();
}

void TOKcommDlg::OKBtnClick()
{
    PortNumber = SEdit1->Value();
}

void TOKcommDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
    MessageBoxes::CentreOnScreen(this);
    OKBtn->setFocus();
}

void TOKcommDlg::showDevice()
{
    if (!LBdevice || !m_resolver)
        return;
    const QString device = m_resolver(SEdit1->Value());
    // Cutting in the middle keeps both the start and the end of a long device path readable.
    LBdevice->setText(LBdevice->fontMetrics().elidedText(device, Qt::ElideMiddle, LBdevice->width()));
}
