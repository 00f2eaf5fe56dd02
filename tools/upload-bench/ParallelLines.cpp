/*
 * Puts a fast sound upload and a tick-pace configuration write on one simulated line, then on
 * several at once, and judges the several by the one. For each run, measure starts a simulator per
 * line, connects the driver and job signals, starts the jobs in turn and stays in the event loop
 * until the last one finishes. It then ends each simulator before comparing its dump with what was
 * sent. The resulting Outcome goes to report, which prints the figures and can only lower the
 * shared flags ok and within; the exit code comes from these two.
 */
#include "ParallelLines.h"

#include "ConfigFile.h"
#include "Figures.h"
#include "Kv8SimLauncher.h"
#include "ModuleLine.h"
#include "OperationRecord.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

enum class Kind { FastUpload, TickWrite };

// One simulated module and the line to it.
struct Line
{
    // Members are destroyed in reverse order, so the line and the process are gone before the
    // directory with the dump files is removed.
    QTemporaryDir dir;
    QProcess sim;
    ModuleLine line;
    int ticks = 0;
    // Stays 0 when no tick is late, as early ticks give negative lateness.
    qint64 maxLatenessNs = 0;
    qint64 startNs = 0;
};

// The number lists grow together, one entry per line in line order, so one index means the same
// line in each of them.
struct Outcome
{
    bool ok = true;
    QStringList faults;     // each line that does not hold what was sent, and why
    QList<double> seconds;
    QList<int> ticks;
    QList<double> latenessMs;
    double stallMs = 0;
};

// The words complete the sentence "the job ended ...", which is why the mismatch reads "as a
// mismatch".
QString endName(JobResult::End end)
{
    switch (end) {
    case JobResult::End::Done:
        return QStringLiteral("done");
    case JobResult::End::Failed:
        return QStringLiteral("failed");
    case JobResult::End::Mismatch:
        return QStringLiteral("as a mismatch");
    case JobResult::End::Stopped:
        return QStringLiteral("stopped");
    }
    return QString();
}

// The event loop's lateness, looked at every few milliseconds.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(IntervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_clock.nsecsElapsed();
            m_clock.restart();
            // Only the excess over the interval counts: a timeout 12 ms after the previous one is
            // a stall of 7 ms.
            worstNs = std::max(worstNs, gap - qint64(IntervalMs) * 1000000);
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 worstNs = 0;

private:
    static constexpr int IntervalMs = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace

int ParallelLines::run()
{
    // The seed is fixed and the standard defines this generator's output, so every run and every
    // line sends the same samples.
    std::mt19937 generator(8);
    SoundImage sound;
    for (std::uint8_t &sample : sound.bytes)
        sample = static_cast<std::uint8_t>(generator() & 0xFF);
    ConfigFile::Values values;
    for (const char *assignment : {"predzvaneni=20", "pokles_zavor=9", "reset=60", "mechanicke_zavory=false"})
        ConfigFile::assign(values, QLatin1String(assignment));

    // Runs one job of the given kind on count fresh lines and blocks until all of them have
    // finished.
    const auto measure = [&](int count, Kind kind) {
        Outcome outcome;
        std::vector<std::unique_ptr<Line>> lines;
        const bool fast = kind == Kind::FastUpload;
        for (int i = 0; i < count; ++i) {
            auto line = std::make_unique<Line>();
            // Each line gets the same options but dumps into its own directory, so the lines
            // cannot overwrite each other's files.
            QStringList arguments = m_options.lineOptions;
            arguments << QStringLiteral("--dump-sound") << line->dir.filePath(QStringLiteral("sound.bin"))
                      << QStringLiteral("--dump-config") << line->dir.filePath(QStringLiteral("config.bin"));
            // Only the uploads are judged by time, so only they get a baud rate; the writes are
            // judged by their tick count.
            if (fast)
                arguments << QStringLiteral("--baud") << QStringLiteral("9600");
            QString error;
            const QString pty = startKv8Sim(line->sim, m_options.simPath, arguments, 5000, &error);
            // One line that cannot be opened ends the whole measurement. Returning destroys the
            // lines begun so far, and QProcess kills a process that is still running when it is
            // destroyed.
            if (pty.isEmpty() || !line->line.channel().open(pty)) {
                m_options.say(QStringLiteral("upload-bench: no line %1: %2").arg(i).arg(error));
                outcome.ok = false;
                return outcome;
            }
            // The vector holds pointers because a Line contains objects that cannot be moved, and
            // the handlers below keep references to it.
            lines.push_back(std::move(line));
        }
        JobPlan plan;
        plan.fast = fast;
        if (fast)
            plan.sound = sound;
        else
            plan.config = ConfigChange::allValues(values);

        QEventLoop loop;
        QElapsedTimer wall;
        int running = count;
        std::vector<qint64> endNs(std::size_t(count), 0);
        for (int i = 0; i < count; ++i) {
            Line &l = *lines[std::size_t(i)];
            EngineDriver &driver = l.line.driver();
            // The loop is the context object of both connections, so they are cut when it is
            // destroyed, which happens before the lines they refer to go.
            QObject::connect(&driver, &EngineDriver::tickStarting, &loop, [&l, &driver, &wall] {
                // Behind its schedule: the start plus its ticks' intervals.
                const qint64 due = l.startNs + qint64(driver.ticks()) * driver.timer()->interval() * 1000000;
                // With an interval of 70 ms and a tick count of 3, the tick is due 210 ms after
                // the line's start; coming at 214 ms it is 4 ms late.
                l.maxLatenessNs = std::max(l.maxLatenessNs, wall.nsecsElapsed() - due);
            });
            // The index is captured by value since the loop variable is gone when the signal
            // arrives. The last job to finish ends the event loop.
            QObject::connect(&l.line.job(), &ModuleJob::finished, &loop, [&, i] {
                endNs[std::size_t(i)] = wall.nsecsElapsed();
                if (--running == 0)
                    loop.quit();
            });
        }
        // Created before the jobs start, so that the time spent starting them all counts towards
        // the first gap.
        StallMeter stalls;
        wall.start();
        for (auto &l : lines) {
            // Each line has its own start on the shared clock; otherwise later lines would be
            // charged for the starting of earlier ones.
            l->startNs = wall.nsecsElapsed();
            l->line.job().start(plan);
        }
        loop.exec();
        outcome.stallMs = stalls.worstNs / 1e6;

        for (int i = 0; i < count; ++i) {
            Line &l = *lines[std::size_t(i)];
            const JobResult result = l.line.job().result();
            outcome.seconds << (endNs[std::size_t(i)] - l.startNs) / 1e9;
            outcome.ticks << l.line.driver().ticks();
            outcome.latenessMs << l.maxLatenessNs / 1e6;
            l.line.channel().close();
            // The simulator is ended and waited for before its dump is opened below.
            l.sim.terminate();
            l.sim.waitForFinished(10000);
            QFile dump(l.dir.filePath(fast ? QStringLiteral("sound.bin") : QStringLiteral("config.bin")));
            // A dump that cannot be opened becomes an empty array and fails the size checks below.
            const QByteArray memory = dump.open(QIODevice::ReadOnly) ? dump.readAll() : QByteArray();
            bool holds = result.passed();
            if (fast) {
                holds = holds && memory.size() >= SoundImage::UploadedSamples
                        && std::equal(sound.bytes.begin(), sound.bytes.begin() + SoundImage::UploadedSamples,
                                      reinterpret_cast<const std::uint8_t *>(memory.constData()));
            } else {
                // These checks come first because the loop reads result.written and indexes up to
                // LastExchanged; the loop stops at the first differing byte.
                holds = holds && result.written && memory.size() == 256;
                for (int a = ConfigImage::FirstExchanged; holds && a <= ConfigImage::LastExchanged; ++a)
                    holds = quint8(memory[a]) == (*result.written)[a];
            }
            outcome.ok = outcome.ok && holds;
            // A job that failed is a slow or faulty line; one that passed
            // while the module holds other bytes is a false success.
            if (!result.passed()) {
                outcome.faults << QStringLiteral("line %1: the job ended %2 (%3, byte %4)")
                                      .arg(i)
                                      .arg(endName(result.end))
                                      .arg(OperationRecord::outcomeName(result.failure))
                                      .arg(result.cause.address);
            } else if (!holds) {
                outcome.faults << QStringLiteral("line %1: FALSE SUCCESS, the module does not hold what was sent").arg(i);
            }
        }
        return outcome;
    };

    const QString lineWords = m_options.lineOptions.join(QLatin1Char(' '));
    m_options.say(QStringLiteral("upload-bench: %1 lines at once against kv8-sim (%2), each a ModuleLine and its job")
                      .arg(m_options.lines).arg(lineWords));
    bool within = true;
    bool ok = true;
    // Uploads are compared by time: 10.2 s against 10.0 s gives 1.02, inside a target of 1.03.
    // Writes are compared by ticks, where one tick more or less is already outside.
    const auto report = [&](const QString &what, const Outcome &one, const Outcome &many, bool ticks) {
        ok = ok && one.ok && many.ok;
        QStringList each;
        for (int i = 0; i < many.seconds.size(); ++i) {
            const double ratio = many.seconds[i] / one.seconds.value(0, 1);
            each << (ticks ? QStringLiteral("%1 ticks, %2 s").arg(many.ticks[i]).arg(fixed(many.seconds[i], 3))
                           : QStringLiteral("%1 s (%2)").arg(fixed(many.seconds[i], 3), fixed(ratio, 4)));
            within = within && (ticks ? many.ticks[i] == one.ticks.value(0) : ratio <= m_options.uploadTarget);
        }
        m_options.say(QStringLiteral("%1, one line:  %2").arg(what, ticks ? QStringLiteral("%1 ticks, %2 s").arg(one.ticks.value(0)).arg(fixed(one.seconds.value(0), 3))
                                                                          : QStringLiteral("%1 s").arg(fixed(one.seconds.value(0), 3))));
        m_options.say(QStringLiteral("%1, %2 at once: %3").arg(what).arg(m_options.lines).arg(each.join(QStringLiteral("; "))));
        m_options.say(QStringLiteral("  ticks behind schedule at most %1 ms; the event loop's longest stall %2 ms "
                                     "(one line: %3 ms)%4")
                          .arg(fixed(*std::max_element(many.latenessMs.begin(), many.latenessMs.end()), 1),
                               fixed(many.stallMs, 1), fixed(one.stallMs, 1),
                               one.ok && many.ok ? QString() : QStringLiteral("; A MODULE DOES NOT HOLD WHAT WAS SENT")));
        for (const QString &fault : one.faults)
            m_options.say(QStringLiteral("  one line alone, ") + fault);
        for (const QString &fault : many.faults)
            m_options.say(QStringLiteral("  ") + fault);
    };
    // The measurements follow one another, so the single line has the event loop to itself.
    const Outcome oneUpload = measure(1, Kind::FastUpload);
    const Outcome manyUploads = measure(m_options.lines, Kind::FastUpload);
    report(QStringLiteral("fast uploads"), oneUpload, manyUploads, false);
    const Outcome oneWrite = measure(1, Kind::TickWrite);
    const Outcome manyWrites = measure(m_options.lines, Kind::TickWrite);
    report(QStringLiteral("tick-pace configuration writes"), oneWrite, manyWrites, true);
    m_options.say(QStringLiteral("verdict:       %1")
                      .arg(!ok ? QStringLiteral("FAILED")
                           : within ? QStringLiteral("every line at the pace of one (uploads within %1, writes in "
                                                     "the same ticks)").arg(fixed(m_options.uploadTarget, 2))
                                    : QStringLiteral("OUTSIDE the pace of one line")));
    // A failure outranks the pace: lines that kept time still give 1 if one of them does not hold
    // its bytes.
    return !ok ? 1 : within ? 0 : 2;
}
