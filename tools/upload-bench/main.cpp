// upload-bench: times one whole sound upload (or a configuration read or
// write) through the real serial channel against kv8-sim on a pseudo-terminal,
// run the way the main window runs it. At tick pace the operation is bound by
// the protocol: every frame needs a send tick and the wait ticks until its
// reply is in, so the wall time should be that tick count times the tick
// interval. At fast pace it is bound by the wire and the module: the bytes'
// time on a 9600 Bd line plus the module's reply delay and processing.

#include "ConfigImage.h"
#include "EngineRunner.h"
#include "Figures.h"
#include "Frames.h"
#include "HeadlessView.h"
#include "Kv8SimLauncher.h"
#include "LinkChannel.h"
#include "ParallelLines.h"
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

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The interval that makes a run count as the real measurement; with another one the output is
// marked as a smoke run.
constexpr int WindowTickMs = TransferEngine::TickIntervalMs;
// Both addresses are starts of blocks, so the division counts the steps between them and the 1
// adds the first block: four steps mean five blocks.
constexpr int Blocks = (SoundImage::LastBlockAddress - SoundImage::BaseAddress) / Frames::SoundBlockSamples + 1;
// An erase before every second block.
const int Erases = TransferEngine::plannedItems(TransferEngine::Operation::SoundUpload) - Blocks;
// Both ends of the address range are exchanged, hence the added 1.
constexpr int ConfigBytes = ConfigImage::LastExchanged - ConfigImage::FirstExchanged + 1;
constexpr int UploadedSamples = SoundImage::UploadedSamples;
// The dump is expected to run from BaseAddress up to and including 0x7FFF, which is more than the
// upload need fill; firstMismatch accepts no other size.
constexpr int SimSoundDumpSize = 0x8000 - SoundImage::BaseAddress;
// A share of the expected time, used for uploads at tick pace: ratios from 0.99 to 1.01 pass.
constexpr double Tolerance = 0.01;
// The end of a configuration pass may wait out its last reply's window.
constexpr int ClosingTicks = 2;

enum class Job { Upload, ConfigRead, ConfigWrite };

// Ticks of an item at tick pace: its send tick and the wait ticks until a
// reply that comes after `ms` is in.
int ticksPerItem(int ms, int interval)
{
    // Rounds the delay up to whole intervals, with at least one wait tick. At 70 ms, a delay of 0
    // or 1 ms gives 2 ticks and a delay of 71 ms gives 3. The interval must not be 0, which main
    // checks before calling.
    return 1 + std::max(1, (ms + interval - 1) / interval);
}

// Unscoped, so that main can return the values directly; ParallelLines::run returns the same
// numbers with the same meaning.
enum ExitCode { Within = 0, Failed = 1, OutsideTolerance = 2 };

// Counts what goes out and how long the synchronous writes and the receive
// polls keep the tick busy.
class TimedChannel : public LinkChannel
{
public:
    // Keeps only a reference, so the wrapped channel must outlive this one.
    explicit TimedChannel(LinkChannel &inner) : m_inner(inner) {}

    // The time is added to a total and compared with the longest single poll, from which main
    // prints the mean per tick and the maximum.
    void pollReceive() override
    {
        m_clock.restart();
        m_inner.pollReceive();
        const qint64 ns = m_clock.nsecsElapsed();
        pollNs += ns;
        maxPollNs = std::max(maxPollNs, ns);
    }

    // Each call counts as one frame, repeated frames included, and is counted before the inner
    // channel has done its part. The count therefore says what was handed over, not what arrived.
    void send(const QByteArray &bytes) override
    {
        ++frames;
        m_clock.restart();
        m_inner.send(bytes);
        const qint64 ns = m_clock.nsecsElapsed();
        sendNs += ns;
        maxSendNs = std::max(maxSendNs, ns);
    }

    // From here on the calls are passed through untimed. The buffer is the inner channel's own, so
    // whatever the engine removes from it is removed there.
    QByteArray &rxBuffer() override { return m_inner.rxBuffer(); }
    void discardReceived() override { m_inner.discardReceived(); }
    bool hasClock() const override { return m_inner.hasClock(); }
    std::optional<int> firstByteDelayMs() const override { return m_inner.firstByteDelayMs(); }
    std::optional<int> lastByteDelayMs() const override { return m_inner.lastByteDelayMs(); }
    std::optional<int> msSinceSend() const override { return m_inner.msSinceSend(); }
    std::optional<qint64> nowMs() const override { return m_inner.nowMs(); }
    int openings() const override { return m_inner.openings(); }

    int frames = 0;
    qint64 sendNs = 0;
    qint64 maxSendNs = 0;
    qint64 pollNs = 0;
    qint64 maxPollNs = 0;

private:
    LinkChannel &m_inner;
    QElapsedTimer m_clock;
};

double ms(qint64 ns) { return ns / 1e6; }

// Flushes after each line, because stdout is usually buffered in blocks when it goes to a file or
// pipe and the progress would otherwise appear late.
void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Gives -1 when the log cannot be opened or has no matching line, which main prints as "unknown".
// Zero stays a real count.
int simulatorFrameCount(const QString &logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression end(QStringLiteral(R"(END .*, (\d+) frame\(s\))"));
    int frames = -1;
    // Reads to the end without stopping at a match, so the last matching line decides. A line with
    // "END x, 12 frame(s)" gives 12.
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
    // A log that cannot be opened gives zeros, the same as one without the line looked for.
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return {0, 0};
    static const QRegularExpression counts(QStringLiteral(R"(# bytes rx (\d+) tx (\d+))"));
    QPair<qint64, qint64> result{0, 0};
    // As with the frame count, a later match replaces an earlier one.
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
    // The exact size is required before indexing; a dump cut short is reported as missing and not
    // as a difference in the samples.
    if (memory.size() != SimSoundDumpSize)
        return -2;
    // Only the uploaded samples are compared, not the rest of the dump. The cast is needed where
    // char is signed: a byte of 200 would read as -56 and never equal the sample.
    for (int i = 0; i < UploadedSamples; ++i)
        if (static_cast<std::uint8_t>(memory[i]) != image[i])
            return i;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the timers, the process and the event loop are used, and it supplies the
    // arguments to the parser.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("upload-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times a whole sound upload (or a configuration read or write) against kv8-sim on a pseudo-terminal, "
        "ticked every 70 ms like the main window, and compares the wall time with the protocol's pace: at "
        "tick pace the ticks each frame needs, at fast pace the wire and the module's delays.\n"
        "Exit code: 0 done and within the target, 2 done but outside it, 1 failure."));
    parser.addHelpOption();
    // KV8_SIM_PATH must expand to a string literal, as QStringLiteral takes nothing else. An empty
    // path is turned away further down.
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("kv8-sim executable."),
                                       QStringLiteral("PATH"), QStringLiteral(KV8_SIM_PATH));
    const QCommandLineOption intervalOption(
        QStringLiteral("interval"),
        QStringLiteral("Tick interval for a quick smoke run; anything but 70 is not the real measurement."),
        QStringLiteral("MS"), QString::number(WindowTickMs));
    const QCommandLineOption delayOption(QStringLiteral("reply-delay-ms"),
                                         QStringLiteral("kv8-sim's delay from a frame to its reply."),
                                         QStringLiteral("MS"), QStringLiteral("1"));
    // Fixes the samples and configuration bytes of a single run. With --lines it goes to the
    // simulators instead, and only together with a jitter.
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the sample generator."),
                                        QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption logOption(QStringLiteral("sim-log"),
                                       QStringLiteral("Keep kv8-sim's traffic log in this file."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption fastOption(
        QStringLiteral("fast"),
        QStringLiteral("Fast pacing against kv8-sim --baud 9600: compares the wall time with the time the bytes "
                       "exchanged take on the wire plus the module's reply delay and processing times. Target: "
                       "at most 1.03 of that for the upload, 1.2 for a configuration read or write."));
    const QCommandLineOption eraseOption(QStringLiteral("erase-ms"),
                                         QStringLiteral("kv8-sim's processing time of an erase."),
                                         QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption blockOption(QStringLiteral("block-ms"),
                                         QStringLiteral("kv8-sim's processing time of a block."),
                                         QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption dropOption(QStringLiteral("drop"),
                                        QStringLiteral("kv8-sim drops the replies to these frames (LIST)."),
                                        QStringLiteral("LIST"));
    const QCommandLineOption writeOption(
        QStringLiteral("config-write"),
        QStringLiteral("Time a configuration write (16 bytes) instead of the upload; the module must hold the "
                       "image afterwards."));
    const QCommandLineOption readOption(
        QStringLiteral("config-read"),
        QStringLiteral("Time a configuration read (16 bytes) instead of the upload; the image must hold the "
                       "module's bytes afterwards."));
    const QCommandLineOption linesOption(
        QStringLiteral("lines"),
        QStringLiteral("Fast uploads and tick-pace configuration writes on one line alone, then on N lines at once "
                       "(each its own kv8-sim, as navelo-cli's bench runs them): every line of the N must keep the "
                       "pace of one, an upload within 1.03 of its time, a write in the same ticks."),
        QStringLiteral("N"));
    const QCommandLineOption jitterOption(QStringLiteral("reply-jitter-ms"),
                                          QStringLiteral("With --lines: each reply after MIN to MAX ms, the same "
                                                         "draws on every line."),
                                          QStringLiteral("MIN-MAX"));
    parser.addOptions({simOption, intervalOption, delayOption, seedOption, logOption, fastOption, eraseOption,
                       blockOption, dropOption, writeOption, readOption, linesOption, jitterOption});
    // Ends the program itself after --help or on an unknown option, so the code below sees only
    // options that were declared.
    parser.process(app);

    // This mode returns before the single-run options are checked. It takes the simulator path,
    // the delay or the jitter with its seed, and leaves the upload target at its default.
    if (parser.isSet(linesOption)) {
        ParallelLines::Options options;
        options.simPath = parser.value(simOption);
        options.lines = parser.value(linesOption).toInt();
        // A jitter replaces the fixed delay. The seed travels with it, so that every simulator
        // gets the same one.
        options.lineOptions = parser.isSet(jitterOption)
                                  ? QStringList{QStringLiteral("--reply-jitter-ms"), parser.value(jitterOption),
                                                QStringLiteral("--seed"), parser.value(seedOption)}
                                  : QStringList{QStringLiteral("--reply-delay-ms"), parser.value(delayOption)};
        options.say = say;
        // toInt gives 0 for text that is no number, so this one test turns away such text as well
        // as zero and negative counts.
        if (options.lines < 1) {
            say(QStringLiteral("upload-bench: --lines needs a number of lines"));
            return Failed;
        }
        return ParallelLines(options).run();
    }

    // Shared by the conversions below, each of which overwrites it, so it must be tested before
    // the next one.
    bool ok = false;
    const int interval = parser.value(intervalOption).toInt(&ok);
    // An interval of 0 would make ticksPerItem divide by zero.
    if (!ok || interval < 1) {
        say(QStringLiteral("upload-bench: --interval needs a positive number of milliseconds"));
        return Failed;
    }
    const int replyDelay = parser.value(delayOption).toInt(&ok);
    // Zero is allowed here, unlike for the interval, since an item still takes its send tick and
    // one wait tick.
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
    // One run times one job, so the two options exclude each other; with neither of them the job
    // is the upload.
    if (parser.isSet(writeOption) && parser.isSet(readOption)) {
        say(QStringLiteral("upload-bench: either --config-read or --config-write"));
        return Failed;
    }
    const Job job = parser.isSet(writeOption) ? Job::ConfigWrite
                    : parser.isSet(readOption) ? Job::ConfigRead
                                               : Job::Upload;
    const bool upload = job == Job::Upload;
    const QString what = upload ? QStringLiteral("the whole upload")
                         : job == Job::ConfigRead ? QStringLiteral("a configuration read")
                                                  : QStringLiteral("a configuration write");
    // Changes only the wording of the output; the checks and the exit code are the same for a
    // smoke run.
    const bool realRun = interval == WindowTickMs;

    // Declared before the simulator's process, so the directory with the dumps is removed only
    // after that process object is gone.
    QTemporaryDir work;
    if (!work.isValid()) {
        say(QStringLiteral("upload-bench: cannot create a temporary directory"));
        return Failed;
    }
    const QString dumpPath = work.filePath(QStringLiteral("sound.bin"));
    const QString configDumpPath = work.filePath(QStringLiteral("config.bin"));
    // A log named by the user lies outside the temporary directory and so remains after the run.
    const QString logPath = parser.isSet(logOption) ? parser.value(logOption)
                                                    : work.filePath(QStringLiteral("sim.log"));

    // One generator supplies the samples first and then the configuration bytes, whatever the job.
    // Changing the order of the draws would change the data that belongs to a given seed.
    std::mt19937 generator(seed);
    SoundImage sound;
    for (std::uint8_t &sample : sound.bytes)
        sample = static_cast<std::uint8_t>(generator() & 0xFF);
    ConfigImage config;
    // The module starts with bytes drawn separately from the image's, so a job that transferred
    // nothing would leave the two different, apart from chance matches.
    QByteArray moduleConfig(ConfigBytes, '\0');
    QStringList moduleInit;
    for (int a = ConfigImage::FirstExchanged; a <= ConfigImage::LastExchanged; ++a) {
        config[a] = static_cast<std::uint8_t>(generator() & 0xFF);
        moduleConfig[a - ConfigImage::FirstExchanged] = static_cast<char>(generator() & 0xFF);
        // Builds the simulator's starting memory as decimal address=value pairs. Through quint8 a
        // byte of 0xC8 becomes 200, not a negative number or a character.
        moduleInit << QStringLiteral("%1=%2").arg(a).arg(quint8(moduleConfig[a - ConfigImage::FirstExchanged]));
    }

    const bool fast = parser.isSet(fastOption);
    const int eraseMs = parser.value(eraseOption).toInt();
    const int blockMs = parser.value(blockOption).toInt();
    // Both dumps are requested for every job; the check after the run reads the one that belongs
    // to it.
    QStringList simArguments{QStringLiteral("--reply-delay-ms"), QString::number(replyDelay),
                             QStringLiteral("--erase-ms"), QString::number(eraseMs),
                             QStringLiteral("--block-ms"), QString::number(blockMs),
                             QStringLiteral("--config-init"), moduleInit.join(QLatin1Char(',')),
                             QStringLiteral("--dump-sound"), dumpPath, QStringLiteral("--dump-config"),
                             configDumpPath, QStringLiteral("--log"), logPath};
    // Without --fast no baud rate is passed on, and the result is judged by the tick schedule
    // instead of the wire time.
    if (fast)
        simArguments << QStringLiteral("--baud") << QStringLiteral("9600");
    if (parser.isSet(dropOption))
        simArguments << QStringLiteral("--drop") << parser.value(dropOption);
    QProcess sim;
    QString simError;
    const QString pty = startKv8Sim(sim, simPath, simArguments, 5000, &simError);
    if (pty.isEmpty()) {
        say(QStringLiteral("upload-bench: %1 (%2)").arg(simError, simPath));
        // Ends and collects a process that may have started without giving a terminal, so that
        // none is left running when main returns.
        sim.kill();
        sim.waitForFinished(2000);
        return Failed;
    }

    SerialChannel serial;
    if (!serial.open(pty)) {
        say(QStringLiteral("upload-bench: cannot open %1").arg(pty));
        // The simulator is already running at this point and has to be ended before the early
        // return.
        sim.terminate();
        sim.waitForFinished(5000);
        return Failed;
    }

    // The engine talks to the timing wrapper while the runner is given the serial channel itself,
    // so the figures cover the calls made through the wrapper. Each object here uses earlier ones,
    // and the reverse order of destruction keeps those alive long enough.
    TimedChannel channel(serial);
    HeadlessView view;
    TransferEngine engine(channel, view, config, sound);
    engine.setFastMode(fast);
    EngineRunner runner(serial, engine);
    EngineDriver &driver = runner.driver();
    // Must be set before the run, as the expected ticks and the lateness are calculated with this
    // interval.
    driver.timer()->setInterval(interval);

    // A write checks its bytes in a second pass, a read the values that
    // repeat an earlier one; each pass closes on its own.
    int repeated = 0;
    // Counts the bytes that equal some earlier byte: 7 3 7 7 gives 2. It begins at 1 because the
    // first byte has nothing before it.
    for (int i = 1; i < ConfigBytes; ++i)
        repeated += moduleConfig.left(i).contains(moduleConfig.at(i)) ? 1 : 0;
    const int configItems = job == Job::ConfigWrite
                                ? TransferEngine::plannedItems(TransferEngine::Operation::ConfigWrite)
                                : TransferEngine::plannedItems(TransferEngine::Operation::ConfigRead) + repeated;
    // More items than bytes means that some are asked for again in a second pass: with 16 bytes,
    // 16 items are one pass and 18 are two. The number of passes sets how much closing time is
    // allowed at the end.
    const int configPasses = configItems > ConfigBytes ? 2 : 1;
    // The protocol's pace: each frame's send tick and the wait ticks until
    // its reply, with the module's processing, is in.
    const int expectedTicks = upload ? Erases * ticksPerItem(replyDelay + eraseMs, interval)
                                           + Blocks * ticksPerItem(replyDelay + blockMs, interval)
                                     : configItems * ticksPerItem(replyDelay, interval);
    say(realRun ? QStringLiteral("upload-bench: real measurement, tick %1 ms (Qt::PreciseTimer), "
                                 "kv8-sim reply delay %2 ms on %3, %4 pacing")
                          .arg(interval).arg(replyDelay).arg(pty, fast ? QStringLiteral("fast") : QStringLiteral("tick"))
                : QStringLiteral("upload-bench: SMOKE RUN, tick %1 ms instead of %2 ms: "
                                 "NOT the real measurement (kv8-sim reply delay %3 ms on %4)")
                          .arg(interval).arg(WindowTickMs).arg(replyDelay).arg(pty));
    // The estimate is for tick pace, also when --fast is given. With a reply delay of 1 ms and no
    // processing times, each item takes 2 ticks of 70 ms, or 0.14 s.
    say(QStringLiteral("running %1, about %2 s ...").arg(what, fixed(expectedTicks * interval / 1000.0, 0)));

    // Generous: a clean run needs the expected ticks, every lost reply a few more.
    const int tickCap = 3 * expectedTicks + 100;
    // Zero means that the operation has not ended yet; the handler below and the fallback after
    // the run both test for it.
    qint64 wallNs = 0;
    qint64 lastTickNs = 0;
    qint64 tickStartNs = 0;
    // Negative until the first tick, because the minimum would otherwise stay at 0.
    qint64 minGapNs = -1;
    qint64 maxGapNs = 0;
    qint64 maxLatenessNs = 0;
    qint64 maxTickNs = 0;

    // Not started here but just before the run. The handlers read it only once ticks are coming.
    QElapsedTimer wall;
    // The moment the operation ended, also between ticks.
    QObject::connect(&driver, &EngineDriver::operationEnded, [&] {
        // Only the first end is recorded, so a later signal cannot lengthen the measured time.
        if (wallNs == 0)
            wallNs = wall.nsecsElapsed();
    });
    QObject::connect(&driver, &EngineDriver::tickStarting, [&] {
        tickStartNs = wall.nsecsElapsed();
        // The first gap runs from the start of the clock, as lastTickNs is still 0. The gaps
        // therefore add up to the time of the last tick, which the printed mean relies on.
        const qint64 gap = tickStartNs - lastTickNs;
        lastTickNs = tickStartNs;
        minGapNs = minGapNs < 0 ? gap : std::min(minGapNs, gap);
        maxGapNs = std::max(maxGapNs, gap);
        // Lateness is taken against the start and not the previous tick, so a lasting drift shows
        // up even when the single gaps look normal. The cast comes first because 31 ticks of 70 ms
        // in nanoseconds no longer fit in a 32-bit int.
        maxLatenessNs = std::max(maxLatenessNs, tickStartNs - qint64(runner.ticks()) * interval * 1000000);
    });
    // Relies on tickStartNs, which the handler above sets at the beginning of the same tick.
    QObject::connect(&driver, &EngineDriver::tickEnded,
                     [&] { maxTickNs = std::max(maxTickNs, wall.nsecsElapsed() - tickStartNs); });
    // Started after all the setup, so the launch of the simulator is not part of the measured
    // time.
    wall.start();
    // Starts the chosen operation through the callback and returns false when it is still running
    // at the tick cap.
    const bool ended = runner.run(
        [&] {
            switch (job) {
            case Job::ConfigRead: engine.startConfigRead(); break;
            case Job::ConfigWrite: engine.startConfigWrite(); break;
            case Job::Upload: engine.startSoundUpload(); break;
            }
        },
        tickCap);
    // Without an end signal, as when the cap was reached, the time until the runner returned is
    // taken instead.
    if (wallNs == 0)
        wallNs = wall.nsecsElapsed();
    const int ticks = runner.ticks();

    serial.close();
    // The log and the dumps are read only after the process has ended by itself. If it has to be
    // killed, they are left unread, the frame count is unknown and the check reports no dump.
    sim.terminate();
    const bool simEnded = sim.waitForFinished(10000);
    if (!simEnded) {
        sim.kill();
        sim.waitForFinished(2000);
    }
    const int simFrames = simEnded ? simulatorFrameCount(logPath) : -1;
    // -1 means that everything matches and -2 that there is no usable dump. Any other value is the
    // sample index or the configuration address of the first difference.
    int mismatch = -2;
    if (upload) {
        mismatch = simEnded ? firstMismatch(dumpPath, sound) : -2;
    } else {
        QFile dump(configDumpPath);
        const QByteArray memory = simEnded && dump.open(QIODevice::ReadOnly) ? dump.readAll() : QByteArray();
        // This dump is indexed by the address itself, unlike the sound dump, which begins at
        // BaseAddress. The size check keeps every address inside it.
        mismatch = memory.size() == 256 ? -1 : -2;
        // Serves both directions: after a write the module must hold the image's bytes, after a
        // read the image must hold the module's. The condition skips the loop when there is no
        // dump and stops it at the first difference.
        for (int a = ConfigImage::FirstExchanged; a <= ConfigImage::LastExchanged && mismatch == -1; ++a)
            mismatch = quint8(memory[a]) == config[a] ? -1 : a;
    }

    const int frames = upload ? TransferEngine::plannedItems(TransferEngine::Operation::SoundUpload) : configItems;
    const double expectedS = expectedTicks * interval / 1000.0;
    const double wallS = wallNs / 1e9;
    // Cannot divide by zero, because every item takes at least two ticks and the interval is at
    // least 1 ms.
    const double ratio = wallS / expectedS;
    const TransferOutcome wanted = job == Job::ConfigWrite ? TransferOutcome::ConfigWritten
                                   : job == Job::ConfigRead ? TransferOutcome::ConfigRead
                                                            : TransferOutcome::SoundUploaded;
    // The view must have been given exactly one outcome, and the right one. A second message after
    // the success also makes the run fail.
    const bool done = ended && view.outcomes == QList<TransferOutcome>{wanted};
    const QString shown = view.outcomes.isEmpty() ? QString() : Texts::outcomeText(view.outcomes.first());

    // An operation that showed an outcome other than the wanted one is told apart from one that
    // showed none before the ticks ran out.
    say(QStringLiteral("result:        %1")
            .arg(done ? QStringLiteral("\"%1\" shown").arg(shown)
                 : !view.outcomes.isEmpty() ? QStringLiteral("FAILED, \"%1\"").arg(shown)
                 : QStringLiteral("FAILED, still running after %1 ticks").arg(ticks)));
    say(QStringLiteral("ticks used:    %1 (the protocol's pace %2)").arg(ticks).arg(expectedTicks));
    // The two counts can differ when frames are lost on the way. A write is expected to send one
    // frame more than its items, the finish frame.
    say(QStringLiteral("frames sent:   %1 counted at the channel, %2 received by kv8-sim (a clean run: %3)")
            .arg(channel.frames)
            .arg(simFrames >= 0 ? QString::number(simFrames) : QStringLiteral("unknown"))
            .arg(frames + (job == Job::ConfigWrite ? 1 : 0)));
    say(QStringLiteral("wall time:     %1 s").arg(fixed(wallS, 3)));
    // At fast pace the tick schedule is not the measure, so the comparison with it is left out.
    if (!fast) {
        say(QStringLiteral("expected:      %1 x %2 ms = %3 s").arg(expectedTicks).arg(interval).arg(fixed(expectedS, 3)));
        // A negative number brings its own sign, so only the plus is added: 1.00123 prints as
        // +0.123 % and 0.998 as -0.200 %.
        say(QStringLiteral("ratio:         %1 (%2%3 %)")
                .arg(fixed(ratio, 5))
                .arg(ratio >= 1 ? QStringLiteral("+") : QString())
                .arg(fixed((ratio - 1) * 100, 3)));
    }
    // The mean is the time of the last tick divided by the tick count: ticks at 70, 141 and 210 ms
    // give 70. Without ticks the mean and the minimum print as 0 instead of dividing by zero or
    // showing the -1 marker.
    say(QStringLiteral("tick gaps:     mean %1 ms, min %2 ms, max %3 ms; at most %4 ms behind the schedule start + n x interval")
            .arg(fixed(ticks ? ms(lastTickNs) / ticks : 0, 3))
            .arg(fixed(ms(std::max<qint64>(minGapNs, 0)), 3))
            .arg(fixed(ms(maxGapNs), 3))
            .arg(fixed(ms(maxLatenessNs), 3)));
    // Sending is averaged over the frames but polling over the ticks, each guarded against a count
    // of zero.
    say(QStringLiteral("inside ticks:  send mean %1 ms, max %2 ms; receive poll mean %3 ms, max %4 ms; "
                       "longest tick %5 ms")
            .arg(fixed(channel.frames ? ms(channel.sendNs) / channel.frames : 0, 3))
            .arg(fixed(ms(channel.maxSendNs), 3))
            .arg(fixed(ticks ? ms(channel.pollNs) / ticks : 0, 3))
            .arg(fixed(ms(channel.maxPollNs), 3))
            .arg(fixed(ms(maxTickNs), 3)));
    say(QStringLiteral("progress bar:  %1 positions, last %2").arg(view.progressSteps).arg(view.lastPercent));
    if (upload) {
        say(QStringLiteral("sound memory:  %1")
                .arg(mismatch == -1 ? QStringLiteral("module holds the image at indices 0..%1").arg(UploadedSamples - 1)
                     : mismatch == -2 ? QStringLiteral("NO DUMP from kv8-sim")
                                      : QStringLiteral("MISMATCH, first at index %1").arg(mismatch)));
    } else {
        say(QStringLiteral("configuration: %1")
                .arg(mismatch == -1 ? QStringLiteral("module and image hold the same sixteen bytes")
                     : mismatch == -2 ? QStringLiteral("NO DUMP from kv8-sim")
                                      : QStringLiteral("MISMATCH, first at address %1").arg(mismatch)));
    }
    // Comes before any judgement of the pace: a run that kept time but left wrong bytes has
    // failed.
    if (!done || mismatch != -1) {
        say(QStringLiteral("verdict:       FAILED"));
        return Failed;
    }

    // This branch always returns, so the tick-pace verdict below never applies to a fast run.
    if (fast) {
        // The wire-time bound from the bytes kv8-sim saw go each way, each
        // byte ten bit times at 9600 baud, plus its processing times.
        QPair<qint64, qint64> bytes = simulatorByteCounts(logPath);
        // The finish frame of a write leaves after the operation ended.
        if (job == Job::ConfigWrite)
            bytes.first -= 7;
        // The bytes of both directions are added up, as a frame and its reply follow one another:
        // 960 bytes in total take 1 s.
        const double wireS = (bytes.first + bytes.second) * 10.0 / 9600.0;
        // The module's processing: its reply delay for every answered frame,
        // and the erase and block times of the upload.
        const int answered = qMax(0, simFrames - (job == Job::ConfigWrite ? 1 : 0));
        // Summed in milliseconds and then turned into seconds: 16 answered frames at 1 ms add
        // 0.016 s. The erase and block times count only for an upload.
        const double processingS =
            (answered * double(replyDelay) + (upload ? double(Erases) * eraseMs + double(Blocks) * blockMs : 0.0))
            / 1000.0;
        // A configuration pass ends when its last frame's wait is over: its
        // own reply may still come behind one taken in its place.
        const double lastExchangeMs = (7 + 2) * 10.0 * 1000.0 / 9600.0 + replyDelay;
        // The wait left after the last exchange, once per pass. Nine bytes at 9600 baud take 9.375
        // ms, so with a reply delay of 1 ms the exchange takes 10.375 ms and the rest of TryTimeMs
        // is added. A delay longer than that window adds nothing instead of a negative time.
        const double closingS =
            upload ? 0.0 : configPasses * std::max(0.0, TransferEngine::TryTimeMs - lastExchangeMs) / 1000.0;
        const double boundS = wireS + processingS + closingS;
        // A bound of 0 gives a ratio of 0, which would look fast; the test for close therefore
        // asks for a positive bound as well.
        const double fastRatio = boundS > 0 ? wallS / boundS : 0;
        const double target = upload ? 1.03 : 1.2;
        say(QStringLiteral("fast pacing:   %1 bytes to the module, %2 back; wire %3 s + module %4 s + the last "
                           "wait %5 s = bound %6 s")
                .arg(bytes.first).arg(bytes.second).arg(fixed(wireS, 3)).arg(fixed(processingS, 3))
                .arg(fixed(closingS, 3)).arg(fixed(boundS, 3)));
        say(QStringLiteral("ratio to bound: %1 (target at most %2)").arg(fixed(fastRatio, 4), fixed(target, 2)));
        // There is no lower limit here, unlike at tick pace: a run below the bound passes too.
        const bool close = boundS > 0 && fastRatio <= target;
        say(QStringLiteral("verdict:       %1")
                .arg(close ? QStringLiteral("within %1 of the bound").arg(fixed(target, 2))
                           : QStringLiteral("SLOWER than %1 of the bound").arg(fixed(target, 2))));
        return close ? Within : OutsideTolerance;
    }
    // A configuration pass may end a tick or two after its last reply, while
    // that reply's window on this line is not over.
    const bool within = upload ? std::abs(ratio - 1) <= Tolerance
                               : ticks >= expectedTicks && ticks <= expectedTicks + configPasses * ClosingTicks;
    // For a configuration job of one pass with 32 expected ticks, 32 to 34 are within the pace, 35
    // is slower and 31 is faster. A second pass raises the upper end to 36.
    const QString verdict = within ? QStringLiteral("within the protocol's pace")
                                   : QStringLiteral("%1 than the protocol's pace")
                                         .arg(ticks > expectedTicks ? QStringLiteral("SLOWER") : QStringLiteral("FASTER"));
    say(QStringLiteral("verdict:       %1%2").arg(verdict, realRun ? QString() : QStringLiteral(" (smoke run only)")));
    // The bytes have been found correct by now, so only the pace decides between 0 and 2.
    return within ? Within : OutsideTolerance;
}
