#pragma once

#include "PortSession.h"

#include <QObject>
#include <QString>

#include <memory>

class PortDialog;
class PortProvider;

// The window's port: COMn or a device chosen from the list or typed as a
// path (the chosen device stands for every number), opened with the
// warnings the user needs, and what the status line says of it. The number
// and the chosen device come from and go back to the settings file.
class WindowPort : public QObject
{
    Q_OBJECT
public:
    // ports: the serial ports present, named in the start-up warning.
    WindowPort(std::shared_ptr<const PortProvider> ports, QObject *parent = nullptr);

    PortSession &session() { return m_session; }
    const PortSession &session() const { return m_session; }
    SerialChannel &channel() { return m_session.channel(); }
    const std::shared_ptr<const PortProvider> &ports() const { return m_ports; }

    // The device COMn opens by the settings file ([Ports] COMn, else the system's default).
    static QString numberDevice(int portNumber);

    // The device chosen by path or from the port list; empty while COMn's own device is used.
    QString chosenDevice() const { return m_device; }
    // "COM3", or the chosen device.
    QString label() const;
    // The device the port in use opens.
    QString device() const;
    // The status line's words: the port and its device, or why it is closed.
    QString statusText() const;

    // The number and the device the settings file names; a first start
    // that cannot open the default port names the serial ports present.
    void openAtStart();
    // Opens COMn (or the chosen device); a port that does not open is warned of.
    bool openOrWarn(int portNumber);
    // "Nastavení RS232": the dialog's choice opened, and a chosen device stored.
    void choose(PortDialog &dialog);
    // Closes the port and stores its number, as every close of the window does.
    void closeAndStore();
    // The device of a port that went away is back: opened by the name it
    // had (its /dev/serial/by-id name where it had one) until the next choice.
    bool reopenReturned(const QString &device);

    // Called as a command starts on an idle engine: whether the adapter had
    // been pulled out before it.
    void noteCommandStart() { m_lostAtCommand = m_session.wasLost(); }
    bool wasLostAtCommand() const { return m_lostAtCommand; }
    void clearLostAtCommand() { m_lostAtCommand = false; }

signals:
    // The port in use was opened, closed or replaced: what the window knew
    // of the module on it no longer holds.
    void changed();

private:
    QString m_device;
    QString m_returned;  // the name a port that came back was opened by
    PortSession m_session;
    std::shared_ptr<const PortProvider> m_ports;
    bool m_lostAtCommand = false;
};
