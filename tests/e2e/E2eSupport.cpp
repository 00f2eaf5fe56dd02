#include "E2eSupport.h"
#include "Kv8SimLauncher.h"

#include "MainWindow.h"
#include "SerialChannel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace e2e {

void PrepareEnvironment(int minimumFunctionTimeoutMs)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT") < minimumFunctionTimeoutMs)
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(minimumFunctionTimeoutMs));
}

namespace {

void putLe(QByteArray &b, quint32 v, int n)
{
    for (int i = 0; i < n; ++i)
        b += char(v >> (8 * i));
}

} // namespace

QByteArray WavFile(const QByteArray &samples)
{
    QByteArray w("RIFF");
    putLe(w, quint32(36 + samples.size()), 4);
    w += "WAVEfmt ";
    putLe(w, 16, 4);
    putLe(w, 1, 2);
    putLe(w, 1, 2);
    putLe(w, 22050, 4);
    putLe(w, 22050, 4);
    putLe(w, 1, 2);
    putLe(w, 8, 2);
    w += "data";
    putLe(w, quint32(samples.size()), 4);
    return w + samples;
}

QByteArray Noise(int n, quint32 seed)
{
    QByteArray out;
    quint32 x = seed;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out += char(x >> 16);
    }
    return out;
}

Kv8Sim::Kv8Sim(const QStringList &options) : m_options(options) {}

Kv8Sim::~Kv8Sim()
{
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
    static const QRegularExpression line(
        QStringLiteral(R"(^\s*(\d+) ms (\S+)\s+#(\d+)\s+([0-9A-F ]*?)\s*\| (.*)$)"));
    QList<LogEntry> entries;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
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
    if (m_process.state() == QProcess::NotRunning)
        return false;
    m_process.terminate();
    return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}

static QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Kv8Sim::configDump() const
{
    return readAll(m_dir.filePath(QStringLiteral("config.bin")));
}

QByteArray Kv8Sim::soundDump() const
{
    return readAll(m_dir.filePath(QStringLiteral("sound.bin")));
}

TickProbe::TickProbe(MainWindow &window)
{
    const SerialChannel *channel = &window.port().channel();
    // Connected after the window's own tick, so the sample is posted behind
    // the tick's step and sees the receive buffer as the step left it.
    connect(child<QTimer>(window, "Timer1"), &QTimer::timeout, this, [this, channel] {
        QMetaObject::invokeMethod(
            this,
            [this, channel] {
                ++ticks;
                largestRxBuffer = std::max(largestRxBuffer, int(channel->received().size()));
            },
            Qt::QueuedConnection);
    });
}

std::unique_ptr<MainWindow> StartProgram()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    return window;
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QList<QByteArray> Folded(const QList<QByteArray> &frames)
{
    QList<QByteArray> out;
    for (const QByteArray &f : frames) {
        if (out.isEmpty() || out.last() != f)
            out.append(f);
    }
    return out;
}

QByteArray Read(int address)
{
    return Command('R', quint8(address));
}

QByteArray Write(int address, int value)
{
    return Command('W', quint8(address), quint8(value), quint8(address));
}

QList<QByteArray> Reads()
{
    QList<QByteArray> frames;
    for (int a = 16; a <= 31; ++a)
        frames << Read(a);
    return frames;
}

QList<QByteArray> WithoutReadBacks(const QList<QByteArray> &frames)
{
    const QList<QByteArray> folded = Folded(frames);
    const QList<QByteArray> reads = Reads();
    QList<QByteArray> out;
    for (qsizetype i = 0; i < folded.size();) {
        const QByteArray last = out.isEmpty() ? QByteArray() : out.last();
        const bool afterPass = last == reads.last() || (last.startsWith("@W") && quint8(last.at(2)) == 31);
        if (afterPass && folded.mid(i, reads.size()) == reads) {
            i += reads.size();
            continue;
        }
        out << folded.at(i++);
    }
    return out;
}

QByteArray Command(char letter, quint8 p1, quint8 p2, quint8 p3)
{
    QByteArray frame("@");
    frame += letter;
    frame += char(p1);
    frame += char(p2);
    frame += char(p3);
    frame += "0*";
    return frame;
}

} // namespace e2e
