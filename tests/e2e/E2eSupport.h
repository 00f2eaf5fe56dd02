#pragma once

// The whole program against a simulated module: the real main window on the
// offscreen platform, the real serial channel on a pseudo-terminal, and
// kv8-sim as a separate process on the other end of it.

#include <QByteArray>
#include <QList>
#include "Child.h"
#include "ModalWatcher.h"
#include "SettingsDir.h"

#include <QApplication>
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

#include "MainWindow.h"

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

// Folded, and the careful read-backs taken out: a pass of the sixteen reads
// right after the end of another pass of reads or writes. A busy computer,
// or the sanitizers' slowness, can make the program see a clean reply late;
// it then reads back what it doubts, and a test of the frames sent over a
// real line must allow that. When a read-back is due and when not is held
// by tst_engine on its own clock.
QList<QByteArray> WithoutReadBacks(const QList<QByteArray> &frames);

QByteArray Command(char letter, quint8 p1 = '0', quint8 p2 = '0', quint8 p3 = '0');
// The configuration's frames: a read, a write, and the sixteen reads of a pass.
QByteArray Read(int address);
QByteArray Write(int address, int value);
QList<QByteArray> Reads();

// 22050 Hz 8-bit mono with the usual 44-byte header; the "t" of "data" is
// the file's 39th byte.
QByteArray WavFile(const QByteArray &samples);
// n bytes of a fixed pseudo-random sequence, different for each seed.
QByteArray Noise(int n, quint32 seed = 12345);

// The program, its settings and a watcher for its modal windows, against one
// simulator. Members end in reverse order: the program before the simulator.
struct WindowRig
{
    explicit WindowRig(const QStringList &simOptions) : sim(simOptions) {}

    QString start()
    {
        const QString error = sim.start();
        if (!error.isEmpty())
            return error;
        settings = std::make_unique<SettingsDir>(QByteArray(), QMap<int, QString>{{1, sim.ptyPath()}});
        program = StartProgram();
        form = program.get();
        return QString();
    }
    const TransferEngine &engine() const { return form->engine(); }
    bool boxesAnswered(int n) const
    {
        return watcher.boxes.size() >= n && !QApplication::activeModalWidget();
    }

    Kv8Sim sim;
    std::unique_ptr<SettingsDir> settings;
    ModalWatcher watcher;
    std::unique_ptr<MainWindow> program;
    MainWindow *form = nullptr;
};

#define START_WINDOW_RIG(rig)                                                                   \
    do {                                                                                 \
        const QString error_ = (rig).start();                                            \
        QVERIFY2(error_.isEmpty(), qPrintable(error_));                                  \
        QCOMPARE((rig).watcher.boxes.size(), 0);                                         \
        QVERIFY((rig).program->port().isOpen());                                         \
    } while (false)


} // namespace e2e
