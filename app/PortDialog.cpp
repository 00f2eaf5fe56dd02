/*
 * Lets the user pick a port by number, from a list or by typed path, and hands the choice back
 * from a modal run. The flag m_byPath tells which source counts: editing the number clears it,
 * choosing a row or typing a path sets it. Every such change goes through shownDevice(), which
 * keeps the list's selection and the device label in step with the choice. While the dialog is
 * visible a timer rereads the ports. askPort() prepares this state before exec(), and accept()
 * turns it into the result.
 */
#include "PortDialog.h"

#include "MessageBoxes.h"
#include "SpinEdit.h"
#include "Texts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// The old dialog's controls keep their places relative to each other, below
// the list and the path field.
constexpr int Width = 440;
// Added to the old coordinates: the number field, once at 96, 24, now stands at 188, 220.
constexpr int ShiftX = 92;
constexpr int ShiftY = 196;

// What a chosen row puts in the path field. accept() reads it back from there and checks it just
// like typed text.
QString fieldText(const PortEntry &entry)
{
#ifdef Q_OS_WIN
    return entry.systemName;
#else
    return entry.storedDevice();
#endif
}

} // namespace

PortDialog::PortDialog(DeviceResolver resolver, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_resolver(std::move(resolver))
    , m_provider(std::make_shared<SystemPortProvider>())
{
    setObjectName(QStringLiteral("OKcommDlg"));
    setWindowTitle(tr("COM port"));
    setFixedSize(Width, 125 + ShiftY);

    auto *listLabel = new QLabel(Texts::portListLabel(), this);
    listLabel->setObjectName(QStringLiteral("LBports"));
    listLabel->move(8, 6);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LVports"));
    m_list->setGeometry(8, 24, Width - 16, 120);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    listLabel->setBuddy(m_list);

    auto *pathLabel = new QLabel(Texts::portPathLabel(), this);
    pathLabel->setObjectName(QStringLiteral("LBpath"));
    pathLabel->move(8, 152);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("EDpath"));
    m_path->setGeometry(8, 168, Width - 16, 22);
    m_path->setToolTip(Texts::portPathToolTip());
    pathLabel->setBuddy(m_path);

    auto *label = new QLabel(tr("port COM"), this);
    label->setObjectName(QStringLiteral("LBbar1"));
    label->setGeometry(40 + ShiftX, 28 + ShiftY, 45, 13);
    // The label sizes itself to its text, as wide substitutes of the design font need.
    label->resize(label->size().expandedTo(label->sizeHint()));

    // The platform's own captions, as on the message boxes' buttons: Qt's
    // texts, Czech where Qt's Czech translation is installed.
    m_ok = new QPushButton(QCoreApplication::translate("QPlatformTheme", "OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setGeometry(39 + ShiftX, 76 + ShiftY, 75, 25);
    m_ok->setDefault(true);

    auto *cancel = new QPushButton(QCoreApplication::translate("QPlatformTheme", "Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(143 + ShiftX, 76 + ShiftY, 75, 25);

    m_number = new SpinEdit(1, 10, this);
    m_number->setObjectName(QStringLiteral("SEdit1"));
    m_number->setGeometry(96 + ShiftX, 24 + ShiftY, 49, 22);
    m_number->setToolTip(tr("Vyberte číslo přestavníku"));

    label->setBuddy(m_number);
    setTabOrder(m_ok, cancel);
    setTabOrder(cancel, m_number);
    setTabOrder(m_number, m_list);
    setTabOrder(m_list, m_path);

#ifndef Q_OS_WIN
    // As wide as the dialog, centred under the number as before: by-id names are long.
    m_device = new QLabel(this);
    m_device->setObjectName(QStringLiteral("LBdevice"));
    m_device->setGeometry(8, 50 + ShiftY, Width - 16, 16);
    m_device->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
#endif
    // The three sources are wired differently: textChanged and currentRowChanged also fire on
    // changes made by code, hence m_updating and the signal blockers. textEdited fires only for
    // the user's typing, so setText() and clear() on the path never reach pathEdited().
    connect(m_number, &QSpinBox::textChanged, this, [this] { numberEdited(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { entryChosen(row); });
    connect(m_path, &QLineEdit::textEdited, this, [this] { pathEdited(); });

    m_refresh = new QTimer(this);
    m_refresh->setInterval(RefreshIntervalMs);
    connect(m_refresh, &QTimer::timeout, this, [this] { refreshList(false); });

    connect(m_ok, &QPushButton::clicked, this, &PortDialog::accept);
    // Escape and the close box end the dialog through reject() as well.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PortDialog::setPortProvider(std::shared_ptr<const PortProvider> provider)
{
    // A null provider is allowed and gives an empty list.
    m_provider = std::move(provider);
    refreshList(true);
}

std::optional<PortChoice> PortDialog::askPort(const PortChoice &current)
{
    m_current = current;
    // Cleared so that an earlier run's choice cannot be returned; accept() fills it again.
    m_result.reset();
    // setValue() may emit textChanged, and numberEdited() would then take it for the user's edit,
    // switching to the number and clearing the path. The flag holds that off until both fields are
    // filled.
    m_updating = true;
    m_number->setValue(current.number);
    m_numberEdited = false;
    m_byPath = !current.device.isEmpty();
    m_path->setText(current.device);
    m_updating = false;
    refreshList(true);
    showDevice();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_result;
}

// Trims the text and, except on Windows, completes a bare name: " ttyUSB0 " becomes
// "/dev/ttyUSB0", while a text with a slash keeps its path. Empty stays empty, so accept() can
// refuse it as such.
QString PortDialog::normalizedDevice(const QString &typed)
{
    QString device = typed.trimmed();
#ifdef Q_OS_WIN
    return device;
#else
    if (!device.isEmpty() && !device.contains(QLatin1Char('/')))
        return QStringLiteral("/dev/") + device;
    return device;
#endif
}

void PortDialog::accept()
{
    if (!m_byPath) {
        // An empty device marks a choice by number; askPort() reads it the same way when the
        // choice comes back as the current one.
        m_result = PortChoice{chosenNumber(), QString()};
        QDialog::accept();
        return;
    }
    const QString device = normalizedDevice(m_path->text());
    const DeviceNameProblem problem = checkDeviceName(device);
    if (problem != DeviceNameProblem::None) {
        MessageBoxes::showWarning(Texts::deviceNameRefused(problem, problem == DeviceNameProblem::Empty ? QString() : device));
        m_path->setFocus();
        // Returning without QDialog::accept() keeps the dialog open with the typed text for
        // correction.
        return;
    }
#ifdef Q_OS_WIN
    // COM11 and above, out of the number field's reach, are still numbers:
    // the settings file keeps them where every installation reads them.
    if (const std::optional<int> number = comPortNumber(device)) {
        m_result = PortChoice{*number, QString()};
        QDialog::accept();
        return;
    }
#endif
    // The number the dialog was opened with goes along unchanged, since the device decides here.
    m_result = PortChoice{m_current.number, device};
    QDialog::accept();
}

void PortDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    MessageBoxes::centreOnScreen(this);
    // Focus is on OK at each showing, so Enter confirms the current choice at once.
    m_ok->setFocus();
    m_refresh->start();
}

void PortDialog::hideEvent(QHideEvent *event)
{
    m_refresh->stop();
    QDialog::hideEvent(event);
}

// Rebuilds the list from the provider. The timer calls it without force, and an unchanged set of
// ports then returns early, leaving the selection and scroll position alone.
void PortDialog::refreshList(bool force)
{
    const QList<PortEntry> entries = m_provider ? m_provider->ports() : QList<PortEntry>();
    if (!force && entries == m_entries)
        return;
    m_entries = entries;
    {
        // Clearing and filling can move the current row; unblocked, that would reach entryChosen()
        // and replace the user's choice with a row nobody picked.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        for (const PortEntry &entry : m_entries) {
            auto *item = new QListWidgetItem(describePort(entry), m_list);
            QString tip = entry.path;
            if (!entry.stablePath.isEmpty())
                tip += QLatin1Char('\n') + entry.stablePath;
            item->setToolTip(tip);
        }
    }
    selectMatching(shownDevice());
}

// Selects the first entry that matches the device, or none. Signals are blocked because
// entryChosen() would otherwise overwrite the path being typed and turn a choice by number into
// one by path.
void PortDialog::selectMatching(const QString &device)
{
    const QSignalBlocker blocker(m_list);
    for (int row = 0; row < m_entries.size(); ++row) {
        if (entryMatches(m_entries[row], device)) {
            m_list->setCurrentRow(row);
            m_list->scrollToItem(m_list->item(row));
            return;
        }
    }
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
}

void PortDialog::numberEdited()
{
    if (m_updating)
        return;
    m_numberEdited = true;
    m_byPath = false;
    m_path->clear();
    selectMatching(shownDevice());
    showDevice();
}

void PortDialog::entryChosen(int row)
{
    // Row -1 means that no row is current, which leaves the choice as it is.
    if (m_updating || row < 0 || row >= m_entries.size())
        return;
    m_byPath = true;
    m_path->setText(fieldText(m_entries[row]));
    showDevice();
}

void PortDialog::pathEdited()
{
    m_byPath = true;
    selectMatching(shownDevice());
    showDevice();
}

int PortDialog::chosenNumber() const
{
    // A port above the field's range (COM11 chosen from the list) stays as
    // it is unless the number was edited.
    if (!m_numberEdited && m_current.number > m_number->maximum())
        return m_current.number;
    return m_number->currentValue();
}

// The device the present choice leads to: the path as accept() would take it, or what the resolver
// gives for the number. Without a resolver a number yields an empty string.
QString PortDialog::shownDevice() const
{
    if (m_byPath)
        return normalizedDevice(m_path->text());
    return m_resolver ? m_resolver(chosenNumber()) : QString();
}

void PortDialog::showDevice()
{
    // The label is created only outside Windows.
    if (!m_device)
        return;
    // Cut in the middle, so a long path keeps both its directory and its distinguishing end.
    m_device->setText(m_device->fontMetrics().elidedText(shownDevice(), Qt::ElideMiddle, m_device->width()));
}
