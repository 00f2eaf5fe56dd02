// upload-bench: times one whole sound upload through the real serial channel
// against kv8-sim on a pseudo-terminal, ticked the way the main window ticks.
// The upload is bound by the protocol (every frame needs a send tick and a
// tick that finds the reply), so against a module that answers within a tick
// the wall time should be the tick count times the tick interval.

#include "ConfigImage.h"
#include "EngineView.h"
#include "FastPacer.h"
#include "Kv8SimLauncher.h"
#include "LinkChannel.h"
#include "SerialChannel.h"
#include "SoundImage.h"
#include "Texts.h"
#include "TransferEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int WindowTickMs = TransferEngine::TickIntervalMs;
constexpr int Blocks = (SoundImage::LastBlockAddress - SoundImage::BaseAddress) / 32 + 1;
// An erase before every second block, two ticks each at best.
constexpr int UploadFrames = Blocks + (Blocks + 1) / 2;
constexpr int MinimumTicks = 2 * UploadFrames;
constexpr int UploadedSamples = SoundImage::UploadedSamples;
constexpr int SimSoundDumpSize = 0x8000 - SoundImage::BaseAddress;
constexpr double Tolerance = 0.01;

enum ExitCode { Within = 0, Failed = 1, OutsideTolerance = 2 };

// Counts what goes out and how long the synchronous writes and the receive
// polls keep the tick busy.
class TimedChannel : public LinkChannel
{
public:
    explicit TimedChannel(LinkChannel &inner) : m_inner(inner) {}

    void pollReceive() override
    {
        m_clock.restart();
        m_inner.pollReceive();
        const qint64 ns = m_clock.nsecsElapsed();
        pollNs += ns;
        maxPollNs = std::max(maxPollNs, ns);
    }

    void send(const QByteArray &bytes) override
    {
        ++frames;
        m_clock.restart();
        m_inner.send(bytes);
        const qint64 ns = m_clock.nsecsElapsed();
        sendNs += ns;
        maxSendNs = std::max(maxSendNs, ns);
    }

    QByteArray &rxBuffer() override { return m_inner.rxBuffer(); }
    bool hasClock() const override { return m_inner.hasClock(); }
    std::optional<int> firstByteDelayMs() const override { return m_inner.firstByteDelayMs(); }
    std::optional<int> msSinceSend() const override { return m_inner.msSinceSend(); }

    int frames = 0;
    qint64 sendNs = 0;
    qint64 maxSendNs = 0;
    qint64 pollNs = 0;
    qint64 maxPollNs = 0;

private:
    LinkChannel &m_inner;
    QElapsedTimer m_clock;
};

// The window without a window: outcomes are recorded and return at once.
class HeadlessView : public EngineView
{
public:
    void setProgress(int percent) override
    {
        ++progressSteps;
        lastProgress = percent;
    }
    void setProgressVisible(bool) override {}
    void versionQueryStarted() override {}
    void versionReceived(std::uint8_t) override {}
    void configurationReceived() override {}
    void operationEnded(TransferOutcome outcome) override
    {
        outcomes << outcome;
        if (ended)
            ended();
    }

    // The moment the operation ended, also between ticks.
    std::function<void()> ended;

    QList<TransferOutcome> outcomes;
    int progressSteps = 0;
    int lastProgress = -1;
};

double ms(qint64 ns) { return ns / 1e6; }

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

int simulatorFrameCount(const QString &logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression end(QStringLiteral(R"(END .*, (\d+) frame\(s\))"));
    int frames = -1;
    while (!log.atEnd()) {
        const QRegularExpressionMatch m = end.match(QString::fromUtf8(log.readLine()));
        if (m.hasMatch())
            frames = m.captured(1).toInt();
    }
    return frames;
}

// The bytes kv8-sim received and sent, from the line its log ends with.
QPair<qint64, qint64> simulatorByteCounts(const QString &logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return {0, 0};
    static const QRegularExpression counts(QStringLiteral(R"(# bytes rx (\d+) tx (\d+))"));
    QPair<qint64, qint64> result{0, 0};
    while (!log.atEnd()) {
        const QRegularExpressionMatch m = counts.match(QString::fromUtf8(log.readLine()));
        if (m.hasMatch())
            result = {m.captured(1).toLongLong(), m.captured(2).toLongLong()};
    }
    return result;
}

// Index of the first sample the module holds differently from the image,
// -1 when all uploaded samples match, -2 when the dump is missing or short.
int firstMismatch(const QString &dumpPath, const SoundImage &image)
{
    QFile dump(dumpPath);
    if (!dump.open(QIODevice::ReadOnly))
        return -2;
    const QByteArray memory = dump.readAll();
    if (memory.size() != SimSoundDumpSize)
        return -2;
    for (int i = 0; i < UploadedSamples; ++i)
        if (static_cast<std::uint8_t>(memory[i]) != image[i])
            return i;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("upload-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times a whole sound upload against kv8-sim on a pseudo-terminal, ticked every 70 ms "
        "like the main window, and compares the wall time with 2644 ticks x 70 ms.\n"
        "Exit code: 0 upload done and within 1 %, 2 upload done but outside 1 %, 1 failure."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("kv8-sim executable."),
                                       QStringLiteral("PATH"), QStringLiteral(KV8_SIM_PATH));
    const QCommandLineOption intervalOption(
        QStringLiteral("interval"),
        QStringLiteral("Tick interval for a quick smoke run; anything but 70 is not the real measurement."),
        QStringLiteral("MS"), QString::number(WindowTickMs));
    const QCommandLineOption delayOption(QStringLiteral("reply-delay-ms"),
                                         QStringLiteral("kv8-sim's delay from a frame to its reply."),
                                         QStringLiteral("MS"), QStringLiteral("1"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the sample generator."),
                                        QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption logOption(QStringLiteral("sim-log"),
                                       QStringLiteral("Keep kv8-sim's traffic log in this file."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption fastOption(
        QStringLiteral("fast"),
        QStringLiteral("Fast pacing against kv8-sim --baud 9600: compares the wall time with the time the bytes "
                       "exchanged take on the wire plus the module's processing times. Exit code 0 when the "
                       "upload is right and within 1.10 of that bound."));
    const QCommandLineOption eraseOption(QStringLiteral("erase-ms"),
                                         QStringLiteral("kv8-sim's processing time of an erase (with --fast)."),
                                         QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption blockOption(QStringLiteral("block-ms"),
                                         QStringLiteral("kv8-sim's processing time of a block (with --fast)."),
                                         QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption dropOption(QStringLiteral("drop"),
                                        QStringLiteral("kv8-sim drops the replies to these frames (LIST)."),
                                        QStringLiteral("LIST"));
    const QCommandLineOption writeOption(
        QStringLiteral("config-write"),
        QStringLiteral("Time a configuration write (16 bytes) instead of the upload; the module must hold the "
                       "image afterwards."));
    parser.addOptions({simOption, intervalOption, delayOption, seedOption, logOption, fastOption, eraseOption,
                       blockOption, dropOption, writeOption});
    parser.process(app);

    bool ok = false;
    const int interval = parser.value(intervalOption).toInt(&ok);
    if (!ok || interval < 1) {
        say(QStringLiteral("upload-bench: --interval needs a positive number of milliseconds"));
        return Failed;
    }
    const int replyDelay = parser.value(delayOption).toInt(&ok);
    if (!ok || replyDelay < 0) {
        say(QStringLiteral("upload-bench: --reply-delay-ms needs a number of milliseconds"));
        return Failed;
    }
    const quint32 seed = parser.value(seedOption).toUInt(&ok);
    if (!ok) {
        say(QStringLiteral("upload-bench: --seed needs a number"));
        return Failed;
    }
    const QString simPath = parser.value(simOption);
    if (simPath.isEmpty()) {
        say(QStringLiteral("upload-bench: no kv8-sim built alongside; give --sim PATH"));
        return Failed;
    }
    const bool realRun = interval == WindowTickMs;

    QTemporaryDir work;
    if (!work.isValid()) {
        say(QStringLiteral("upload-bench: cannot create a temporary directory"));
        return Failed;
    }
    const QString dumpPath = work.filePath(QStringLiteral("sound.bin"));
    const QString logPath = parser.isSet(logOption) ? parser.value(logOption)
                                                    : work.filePath(QStringLiteral("sim.log"));

    QProcess sim;
    QString simError;
    const bool fast = parser.isSet(fastOption);
    const int eraseMs = parser.value(eraseOption).toInt();
    const int blockMs = parser.value(blockOption).toInt();
    const bool configWrite = parser.isSet(writeOption);
    const QString configDumpPath = work.filePath(QStringLiteral("config.bin"));
    QStringList simArguments{QStringLiteral("--reply-delay-ms"), QString::number(replyDelay),
                             QStringLiteral("--dump-sound"), dumpPath, QStringLiteral("--dump-config"),
                             configDumpPath, QStringLiteral("--log"), logPath};
    if (fast) {
        simArguments << QStringLiteral("--baud") << QStringLiteral("9600") << QStringLiteral("--erase-ms")
                     << QString::number(eraseMs) << QStringLiteral("--block-ms") << QString::number(blockMs);
    }
    if (parser.isSet(dropOption))
        simArguments << QStringLiteral("--drop") << parser.value(dropOption);
    const QString pty = StartKv8Sim(sim, simPath, simArguments, 5000, &simError);
    if (pty.isEmpty()) {
        say(QStringLiteral("upload-bench: %1 (%2)").arg(simError, simPath));
        sim.kill();
        sim.waitForFinished(2000);
        return Failed;
    }

    SerialChannel serial;
    if (!serial.open(pty)) {
        say(QStringLiteral("upload-bench: cannot open %1").arg(pty));
        sim.terminate();
        sim.waitForFinished(5000);
        return Failed;
    }

    SoundImage sound;
    std::mt19937 generator(seed);
    for (std::uint8_t &sample : sound.bytes)
        sample = static_cast<std::uint8_t>(generator() & 0xFF);
    ConfigImage config;
    for (int a = ConfigImage::FirstExchanged; a <= ConfigImage::LastExchanged; ++a)
        config[a] = static_cast<std::uint8_t>(generator() & 0xFF);
    TimedChannel channel(serial);
    HeadlessView view;
    TransferEngine engine(channel, view, config, sound);
    engine.setFastMode(fast);
    FastPacer pacer(serial, engine);

    say(realRun ? QStringLiteral("upload-bench: real measurement, tick %1 ms (Qt::PreciseTimer), "
                                 "kv8-sim reply delay %2 ms on %3")
                          .arg(interval).arg(replyDelay).arg(pty)
                : QStringLiteral("upload-bench: SMOKE RUN, tick %1 ms instead of %2 ms: "
                                 "NOT the real measurement (kv8-sim reply delay %3 ms on %4)")
                          .arg(interval).arg(WindowTickMs).arg(replyDelay).arg(pty));
    say(QStringLiteral("running the whole upload, about %1 s ...").arg(fixed(MinimumTicks * interval / 1000.0, 0)));

    // Generous: a clean upload needs the minimum, every lost reply a few more.
    const int tickCap = 3 * MinimumTicks;
    int ticks = 0;
    qint64 wallNs = 0;
    qint64 lastTickNs = 0;
    qint64 minGapNs = -1;
    qint64 maxGapNs = 0;
    qint64 maxLatenessNs = 0;
    qint64 maxTickNs = 0;
    bool finished = false;

    QElapsedTimer wall;
    view.ended = [&] {
        if (wallNs == 0)
            wallNs = wall.nsecsElapsed();
    };
    QTimer timer;
    timer.setInterval(interval);
    timer.setTimerType(Qt::PreciseTimer);

    auto onTick = [&] {
        if (finished)
            return;
        const qint64 startNs = wall.nsecsElapsed();
        const qint64 gap = startNs - lastTickNs;
        lastTickNs = startNs;
        minGapNs = minGapNs < 0 ? gap : std::min(minGapNs, gap);
        maxGapNs = std::max(maxGapNs, gap);
        ++ticks;
        maxLatenessNs = std::max(maxLatenessNs, startNs - qint64(ticks) * interval * 1000000);

        engine.tick();
        pacer.rearm();
        maxTickNs = std::max(maxTickNs, wall.nsecsElapsed() - startNs);

        if (engine.isIdle() || ticks >= tickCap) {
            if (wallNs == 0)
                wallNs = wall.nsecsElapsed();
            finished = true;
            timer.stop();
            app.quit();
        }
    };
    // As in the window: the tick runs from the event queue, not inside the
    // timer's own event.
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        QMetaObject::invokeMethod(&app, onTick, Qt::QueuedConnection);
    });

    QTimer::singleShot(0, &app, [&] {
        wall.start();
        if (configWrite)
            engine.startConfigWrite();
        else
            engine.startSoundUpload();
        pacer.rearm();
        timer.start();
    });
    app.exec();

    serial.close();
    sim.terminate();
    const bool simEnded = sim.waitForFinished(10000);
    if (!simEnded) {
        sim.kill();
        sim.waitForFinished(2000);
    }
    const int simFrames = simEnded ? simulatorFrameCount(logPath) : -1;
    int mismatch = simEnded ? firstMismatch(dumpPath, sound) : -2;
    if (configWrite) {
        QFile dump(configDumpPath);
        const QByteArray memory = simEnded && dump.open(QIODevice::ReadOnly) ? dump.readAll() : QByteArray();
        mismatch = memory.size() == 256 ? -1 : -2;
        for (int a = ConfigImage::FirstExchanged; a <= ConfigImage::LastExchanged && mismatch == -1; ++a)
            mismatch = quint8(memory[a]) == config[a] ? -1 : a;
    }

    const double expectedS = MinimumTicks * interval / 1000.0;
    const double wallS = wallNs / 1e9;
    const double ratio = wallS / expectedS;
    const TransferOutcome wanted = configWrite ? TransferOutcome::ConfigWritten : TransferOutcome::SoundUploaded;
    const bool uploaded = engine.isIdle() && view.outcomes == QList<TransferOutcome>{wanted};
    const QString shown = view.outcomes.isEmpty() ? QString() : Texts::outcomeText(view.outcomes.first());

    say(QStringLiteral("result:        %1")
            .arg(uploaded ? QStringLiteral("\"%1\" shown").arg(shown)
                 : !view.outcomes.isEmpty() ? QStringLiteral("FAILED, \"%1\"").arg(shown)
                 : QStringLiteral("FAILED, still running after %1 ticks").arg(ticks)));
    say(QStringLiteral("ticks used:    %1 (protocol minimum %2)").arg(ticks).arg(MinimumTicks));
    say(QStringLiteral("frames sent:   %1 counted at the channel, %2 received by kv8-sim (a clean upload: %3)")
            .arg(channel.frames)
            .arg(simFrames >= 0 ? QString::number(simFrames) : QStringLiteral("unknown"))
            .arg(UploadFrames));
    say(QStringLiteral("wall time:     %1 s").arg(fixed(wallS, 3)));
    say(QStringLiteral("expected:      %1 x %2 ms = %3 s").arg(MinimumTicks).arg(interval).arg(fixed(expectedS, 3)));
    say(QStringLiteral("ratio:         %1 (%2%3 %)")
            .arg(fixed(ratio, 5))
            .arg(ratio >= 1 ? QStringLiteral("+") : QString())
            .arg(fixed((ratio - 1) * 100, 3)));
    say(QStringLiteral("tick gaps:     mean %1 ms, min %2 ms, max %3 ms; at most %4 ms behind the schedule start + n x interval")
            .arg(fixed(ticks ? ms(lastTickNs) / ticks : 0, 3))
            .arg(fixed(ms(std::max<qint64>(minGapNs, 0)), 3))
            .arg(fixed(ms(maxGapNs), 3))
            .arg(fixed(ms(maxLatenessNs), 3)));
    say(QStringLiteral("inside ticks:  send mean %1 ms, max %2 ms; receive poll mean %3 ms, max %4 ms; "
                       "longest tick %5 ms")
            .arg(fixed(channel.frames ? ms(channel.sendNs) / channel.frames : 0, 3))
            .arg(fixed(ms(channel.maxSendNs), 3))
            .arg(fixed(ticks ? ms(channel.pollNs) / ticks : 0, 3))
            .arg(fixed(ms(channel.maxPollNs), 3))
            .arg(fixed(ms(maxTickNs), 3)));
    say(QStringLiteral("progress bar:  %1 positions, last %2").arg(view.progressSteps).arg(view.lastProgress));
    say(QStringLiteral("sound memory:  %1")
            .arg(mismatch == -1 ? QStringLiteral("module holds the image at indices 0..%1").arg(UploadedSamples - 1)
                 : mismatch == -2 ? QStringLiteral("NO DUMP from kv8-sim")
                                  : QStringLiteral("MISMATCH, first at index %1").arg(mismatch)));

    if (fast) {
        // The wire-time bound from the bytes kv8-sim saw go each way, each
        // byte ten bit times at 9600 baud, plus its processing times.
        QPair<qint64, qint64> bytes = simulatorByteCounts(logPath);
        // The finish frame of a write leaves after the operation ended.
        if (configWrite)
            bytes.first -= 7;
        const double wireS = (bytes.first + bytes.second) * 10.0 / 9600.0;
        // The module's processing: its reply delay for every answered frame,
        // and the erase and block times of the upload.
        const int answered = qMax(0, simFrames - (configWrite ? 1 : 0));
        const double processingS = (answered * double(replyDelay)
                                    + (configWrite ? 0.0 : 441.0 * eraseMs + 881.0 * blockMs)) / 1000.0;
        const double boundS = wireS + processingS;
        const double fastRatio = boundS > 0 ? wallS / boundS : 0;
        say(QStringLiteral("fast pacing:   %1 bytes to the module, %2 back; wire %3 s + processing %4 s = bound %5 s")
                .arg(bytes.first).arg(bytes.second).arg(fixed(wireS, 3)).arg(fixed(processingS, 3))
                .arg(fixed(boundS, 3)));
        say(QStringLiteral("ratio to bound: %1 (target at most 1.10)").arg(fixed(fastRatio, 4)));
        if (!uploaded || mismatch != -1) {
            say(QStringLiteral("verdict:       FAILED"));
            return Failed;
        }
        const bool close = boundS > 0 && fastRatio <= 1.10;
        say(QStringLiteral("verdict:       %1").arg(close ? QStringLiteral("within 1.10 of the wire") : QStringLiteral("SLOWER than 1.10 of the wire")));
        return close ? Within : OutsideTolerance;
    }
    if (!uploaded || mismatch != -1) {
        say(QStringLiteral("verdict:       FAILED"));
        return Failed;
    }
    const bool within = std::abs(ratio - 1) <= Tolerance;
    const QString verdict = within ? QStringLiteral("within 1 % of %1 x %2 ms").arg(MinimumTicks).arg(interval)
                                   : QStringLiteral("%1 than %2 x %3 ms by more than 1 %")
                                         .arg(ratio > 1 ? QStringLiteral("SLOWER") : QStringLiteral("FASTER"))
                                         .arg(MinimumTicks).arg(interval);
    say(QStringLiteral("verdict:       %1%2").arg(verdict, realRun ? QString() : QStringLiteral(" (smoke run only)")));
    return within ? Within : OutsideTolerance;
}
