#pragma once

// The whole program against a simulated module: the real main window on the
// offscreen platform, the real serial channel on a pseudo-terminal, and
// kv8-sim as a separate process on the other end of it.

#include <QByteArray>
#include <QList>
#include "Child.h"
#include "ModalWatcher.h"
#include "SettingsDir.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

class MainWindow;

namespace e2e {

// Sets the platform and the test watchdog before QApplication exists.
void PrepareEnvironment(int minimumFunctionTimeoutMs);

// One line of the simulator's traffic log that carries a frame number.
struct LogEntry
{
    qint64 ms = 0;       // since the simulator started
    QString direction;   // RX, TX, DROP, HUP, ERR
    int frame = 0;
    QByteArray bytes;
    QString meaning;
};

// kv8-sim on a fresh pseudo-terminal, with its log and dumps in a
// directory of its own.
class Kv8Sim
{
public:
    explicit Kv8Sim(const QStringList &options = {});
    ~Kv8Sim();

    // Empty when the simulator is up, else what went wrong.
    QString start();
    QString ptyPath() const { return m_pty; }

    QList<LogEntry> log() const;
    // The frames the module has received (log lines RX with a frame number).
    QList<QByteArray> received() const;
    int countReceived(const QByteArray &frame) const;

    // SIGTERM, after which the simulator writes its dumps and ends.
    bool stop();
    QByteArray configDump() const;
    QByteArray soundDump() const;
    QString logPath() const;

private:
    QTemporaryDir m_dir;
    QStringList m_options;
    QProcess m_process;
    QString m_pty;
};

// Counts Timer1's ticks and samples the receive buffer after each one.
class TickProbe : public QObject
{
public:
    explicit TickProbe(MainWindow &window);
    int ticks = 0;
    int largestRxBuffer = 0;
};

// The program as main.cpp starts it.
std::unique_ptr<MainWindow> StartProgram();


// Waits, with events running, until the condition holds; false at the deadline.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs);

// Frames in order with immediate repeats folded into one: a retry caused by
// a slow machine does not change which items went out in which order.
QList<QByteArray> Folded(const QList<QByteArray> &frames);

QByteArray Command(char letter, quint8 p1 = '0', quint8 p2 = '0', quint8 p3 = '0');

} // namespace e2e
