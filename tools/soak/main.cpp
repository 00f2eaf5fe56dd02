// kv8-soak: configuration writes and reads through the real serial channel
// and transfer engine against kv8-sim with seeded random line faults, counting
// every time the program would have said "done" while the module and the
// window disagree. Each cycle starts a fresh simulator, so the module's memory
// can be read from its dump afterwards.

#include "ConfigImage.h"
#include "EngineRunner.h"
#include "HeadlessView.h"
#include "Kv8SimLauncher.h"
#include "SerialChannel.h"
#include "SoundImage.h"
#include "TransferEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <set>

namespace {

// The faults of one cycle, as kv8-sim options.
struct Faults
{
    // Handed to kv8-sim as they stand and printed in the reports. main() adds the module's start
    // values only after makeFaults() has set `faulty`, so those never count as a fault.
    QStringList options;
    bool faulty = false;        // any fault beyond the line's own delays
};

// The set puts the frames in ascending order without duplicates, so 17 and 3 become "3,17". An
// empty set gives an empty string, so callers leave the whole option out then.
QString list(const std::set<int> &frames)
{
    QStringList parts;
    for (int f : frames)
        parts << QString::number(f);
    return parts.join(QLatin1Char(','));
}

// How soon the module answers: drawn per cycle (baseMs < 0), or from
// baseMs to baseMs + jitterMs for every reply.
struct Line
{
    // Stays negative unless --reply-delay-ms is given; main() raises a given value to at least 0,
    // so it can't be taken for "drawn".
    int baseMs = -1;
    // Read only when baseMs is 0 or more; without a base delay it changes nothing.
    int jitterMs = 0;
};

// Times are drawn in ticks, so that a shorter tick for a quicker run meets
// the same faults relative to its waits. The same seed draws the same faults
// whatever the line.
Faults makeFaults(std::mt19937 &random, std::mt19937 &lineRandom, int frames, int tickMs, const Line &line)
{
    // The order and number of the draws below decide what a seed means: one draw more or less
    // shifts this cycle's remaining faults and every later cycle.
    std::uniform_real_distribution<double> chance(0, 1);
    // Draws once per frame whether or not the frame is chosen. Frames count from 1, as kv8-sim
    // numbers them.
    auto pick = [&](double p) {
        std::set<int> chosen;
        for (int f = 1; f <= frames; ++f)
            if (chance(random) < p)
                chosen.insert(f);
        return chosen;
    };
    Faults faults;
    // Each kind is drawn on its own, so a frame may be in several sets. With 80 frames, 0.02 gives
    // 1.6 dropped frames per cycle on average.
    std::set<int> drop = pick(0.02), lose = pick(0.015), repeat = pick(0.015);
    const std::set<int> stray = pick(0.015), delayed = pick(0.02);
    // A reply sent twice while the frame after it is lost, on the line or
    // by the module: the copy stands in for the lost frame's answer, and no
    // timing shows it.
    for (int f : pick(0.01)) {
        // Frame f + 1 may already be in the set, which absorbs it, or lie one past `frames` when f
        // is the last.
        repeat.insert(f);
        (chance(random) < 0.5 ? lose : drop).insert(f + 1);
    }
    // Turns a range in ticks into whole milliseconds, cutting off the fraction: 0.7 to 6 ticks of
    // 100 ms with a draw of 0.25 is 2.025 ticks, hence "202".
    auto ticks = [&](double from, double to) {
        return QString::number(int(tickMs * (from + (to - from) * chance(random))));
    };
    // Drawn even when the line has a fixed base delay and the value goes unused, so that `random`
    // stands at the same point for the faults that follow. The seed below is likewise taken from
    // lineRandom in either case.
    const QString drawn = ticks(0.01, 0.3);
    const quint32 lineSeed = lineRandom();
    if (line.baseMs < 0) {
        faults.options << QStringLiteral("--reply-delay-ms") << drawn;
    } else {
        faults.options << QStringLiteral("--reply-jitter-ms")
                       << QStringLiteral("%1-%2").arg(line.baseMs).arg(line.baseMs + line.jitterMs)
                       << QStringLiteral("--seed") << QString::number(lineSeed);
    }
    // Two options so far with a drawn delay, four with a jitter range. Whatever is added after
    // this point is a fault.
    const int lineOptions = faults.options.size();
    // An option with no frames is left out rather than passed empty; otherwise the count at the
    // end would call every cycle faulty.
    if (!drop.empty())
        faults.options << QStringLiteral("--drop") << list(drop);
    if (!lose.empty())
        faults.options << QStringLiteral("--lose") << list(lose);
    if (!repeat.empty()) {
        // One delay serves all the repeated replies of the cycle, whereas the late replies further
        // down get one each.
        faults.options << QStringLiteral("--repeat-reply") << list(repeat) << QStringLiteral("--repeat-after-ms")
                       << ticks(0.3, 4.5);
    }
    if (!stray.empty()) {
        // A single byte value for all the chosen frames, written as two hex digits: 10 becomes
        // "0a".
        faults.options << QStringLiteral("--stray-bytes")
                       << QStringLiteral("%1").arg(random() % 256, 2, 16, QLatin1Char('0'))
                       << QStringLiteral("--stray-at") << list(stray);
    }
    if (!delayed.empty()) {
        QStringList delays;
        // Frame and delay in pairs, such as "17=202" for frame 17 held back 202 ms.
        for (int f : delayed)
            delays << QStringLiteral("%1=%2").arg(f).arg(ticks(0.7, 6));
        faults.options << QStringLiteral("--delay-at") << delays.join(QLatin1Char(','));
    }
    // The first draw is made in every cycle, the second only when the reply is to be split.
    if (chance(random) < 0.1)
        faults.options << QStringLiteral("--split-reply") << ticks(0.1, 0.6);
    faults.faulty = faults.options.size() > lineOptions;
    return faults;
}

void say(const QString &line)
{
    // Flushed line by line, so that a report shows at once even when the output goes to a file or
    // a pipe during a long run.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

// Even cycles write, odd ones read. Whatever the engine reports is checked against bytes 16 to 31
// of the simulator's dump, which is the only witness of what the module really holds. Returns 0
// when no false success, false alarm or hang was seen, 1 when there was one, and 2 when a
// simulator or its line could not be opened.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Configuration writes and reads against kv8-sim with seeded random faults (lost, late, repeated, "
        "stray and split replies, frames lost on the line, a reply repeated while the next frame is lost). "
        "Counts false successes, wrong values and hangs.\n"
        "Exit code 0 when there were none."));
    const QCommandLineOption delayOption(
        QStringLiteral("reply-delay-ms"),
        QStringLiteral("Base delay of every reply (default: drawn per cycle, 1 to 21 ms); the faults stay the same."),
        QStringLiteral("MS"));
    const QCommandLineOption jitterOption(QStringLiteral("jitter-ms"),
                                          QStringLiteral("Every reply up to this much later than the base delay."),
                                          QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption fastOption(QStringLiteral("fast"), QStringLiteral("Fast pacing."));
    parser.addHelpOption();
    const QCommandLineOption cyclesOption(QStringLiteral("cycles"), QStringLiteral("Write/read cycles."),
                                          QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the fault schedule."),
                                        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption intervalOption(QStringLiteral("interval"), QStringLiteral("Tick interval."),
                                            QStringLiteral("MS"), QString::number(TransferEngine::TickIntervalMs));
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("kv8-sim executable."),
                                       QStringLiteral("PATH"), QStringLiteral(KV8_SIM_PATH));
    const QCommandLineOption firstOption(QStringLiteral("first-cycle"),
                                         QStringLiteral("Draw the cycles before this one but run none of them, to see "
                                                        "a reported cycle again."),
                                         QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({cyclesOption, seedOption, intervalOption, simOption, delayOption, jitterOption, fastOption,
                       firstOption});
    parser.process(app);
    const int cycles = parser.value(cyclesOption).toInt();
    // Text that is no number reads as 0 and so becomes 1 ms. The same interval drives the engine's
    // timer and scales the faults.
    const int interval = qMax(1, parser.value(intervalOption).toInt());
    std::mt19937 random(parser.value(seedOption).toUInt());
    // Apart, so that the faults drawn from `random` are the same on any line.
    std::mt19937 lineRandom(parser.value(seedOption).toUInt() + 1);
    Line line;
    if (parser.isSet(delayOption))
        line.baseMs = qMax(0, parser.value(delayOption).toInt());
    line.jitterMs = qMax(0, parser.value(jitterOption).toInt());
    const bool fast = parser.isSet(fastOption);
    // Counts single transfers from 0, as the reports do, not write/read pairs.
    const int firstCycle = parser.value(firstOption).toInt();

    QTemporaryDir work;
    // Each cycle that runs to its end is a success, a failure or a hang. False successes are also
    // among the successes, and false alarms among the failures.
    int successes = 0, failures = 0, falseSuccesses = 0, wrongBytes = 0, hangs = 0;
    int falseAlarms = 0;
    int faultyCycles = 0;
    QElapsedTimer wall;
    wall.start();

    for (int cycle = 0; cycle < 2 * cycles; ++cycle) {
        const bool write = cycle % 2 == 0;
        ConfigImage image;
        // Random start values make a write that never reached the module show up as differing
        // bytes, and give a read something to get wrong. Index i is the module's address 16 + i.
        QByteArray module(16, '\0');
        for (int i = 0; i < 16; ++i)
            module[i] = char(random() & 0xFF);
        QStringList init;
        // Without the cast a byte above 127 could print as negative where char is signed. With it,
        // 200 at index 3 becomes "19=200".
        for (int i = 0; i < 16; ++i)
            init << QStringLiteral("%1=%2").arg(16 + i).arg(quint8(module[i]));
        if (write) {
            for (int a = 16; a <= 31; ++a)
                image[a] = static_cast<std::uint8_t>(random() & 0xFF);
        }
        Faults faults = makeFaults(random, lineRandom, 80, interval, line);
        // Skipping comes after the last draw of the cycle, so both generators stand where they
        // would in a full run. A draw added below this line would break --first-cycle.
        if (cycle < firstCycle)
            continue;
        faultyCycles += faults.faulty ? 1 : 0;
        // A reported cycle names the whole module: kv8-sim with these options
        // is that cycle again.
        faults.options << QStringLiteral("--config-init") << init.join(QLatin1Char(','));

        const QString dump = work.filePath(QStringLiteral("config.bin"));
        // The path is the same in every cycle; a dump left from the cycle before must not pass for
        // this one's.
        QFile::remove(dump);
        QProcess sim;
        QString error;
        // The dump path stays out of faults.options, so the reported options hold nothing tied to
        // the temporary directory.
        const QString pty = startKv8Sim(sim, parser.value(simOption),
                                        QStringList{QStringLiteral("--dump-config"), dump} + faults.options,
                                        5000, &error);
        if (pty.isEmpty()) {
            say(QStringLiteral("kv8-soak: %1").arg(error));
            return 2;
        }
        SerialChannel channel;
        if (!channel.open(pty)) {
            say(QStringLiteral("kv8-soak: cannot open %1: %2").arg(pty, channel.lastFailure().errorString));
            return 2;
        }
        SoundImage sound;
        HeadlessView view;
        TransferEngine engine(channel, view, image, sound);
        engine.setFastMode(fast);
        EngineRunner runner(channel, engine);
        // Must match the interval given to makeFaults(), or the delays would no longer be in
        // proportion to the engine's waits.
        runner.driver().timer()->setInterval(interval);
        // Generous: a slow transfer takes 64 ticks, a read-back twice that,
        // and every fault some quiet ticks.
        runner.run([&] { write ? engine.startConfigWrite() : engine.startConfigRead(); }, 3000);
        channel.close();
        // kv8-sim writes its dump only when it is told to end, so the file is read after the
        // process has finished.
        sim.terminate();
        sim.waitForFinished(5000);

        QFile file(dump);
        // Bytes 16 to 31 of the dump. A missing file leaves this empty and a short one leaves
        // fewer than 16 bytes; the size checks below catch both.
        const QByteArray memory = file.open(QIODevice::ReadOnly) ? file.readAll().mid(16, 16) : QByteArray();
        if (!engine.isIdle()) {
            ++hangs;
            say(QStringLiteral("cycle %1: HANG, options %2").arg(cycle).arg(faults.options.join(QLatin1Char(' '))));
            continue;
        }
        const bool success = view.outcomes.value(0) == TransferOutcome::ConfigWritten
                             || view.outcomes.value(0) == TransferOutcome::ConfigRead;
        // Worked out for failed transfers too, since a false alarm is a reported mismatch with no
        // differing byte.
        int differing = 0;
        QStringList differences;
        for (int i = 0; i < 16; ++i) {
            // Without a full dump all 16 bytes count as differing, so a reported success that
            // can't be confirmed is counted as false.
            if (memory.size() == 16 && quint8(memory[i]) == image[16 + i])
                continue;
            ++differing;
            differences << QStringLiteral("%1: module %2, program %3")
                               .arg(16 + i)
                               .arg(memory.size() == 16 ? QString::number(quint8(memory[i])) : QStringLiteral("?"))
                               .arg(image[16 + i]);
        }
        if (!success) {
            // A failure that the engine reports is an acceptable end under faults: it is counted
            // but doesn't affect the exit code.
            ++failures;
            // The write said the module holds other values than it wrote,
            // while it holds exactly those.
            if (view.outcomes.value(0) == TransferOutcome::ConfigWriteMismatch && differing == 0) {
                ++falseAlarms;
                say(QStringLiteral("cycle %1: FALSE ALARM, options %2").arg(cycle).arg(faults.options.join(QLatin1Char(' '))));
            }
            continue;
        }
        ++successes;
        if (differing == 0)
            continue;
        ++falseSuccesses;
        // Counts bytes, while falseSuccesses counts transfers.
        wrongBytes += differing;
        say(QStringLiteral("cycle %1: FALSE SUCCESS (%2), %3 byte(s) differ (%4), options %5")
                .arg(cycle).arg(write ? QStringLiteral("write") : QStringLiteral("read")).arg(differing)
                .arg(differences.join(QStringLiteral("; ")), faults.options.join(QLatin1Char(' '))));
    }

    // A first cycle past the end gives 0 rather than a negative count.
    const int ran = 2 * cycles - qMin(firstCycle, 2 * cycles);
    // An odd first cycle starts with a read. With 10 cycles and first cycle 5, 15 transfers run:
    // (15 + 1 - 1) / 2 = 7 writes and (15 + 1) / 2 = 8 reads.
    say(QStringLiteral("cycles:          %1 writes and %2 reads, %3 with faults, tick %4 ms, seed %5, %6 s")
            .arg((ran + 1 - firstCycle % 2) / 2).arg((ran + firstCycle % 2) / 2).arg(faultyCycles).arg(interval).arg(parser.value(seedOption))
            .arg(wall.elapsed() / 1000.0, 0, 'f', 1));
    say(QStringLiteral("line:            %1, %2 pacing")
            .arg(line.baseMs < 0 ? QStringLiteral("replies after 1 to 21 ms, drawn per cycle")
                                 : QStringLiteral("replies after %1 to %2 ms").arg(line.baseMs).arg(line.baseMs + line.jitterMs))
            .arg(fast ? QStringLiteral("fast") : QStringLiteral("tick")));
    say(QStringLiteral("reported done:   %1").arg(successes));
    say(QStringLiteral("reported failed: %1 (the warning of the operation)").arg(failures));
    say(QStringLiteral("false successes: %1 (%2 wrong bytes)").arg(falseSuccesses).arg(wrongBytes));
    say(QStringLiteral("false alarms:    %1 (a write said the module holds other values, and it does not)").arg(falseAlarms));
    say(QStringLiteral("hangs:           %1").arg(hangs));
    return falseSuccesses == 0 && falseAlarms == 0 && hangs == 0 ? 0 : 1;
}
