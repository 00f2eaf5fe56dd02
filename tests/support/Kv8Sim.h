#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One line of the simulator's traffic log that carries a frame number.
struct LogEntry
{
    qint64 ms = 0;       // since the simulator started
    QString direction;   // RX, TX, DROP, LOST, HUP, ERR
    int frame = 0;
    QByteArray bytes;
    QString meaning;
};

// kv8-sim as a separate process on a fresh pseudo-terminal, with its log
// and dumps in a directory of its own.
class Kv8Sim
{
public:
    explicit Kv8Sim(const QStringList &options = {});
    ~Kv8Sim();
    Kv8Sim(const Kv8Sim &) = delete;
    Kv8Sim &operator=(const Kv8Sim &) = delete;

    // Empty when the simulator is up, else what went wrong.
    QString start();
    QString ptyPath() const { return m_pty; }

    QList<LogEntry> log() const;
    // The frames the module has received (log lines RX with a frame number).
    QList<QByteArray> received() const;
    int countReceived(const QByteArray &frame) const;

    // SIGTERM, after which the simulator writes its dumps and ends; true
    // when it ended well.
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
