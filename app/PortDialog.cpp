#include "PortDialog.h"

#include "MessageBoxes.h"
#include "SpinEdit.h"

#include <QLabel>
#include <QPushButton>

PortDialog::PortDialog(DeviceResolver resolver, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_resolver(std::move(resolver))
{
    setObjectName(QStringLiteral("OKcommDlg"));
    setWindowTitle(QStringLiteral("COM port"));
    setFixedSize(255, 125);

    auto *label = new QLabel(QStringLiteral("port COM"), this);
    label->setObjectName(QStringLiteral("LBbar1"));
    label->setGeometry(40, 28, 45, 13);
    // The label sizes itself to its text, as wide substitutes of the design font need.
    label->resize(label->size().expandedTo(label->sizeHint()));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setGeometry(39, 76, 75, 25);
    m_ok->setDefault(true);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(143, 76, 75, 25);

    m_number = new SpinEdit(1, 10, this);
    m_number->setObjectName(QStringLiteral("SEdit1"));
    m_number->setGeometry(96, 24, 49, 22);
    m_number->setToolTip(QStringLiteral("Vyberte číslo přestavníku"));

    label->setBuddy(m_number);
    setTabOrder(m_ok, cancel);
    setTabOrder(cancel, m_number);

#ifndef Q_OS_WIN
    m_device = new QLabel(this);
    m_device->setObjectName(QStringLiteral("LBdevice"));
    m_device->setGeometry(8, 50, 239, 16);
    m_device->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    connect(m_number, &QSpinBox::textChanged, this, [this] { showDevice(); });
#endif

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Escape and the close box end the dialog through reject() as well.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<int> PortDialog::askPortNumber(int current)
{
    m_number->setValue(current);
    showDevice();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_number->currentValue();
}

void PortDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    MessageBoxes::centreOnScreen(this);
    m_ok->setFocus();
}

void PortDialog::showDevice()
{
    if (!m_device || !m_resolver)
        return;
    const QString device = m_resolver(m_number->currentValue());
    m_device->setText(m_device->fontMetrics().elidedText(device, Qt::ElideMiddle, m_device->width()));
}
