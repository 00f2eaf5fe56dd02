#pragma once

// The whole program against a simulated module: the real main window on the
// offscreen platform, the real serial channel on a pseudo-terminal, and
// kv8-sim as a separate process on the other end of it.

#include <QByteArray>
#include <QList>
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

class NaveloProgram;
class TMainForm1;

namespace e2e {

// Sets the platform and the test watchdog before QApplication exists.
void PrepareEnvironment(int minimumFunctionTimeoutMs);

// One line of the simulator's traffic log that carries a frame number.
struct LogEntry
{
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

// "brodelCFG.ini" in a directory of its own, reached through XDG_CONFIG_HOME,
// mapping COM1 to the simulator's pty and every other port a dialog could
// pick to a path that does not exist, so no real device is ever opened.
class SettingsDir
{
public:
    explicit SettingsDir(const QString &com1Device);
    ~SettingsDir();
    void pointCom1At(const QString &device);

private:
    QTemporaryDir m_dir;
};

struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers modal windows from inside their own event loops, where the test's
// code cannot run while the window is open. An answer returns false to keep
// the window open for now; it is asked again at the next look.
class ModalWatcher : public QObject
{
public:
    using Answer = std::function<bool(QWidget *modal)>;

    ModalWatcher();
    void expect(Answer answer) { m_answers.append(std::move(answer)); }

    QList<SeenBox> boxes;   // every message box, as it came up
    int unexpected = 0;     // modal windows that found no answer waiting

private:
    void look();

    QTimer m_timer;
    QList<Answer> m_answers;
    Answer m_pending;
    QPointer<QWidget> m_current;
};

ModalWatcher::Answer Click(QMessageBox::StandardButton button);
ModalWatcher::Answer ChooseFile(const QString &path);
ModalWatcher::Answer PortDialogOk();

// Counts Timer1's ticks and samples RxBuffer after each one.
class TickProbe : public QObject
{
public:
    explicit TickProbe(NaveloProgram &program);
    int ticks = 0;
    int largestRxBuffer = 0;
};

// The program as main.cpp starts it.
std::unique_ptr<NaveloProgram> StartProgram();
TMainForm1 &Form(NaveloProgram &program);

// Waits, with events running, until the condition holds; false at the deadline.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs);

QByteArray Command(char letter, quint8 p1 = '0', quint8 p2 = '0', quint8 p3 = '0');

} // namespace e2e
