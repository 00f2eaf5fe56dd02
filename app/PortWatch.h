#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class WindowPort;

// An adapter pulled out is noticed when it goes, not at the next command,
// and its port opened again when the same device comes back: by its
// /dev/serial/by-id name where it had one when it opened, else by its path.
// Nothing is opened while a transfer runs, nor after the user chose a port.
class PortWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int LookIntervalMs = 500;

    // idle: whether no transfer runs, so that the port may be opened again.
    PortWatch(WindowPort &port, std::function<bool()> idle, QString byIdDir = QStringLiteral("/dev/serial/by-id"),
              QObject *parent = nullptr);

    // The user chose a port: the one that went is no longer waited for.
    void forget();

signals:
    // The open port's device went away.
    void gone();
    // It came back and its port is open again.
    void returned();

private:
    void look();

    WindowPort &m_port;
    std::function<bool()> m_idle;
    QString m_byIdDir;
    QTimer *m_timer;
    QString m_openedDevice;
    QString m_returnPath;  // what is opened when the device comes back
    bool m_gone = false;
};
