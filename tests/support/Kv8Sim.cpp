/*
 * Runs the simulator as a child process and turns the files it writes into values a test can
 * compare. start() passes it paths inside the object's own temporary directory, and the log and
 * dump readers open those paths afresh on each call. The log can be followed while the process
 * runs, but the dumps need stop() first.
 */
#include "Kv8Sim.h"

#include "Kv8SimLauncher.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Kv8Sim::Kv8Sim(const QStringList &options) : m_options(options) {}

Kv8Sim::~Kv8Sim()
{
    // Waiting here lets the process end before the members go; m_process is destroyed before
    // m_dir, so the directory outlives it.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString Kv8Sim::logPath() const
{
    return m_dir.filePath(QStringLiteral("traffic.log"));
}

QString Kv8Sim::start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary directory for the simulator");
    QStringList arguments = m_options;
    arguments << QStringLiteral("--log") << logPath()
              << QStringLiteral("--dump-config") << m_dir.filePath(QStringLiteral("config.bin"))
              << QStringLiteral("--dump-sound") << m_dir.filePath(QStringLiteral("sound.bin"));
    QString error;
    m_pty = startKv8Sim(m_process, QStringLiteral(KV8_SIM_PATH), arguments, 10000, &error);
    return error;
}

QList<LogEntry> Kv8Sim::log() const
{
    // For example, "120 ms RX #3 40 47 | text" gives ms 120, direction RX, frame 3, the bytes "@G"
    // and the meaning "text". Lines without a # number do not match and are left out.
    static const QRegularExpression line(
        QStringLiteral(R"(^\s*(\d+) ms (\S+)\s+#(\d+)\s+([0-9A-F ]*?)\s*\| (.*)$)"));
    QList<LogEntry> entries;
    for (const QByteArray &raw : readAll(logPath()).split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(raw));
        if (!m.hasMatch())
            continue;
        LogEntry e;
        e.ms = m.captured(1).toLongLong();
        e.direction = m.captured(2);
        e.frame = m.captured(3).toInt();
        e.bytes = QByteArray::fromHex(m.captured(4).toLatin1());
        e.meaning = m.captured(5);
        entries.append(e);
    }
    return entries;
}

QList<QByteArray> Kv8Sim::received() const
{
    QList<QByteArray> frames;
    for (const LogEntry &e : log()) {
        if (e.direction == QLatin1String("RX"))
            frames.append(e.bytes);
    }
    return frames;
}

int Kv8Sim::countReceived(const QByteArray &frame) const
{
    const QList<QByteArray> frames = received();
    return int(std::count(frames.begin(), frames.end(), frame));
}

bool Kv8Sim::stop()
{
    // A process that ended earlier counts as a failure, even with exit code 0.
    if (m_process.state() == QProcess::NotRunning)
        return false;
    m_process.terminate();
    // Death by the signal itself is not a NormalExit, so true needs a simulator that handles
    // SIGTERM and exits with 0.
    return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}

QByteArray Kv8Sim::configDump() const
{
    return readAll(m_dir.filePath(QStringLiteral("config.bin")));
}

QByteArray Kv8Sim::soundDump() const
{
    return readAll(m_dir.filePath(QStringLiteral("sound.bin")));
}
