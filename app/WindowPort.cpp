#include "WindowPort.h"

#include "MessageBoxes.h"
#include "PortCatalog.h"
#include "PortDiagnosis.h"
#include "PortDialog.h"
#include "SettingsFile.h"
#include "Texts.h"

#include <QFileInfo>

WindowPort::WindowPort(std::shared_ptr<const PortProvider> ports, QObject *parent)
    : QObject(parent),
      // The settings file is read at every opening, so a [Ports] entry edited
      // while the program runs counts at the next open.
      // A chosen device stands for every number.
      m_session([this](int portNumber) {
          if (!m_returned.isEmpty())
              return m_returned;
          return m_device.isEmpty() ? numberDevice(portNumber) : m_device;
      }),
      m_ports(ports ? std::move(ports) : std::make_shared<SystemPortProvider>())
{
}

QString WindowPort::numberDevice(int portNumber)
{
    return SettingsFile().deviceForPort(portNumber);
}

QString WindowPort::label() const
{
    return m_device.isEmpty() ? m_session.portName() : m_device;
}

QString WindowPort::device() const
{
    return m_session.deviceFor(m_session.portNumber());
}

QString WindowPort::statusText() const
{
    if (m_session.wasLost())
        return Texts::portGoneStatus(label(), device());
    return m_session.isOpen()
               ? Texts::portStatus(label(), device())
               : Texts::portClosedStatus(label(), device(), diagnosePortFailure(m_session.lastFailure()));
}

// A first start knows no port yet: when the default one does not open, the
// warning names the serial ports present.
void WindowPort::openAtStart()
{
    m_returned.clear();
    const int portNumber = SettingsFile().startPortNumber();
    m_device = SettingsFile().chosenDevice();
    const bool firstStart = m_device.isEmpty() && SettingsFile().readPortNumber() == 0;
    const bool opened = m_session.open(portNumber);
    emit changed();
    if (opened)
        return;
    QString text = Texts::portOpenFailed(label(), diagnosePortFailure(m_session.lastFailure()));
    // The port that just failed is no choice.
    QStringList present;
    if (firstStart) {
        const QString failed = QFileInfo(device()).canonicalFilePath();
        for (const PortEntry &entry : m_ports->ports()) {
            if (entry.path != device() && (failed.isEmpty() || QFileInfo(entry.path).canonicalFilePath() != failed))
                present << entry.path;
        }
    }
    if (!present.isEmpty())
        text += QLatin1Char('\n') + Texts::adaptersPresent(present);
    MessageBoxes::showWarning(text);
}

bool WindowPort::openOrWarn(int portNumber)
{
    m_returned.clear();
    const bool opened = m_session.open(portNumber);
    emit changed();
    if (opened)
        return true;
    MessageBoxes::showWarning(Texts::portOpenFailed(label(), diagnosePortFailure(m_session.lastFailure())));
    return false;
}

void WindowPort::choose(PortDialog &dialog)
{
    const std::optional<PortChoice> chosen = dialog.askPort({m_session.portNumber(), m_device});
    if (!chosen)
        return;
    const PortChoice previous{m_session.portNumber(), m_device};
    m_device = chosen->device;
    if (m_device.isEmpty()) {
        // Numbers are stored at the close, as they always were; a device
        // stored before would outrank the number at the next start.
        openOrWarn(chosen->number);
        SettingsFile().writeChosenDevice(QString());
        return;
    }
    // A device is stored once it opened, or when the user keeps it anyway
    // (a group membership that needs a new login, an adapter to plug in).
    if (openOrWarn(chosen->number)
        || MessageBoxes::showConfirmation(Texts::confirmKeepDevice(m_device), MessageBoxes::Answer::No)
               == MessageBoxes::Answer::Yes) {
        SettingsFile().writeChosenDevice(m_device);
        return;
    }
    m_device = previous.device;
    m_session.open(previous.number);
    emit changed();
}

bool WindowPort::reopenReturned(const QString &device)
{
    m_returned = device;
    const bool opened = m_session.open(m_session.portNumber());
    emit changed();
    return opened;
}

void WindowPort::closeAndStore()
{
    m_session.close();
    SettingsFile().writePortNumber(m_session.portNumber());
}
