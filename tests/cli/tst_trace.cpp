// The line trace through the real navelo-cli against kv8-sim: what it
// records against what the module logged, that recording leaves the frames'
// timing alone, that kv8-sim --replay plays a recorded line back to the same
// end, and trace-info's figures for a trace whose every figure is known.

#include "CliRunner.h"
#include "Kv8Sim.h"
#include "ModuleFrames.h"
#include "StartImage.h"
#include "TraceFormat.h"
#include "TraceSummary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

using TraceEvent = TraceFormat::Event;

namespace {

std::optional<TraceFormat::Trace> ReadTrace(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    int errorLine = 0;
    return TraceFormat::parse(file.readAll(), &errorLine);
}

QList<TraceEvent> OfKind(const TraceFormat::Trace &trace, TraceEvent::Kind kind)
{
    QList<TraceEvent> out;
    for (const TraceEvent &e : trace.events) {
        if (e.kind == kind)
            out.append(e);
    }
    return out;
}

QList<LogEntry> LogOf(const Kv8Sim &sim, const char *direction)
{
    QList<LogEntry> out;
    for (const LogEntry &e : sim.log()) {
        if (e.direction == QLatin1String(direction))
            out.append(e);
    }
    return out;
}

// The value a fraction Q of VALUES lie below (0.5: the median).
double Quantile(QList<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(qsizetype(double(values.size()) * q));
}

double Median(const QList<double> &values)
{
    return Quantile(values, 0.5);
}

// The milliseconds between consecutive frames as the module received them.
QList<double> FrameIntervals(const Kv8Sim &sim)
{
    const QList<LogEntry> frames = LogOf(sim, "RX");
    QList<double> out;
    for (qsizetype i = 1; i < frames.size(); ++i)
        out.append(double(frames.at(i).ms - frames.at(i - 1).ms));
    return out;
}

QJsonObject JsonOf(const QByteArray &out)
{
    return QJsonDocument::fromJson(out).object();
}

QString Started(Kv8Sim &sim)
{
    const QString error = sim.start();
    return error;
}

// Frames as a short line for a message: the command letter and the first
// parameter in hex ("G30 R10 R11 ...").
QByteArray Listed(const QList<QByteArray> &frames)
{
    QByteArrayList out;
    for (const QByteArray &f : frames)
        out << f.mid(1, 1) + f.mid(2, 1).toHex();
    return out.join(' ');
}

// How long the module holds the late reply of the replay's read.
constexpr int LateReplyMs = 150;

// Whether a trace shows the row's fault: a reply repeated, a frame sent
// again, or a read reply no sooner than the module held it. Whether the
// engine also judged that reply late depends on how soon this machine saw
// the replies before it, which a busy machine changes; tst_engine holds
// that judgement on its own clock.
bool Shows(const TraceSummary &summary, const QString &fault)
{
    if (fault == QLatin1String("repeated"))
        return summary.repeated >= 1;
    if (fault == QLatin1String("retries"))
        return summary.retries >= 1;
    for (const TraceSummary::Delays &delays : summary.delays) {
        if (delays.kind == QLatin1String("read"))
            return delays.maxMs >= LateReplyMs;
    }
    return false;
}

// A small WAV the window's import takes as it is.
bool WriteSound(const QString &path)
{
    QFile f(path);
    const QByteArray bytes = QByteArray("RIFF\0\0\0\0WAVEdata\0\0\0\0", 20) + QByteArray(3000, 'x');
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestTrace : public QObject
{
    Q_OBJECT
private slots:
    void recordsWhatTheModuleSaw();
    void recordingKeepsTheFramesTiming();
    void replayRoundTrip_data();
    void replayRoundTrip();
    void traceInfoOfAKnownTrace();
    void notATrace_data();
    void notATrace();
    void traceThatCannotBeWritten();
};

// Every frame and every reply byte, in order, and their times against the
// simulator's own log (whole milliseconds, its own clock).
void TestTrace::recordsWhatTheModuleSaw()
{
    Kv8Sim sim({QStringLiteral("--config-init"), StartInit(), QStringLiteral("--reply-delay-ms"), QStringLiteral("20")});
    const QString error = Started(sim);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cteni.trace"));
    const CliRun run = RunCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--trace"), path,
                               QStringLiteral("read")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QVERIFY(sim.stop());

    const std::optional<TraceFormat::Trace> trace = ReadTrace(path);
    QVERIFY(trace);
    QCOMPARE(trace->header.program, QStringLiteral("navelo-cli 1.0.0"));
    QCOMPARE(trace->header.port, sim.ptyPath());
    QCOMPARE(trace->header.device, sim.ptyPath());
    QCOMPARE(trace->header.pacing, QStringLiteral("classic"));
    QVERIFY(QDateTime::fromString(trace->header.start, Qt::ISODateWithMs).isValid());

    const QList<TraceEvent> sent = OfKind(*trace, TraceEvent::Kind::Sent);
    const QList<LogEntry> frames = LogOf(sim, "RX");
    QList<QByteArray> sentBytes;
    for (const TraceEvent &e : sent)
        sentBytes.append(e.bytes);
    // The version and the sixteen reads; a busy machine can make the program
    // doubt a reply it saw late and read back, which the trace records too.
    QCOMPARE(WithoutReadBacks(sentBytes), QList<QByteArray>{Version} + Reads());
    QCOMPARE(frames.size(), sent.size());
    for (qsizetype i = 0; i < sent.size(); ++i)
        QCOMPARE(sent.at(i).bytes, frames.at(i).bytes);
    QCOMPARE(sent.first().fields.value("op"), QStringLiteral("version"));
    QCOMPARE(sent.at(1).fields.value("op"), QStringLiteral("read"));
    QCOMPARE(sent.at(1).fields.value("item"), QStringLiteral("byte"));
    QCOMPARE(sent.at(1).fields.value("addr"), QStringLiteral("16"));
    QCOMPARE(sent.at(1).fields.value("try"), QStringLiteral("1"));

    QByteArray received;
    for (const TraceEvent &e : OfKind(*trace, TraceEvent::Kind::Received))
        received += e.bytes;
    QByteArray replied;
    for (const LogEntry &e : LogOf(sim, "TX"))
        replied += e.bytes;
    QCOMPARE(received, replied);
    // Every frame's reply taken, cleanly or late or in doubt, once.
    int taken = 0;
    for (const TraceEvent &e : OfKind(*trace, TraceEvent::Kind::Engine))
        taken += QStringList{"taken", "late", "doubtful"}.contains(e.name) ? 1 : 0;
    QCOMPARE(taken, Folded(sentBytes).size());

    // The frames' times on both clocks differ by a constant, within the
    // log's millisecond and the scheduling of two processes on a busy machine.
    QList<double> offsets;
    for (qsizetype i = 0; i < sent.size(); ++i)
        offsets.append(double(sent.at(i).us) / 1000.0 - double(frames.at(i).ms));
    const double offset = Median(offsets);
    QList<double> off;
    for (const double o : offsets)
        off.append(qAbs(o - offset));
    std::sort(off.begin(), off.end());
    // A starved process may be late now and then; most frames agree.
    QVERIFY2(off.at(off.size() * 8 / 10) <= 20.0, qPrintable(QStringLiteral("frames off by %1 ms").arg(off.last())));
    // Each reply came 20 ms after its frame on the module's side; the trace
    // sees it no sooner, and not much later.
    const QList<LogEntry> replies = LogOf(sim, "TX");
    QCOMPARE(replies.size(), sent.size());
    qsizetype next = 0;
    QList<double> late;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        while (trace->events.at(next).kind != TraceEvent::Kind::Sent || trace->events.at(next).us != sent.at(i).us)
            ++next;
        qsizetype reply = next;
        while (trace->events.at(reply).kind != TraceEvent::Kind::Received)
            ++reply;
        const double traced = double(trace->events.at(reply).us - sent.at(i).us) / 1000.0;
        const double logged = double(replies.at(i).ms - frames.at(i).ms);
        // Never sooner than the module's 20 ms wait, which begins after the
        // frame has left the program. (The module's own log can stamp a reply
        // a few ms after it went out, when a busy computer holds its process.)
        QVERIFY2(traced >= 20.0 - 0.5,
                 qPrintable(QStringLiteral("reply %1: traced %2 ms, logged %3 ms").arg(i).arg(traced).arg(logged)));
        late.append(traced - logged);
    }
    // Stamped as the program reads each reply, not at its next tick (35 ms
    // later on average at this pace): the median shows that, and a busy
    // machine holds the program at some replies (seen: a fifth of them over
    // 50 ms late at a load of 10 on two cores), never at most.
    QVERIFY2(Median(late) <= 20.0, qPrintable(QStringLiteral("replies seen %1 ms late (median)").arg(Median(late))));
}

// At fast pace each frame follows its reply at once, so anything the trace
// cost would show in the time between frames.
void TestTrace::recordingKeepsTheFramesTiming()
{
    QTemporaryDir dir;
    // The runs alternate, so that a load that comes and goes meets both kinds.
    QList<double> intervals[2];
    for (int i = 0; i < 6; ++i) {
        const bool traced = i % 2;
        Kv8Sim sim({QStringLiteral("--config-init"), StartInit(), QStringLiteral("--reply-delay-ms"), QStringLiteral("5")});
        const QString error = Started(sim);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList arguments = {QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--fast")};
        if (traced)
            arguments << QStringLiteral("--trace") << dir.filePath(QStringLiteral("rychle%1.trace").arg(i));
        const CliRun run = RunCli(arguments << QStringLiteral("write") << QStringLiteral("--set")
                                            << QStringLiteral("reset=60"));
        QCOMPARE(run.exitCode, 0);
        QVERIFY(sim.stop());
        // 33 frames, and a careful read-back where a busy machine made a reply late.
        QVERIFY(LogOf(sim, "RX").size() >= 33);
        intervals[traced] += FrameIntervals(sim);
    }
    // A trace that cost time would show in every frame, the quickest too. A
    // busy machine holds some frames of either kind, so the quickest tenth of
    // each kind is compared: frames that neither process was held at.
    const double plain = Quantile(intervals[0], 0.1);
    const double traced = Quantile(intervals[1], 0.1);
    qInfo("the quickest tenth of the times between frames: %.1f ms without the trace, %.1f ms with it (medians %.1f, %.1f)",
          plain, traced, Median(intervals[0]), Median(intervals[1]));
    QVERIFY2(traced - plain <= qMax(3.0, 0.25 * plain), "the trace made the frames slower");
}

void TestTrace::replayRoundTrip_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("shown");  // the fault both traces must show (Shows())

    // The 13th byte answers 150 ms late, once the line is known to answer in 10.
    QTest::newRow("read, a late reply")
        << QStringList{QStringLiteral("read")}
        << QStringList{QStringLiteral("--reply-delay-ms"), QStringLiteral("10"), QStringLiteral("--delay-at"),
                       QStringLiteral("14=%1").arg(LateReplyMs)}
        << QStringLiteral("late");
    QTest::newRow("write, a repeated reply")
        << QStringList{QStringLiteral("write"), QStringLiteral("--set"), QStringLiteral("reset=60")}
        << QStringList{QStringLiteral("--reply-delay-ms"), QStringLiteral("10"), QStringLiteral("--repeat-reply"),
                       QStringLiteral("20")}
        << QStringLiteral("repeated");
    QTest::newRow("upload at fast pace, a lost reply")
        << QStringList{QStringLiteral("--fast"), QStringLiteral("upload"), QStringLiteral("%SOUND")}
        << QStringList{QStringLiteral("--reply-delay-ms"), QStringLiteral("2"), QStringLiteral("--drop"),
                       QStringLiteral("7")}
        << QStringLiteral("retries");
}

// Recorded against the simulator with its faults, then played back by
// kv8-sim --replay alone: the program ends the same way, sends the same
// frames and reports the same values, and both traces show the same faults.
void TestTrace::replayRoundTrip()
{
    QFETCH(QStringList, command);
    QFETCH(QStringList, faults);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("zvuk.wav"));
    QVERIFY(WriteSound(sound));
    command.replaceInStrings(QStringLiteral("%SOUND"), sound);

    struct Pass
    {
        CliRun run;
        QList<QByteArray> frames;
        TraceSummary summary;
    };
    auto pass = [&](const QStringList &simOptions, const QString &trace, Pass *out) {
        Kv8Sim sim(simOptions);
        const QString error = Started(sim);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        out->run = RunCli(QStringList{QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--json"),
                                      QStringLiteral("--trace"), trace}
                          + command,
                          QString(), 120000);
        QVERIFY(sim.stop());
        out->frames = sim.received();
        const std::optional<TraceFormat::Trace> parsed = ReadTrace(trace);
        QVERIFY(parsed);
        out->summary = TraceSummary::of(*parsed);
    };
    const QString recorded = dir.filePath(QStringLiteral("zaznam.trace"));
    Pass original;
    pass(QStringList{QStringLiteral("--config-init"), StartInit()} + faults, recorded, &original);
    if (QTest::currentTestFailed())
        return;
    Pass replayed;
    pass({QStringLiteral("--replay"), recorded}, dir.filePath(QStringLiteral("prehrani.trace")), &replayed);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(original.run.exitCode, 0);
    QVERIFY2(replayed.run.exitCode == original.run.exitCode,
             qPrintable(QStringLiteral("exit %1 replayed, %2 recorded\nrecorded %3\nreplayed %4\n%5")
                            .arg(replayed.run.exitCode)
                            .arg(original.run.exitCode)
                            .arg(QString::fromLatin1(Listed(original.frames)), QString::fromLatin1(Listed(replayed.frames)),
                                 QString::fromUtf8(replayed.run.err))));
    QJsonObject before = JsonOf(original.run.out);
    QJsonObject after = JsonOf(replayed.run.out);
    for (const char *key : {"port", "device"}) {
        before.remove(QLatin1String(key));
        after.remove(QLatin1String(key));
    }
    QVERIFY(!before.isEmpty());
    QCOMPARE(after, before);
    const TraceSummary &a = original.summary;
    const TraceSummary &b = replayed.summary;
    QVERIFY2(Shows(a, shown), qPrintable(shown));
    if (replayed.frames != original.frames) {
        // A machine busy enough makes the program judge a reply late in one
        // run and not in the other: a careful read-back is all that changes.
        qInfo("%lld frames recorded, %lld replayed: compared without read-backs\nrecorded %s\nreplayed %s",
              qlonglong(original.frames.size()), qlonglong(replayed.frames.size()),
              Listed(original.frames).constData(), Listed(replayed.frames).constData());
        QCOMPARE(WithoutReadBacks(replayed.frames), WithoutReadBacks(original.frames));
        return;
    }
    QCOMPARE(b.frames, a.frames);
    QVERIFY2(Shows(b, shown), qPrintable(shown));
    QCOMPARE(b.repeated, a.repeated);
    QCOMPARE(b.spoiled, a.spoiled);
    QCOMPARE(b.retries, a.retries);
}

// A short read with a version query before it, written by hand: seven
// replies taken after 3, 4, 6, 7, 8, 9 and 30 ms, one of them late, one
// repeated, one spoiled by noise, two frames sent again, and one reply whose
// bytes came in two pieces half a millisecond apart.
void TestTrace::traceInfoOfAKnownTrace()
{
    const QByteArray text = "# navelo-trace 1\n"
                            "# program navelo-cli 1.0.0\n"
                            "# port COM3\n"
                            "# device /dev/ttyUSB0\n"
                            "# pacing classic\n"
                            "# start 2026-03-02T14:05:11.000+01:00\n"
                            "0 open /dev/ttyUSB0\n"
                            "500 eng begin op=version pacing=classic\n"
                            "600 tx 40 47 30 30 30 30 2a op=version item=version addr=0 try=1\n"
                            "2600 rx 4b 56 1a 2a\n"
                            "70600 eng taken op=version item=version addr=0 try=1\n"
                            "70600 eng end op=version outcome=done\n"
                            "100000 eng begin op=read pacing=classic\n"
                            "101000 tx 40 52 10 30 30 30 2a op=read item=byte addr=16 try=1\n"
                            "104000 rx f9 2a\n"
                            "171000 eng taken op=read item=byte addr=16 try=1\n"
                            "171000 tx 40 52 11 30 30 30 2a op=read item=byte addr=17 try=1\n"
                            "178000 rx 5a\n"
                            "178500 rx 2a\n"
                            "241000 eng taken op=read item=byte addr=17 try=1\n"
                            "241000 tx 40 52 12 30 30 30 2a op=read item=byte addr=18 try=1\n"
                            "451000 eng ran-out op=read item=byte addr=18 try=1\n"
                            "451000 tx 40 52 12 30 30 30 2a op=read item=byte addr=18 try=2\n"
                            "457000 rx 0c 2a\n"
                            "521000 eng doubtful op=read item=byte addr=18 try=2\n"
                            "731000 tx 40 52 13 30 30 30 2a op=read item=byte addr=19 try=1\n"
                            "740000 rx 07 2a\n"
                            "801000 eng taken op=read item=byte addr=19 try=1\n"
                            "801000 tx 40 52 14 30 30 30 2a op=read item=byte addr=20 try=1\n"
                            "831000 rx 96 2a\n"
                            "871000 eng late op=read item=byte addr=20 try=1\n"
                            "871000 tx 40 52 15 30 30 30 2a op=read item=byte addr=21 try=1\n"
                            "875000 rx 2a 2a\n"
                            "941000 eng taken op=read item=byte addr=21 try=1\n"
                            "1000000 rx 2a 2a\n"
                            "1011000 eng stray op=read item=byte addr=22 try=0\n"
                            "1221000 tx 40 52 16 30 30 30 2a op=read item=byte addr=22 try=1\n"
                            "1225000 rx 55 55 55\n"
                            "1291000 eng spoiled op=read item=byte addr=22 try=1\n"
                            "1431000 eng ran-out op=read item=byte addr=22 try=1\n"
                            "1431000 tx 40 52 16 30 30 30 2a op=read item=byte addr=22 try=2\n"
                            "1439000 rx 59 2a\n"
                            "1501000 eng doubtful op=read item=byte addr=22 try=2\n"
                            "1600000 eng end op=read outcome=no_answer\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("modul.trace"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const CliRun plain = RunCli({QStringLiteral("trace-info"), path});
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(plain.err, QByteArray());
    // Bursts: every reply that came in one piece, the split one (two bytes in
    // 0.5 ms, faster than 9600 Bd), and the noise; the median quiet before
    // them is the fifth of 2.6, 44, 74, 91, 101.4, 125, 214, 225, 278.5, 283 ms.
    QCOMPARE(QString::fromUtf8(plain.out),
             QStringLiteral("záznam komunikace %1: navelo-cli 1.0.0, port COM3 (/dev/ttyUSB0), tempo klasické, "
                            "začátek 2026-03-02T14:05:11.000+01:00\n"
                            "rámců: 10 za 1,6 s\n"
                            "zpoždění odpovědí v ms (nejmenší / medián / 95 % / největší):\n"
                            "  verze (1×): 2,0 / 2,0 / 2,0 / 2,0\n"
                            "  čtení (7×): 3,0 / 7,0 / 30,0 / 30,0\n"
                            "pozdní odpovědi: 1, opakované odpovědi: 1, zkažené odpovědi: 1, opakované rámce: 2\n"
                            "shluky bajtů: 10 (nejvíce 4 bajtů najednou, medián mezery před shlukem 101,4 ms)\n")
                 .arg(QDir::toNativeSeparators(path)));

    const CliRun json = RunCli({QStringLiteral("--json"), QStringLiteral("trace-info"), path});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject o = JsonOf(json.out);
    QCOMPARE(o.value("command").toString(), QStringLiteral("trace-info"));
    QCOMPARE(o.value("exit_code").toInt(), 0);
    QCOMPARE(o.value("device").toString(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(o.value("pacing").toString(), QStringLiteral("classic"));
    QCOMPARE(o.value("frames").toInt(), 10);
    QCOMPARE(o.value("duration_ms").toDouble(), 1600.0);
    const QJsonObject read = o.value("delays_ms").toObject().value("read").toObject();
    QCOMPARE(read, QJsonObject({{"count", 7}, {"min", 3.0}, {"median", 7.0}, {"p95", 30.0}, {"max", 30.0}}));
    QCOMPARE(o.value("delays_ms").toObject().value("version").toObject().value("count").toInt(), 1);
    QCOMPARE(o.value("late").toInt(), 1);
    QCOMPARE(o.value("repeated").toInt(), 1);
    QCOMPARE(o.value("spoiled").toInt(), 1);
    QCOMPARE(o.value("retries").toInt(), 2);
    QCOMPARE(o.value("bursts").toObject(),
             QJsonObject({{"count", 10}, {"largest_bytes", 4}, {"median_gap_ms", 101.4}}));
}

void TestTrace::notATrace_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");      // where it stops being a trace

    QTest::newRow("an unknown event") << QByteArray("# navelo-trace 1\n12 tx 40 47\n13 sem nepatri\n") << 3;
    QTest::newRow("a field without a key") << QByteArray("# navelo-trace 1\n123 eng taken =1\n") << 2;
    QTest::newRow("a field without '='") << QByteArray("# navelo-trace 1\n123 eng taken op\n") << 2;
}

// A file that is no trace names the line where it stops being one.
void TestTrace::notATrace()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);

    QTemporaryDir dir;
    QFile other(dir.filePath(QStringLiteral("jine.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(text);
    other.close();
    const CliRun bad = RunCli({QStringLiteral("trace-info"), other.fileName()});
    QCOMPARE(bad.exitCode, 1);
    QCOMPARE(QString::fromUtf8(bad.err), QStringLiteral("Soubor %1 není záznam komunikace (řádek %2)\n")
                                             .arg(QDir::toNativeSeparators(other.fileName()))
                                             .arg(line));
}

// Said once on stderr; the read goes on and reports as without a trace.
void TestTrace::traceThatCannotBeWritten()
{
    Kv8Sim sim({QStringLiteral("--config-init"), StartInit()});
    const QString error = Started(sim);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    const CliRun run = RunCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--trace"), dir.path(),
                               QStringLiteral("read")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.startsWith("verze modulu: KV 1.10\n"));
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("Záznam komunikace %1 nelze zapsat: je to složka, ne soubor. "
                            "Přenos pokračuje bez záznamu.\n")
                 .arg(QDir::toNativeSeparators(dir.path())));
    QVERIFY(sim.stop());
    QCOMPARE(sim.received().size(), 17);
}

QTEST_GUILESS_MAIN(TestTrace)
#include "tst_trace.moc"
