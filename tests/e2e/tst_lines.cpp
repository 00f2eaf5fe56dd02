// The window and navelo-cli against kv8-sim on lines that answer late, up to
// the edge the protocol allows: every reply 0 to 190 ms after its frame, or
// anywhere from 10 to 150 ms, or 40 ms on a 9600 Bd wire behind an adapter's
// 16 ms latency timer; at tick pace and at fast pace. Nothing goes wrong on
// these lines, so every operation succeeds with the module's values and its
// own frames only: no repeat. A read-back is allowed after a pass and is
// reported: the engine judges replies by when the program sees them, and a
// busy machine can see a clean reply late, which rightly makes the values
// doubtful. The engine's own tests pin that a slow clean line needs none.
// Near the wait's edge a busy machine can hold a reply past it: an operation
// may then fail, when its trace shows so (HeldPastTheWait), and the module
// holds its old values or those written, never others.

#include "CliRunner.h"
#include "E2eSupport.h"
#include "MainWindow.h"
#include "Program.h"
#include "SpinEdit.h"
#include "StartImage.h"
#include "TraceFormat.h"
#include "TransferEngine.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace e2e;

namespace {

// The frames of a sequence of passes; after a configuration pass the
// sixteen reads of a careful read-back may follow, and again after a
// read-back that had doubts of its own. A write's pass is checked: its
// check follows it, unless a doubt sent the program to a read-back at once.
struct Pass
{
    QList<QByteArray> frames;
    bool mayReadBack = false;
    bool checked = false;
};

bool matchFrom(const QList<QByteArray> &actual, int at, const QList<Pass> &passes, int pass, int &readBacks)
{
    if (pass == passes.size())
        return at == actual.size();
    const QList<QByteArray> &frames = passes[pass].frames;
    if (actual.mid(at, frames.size()) != frames)
        return false;
    at += int(frames.size());
    const bool checkHere = passes[pass].checked && actual.mid(at, 16) == Checks();
    if (checkHere)
        at += 16;
    if ((checkHere || !passes[pass].checked) && matchFrom(actual, at, passes, pass + 1, readBacks))
        return true;
    const int before = readBacks;
    // A read-back right after the check starts where the check ended: its
    // first read is folded into the check's last.
    QList<QByteArray> readBack = checkHere ? Reads().mid(1) : Reads();
    while (passes[pass].mayReadBack && actual.mid(at, readBack.size()) == readBack) {
        ++readBacks;
        at += int(readBack.size());
        if (matchFrom(actual, at, passes, pass + 1, readBacks))
            return true;
        readBack = Reads();
    }
    readBacks = before;
    return false;
}

// True when `actual`, its repeats folded (a busy computer may see a reply
// late on these slow lines), is the passes' frames, with read-backs where
// allowed; each read-back is told in the test's output.
bool sentPasses(const QList<QByteArray> &actual, const QList<Pass> &passes)
{
    int readBacks = 0;
    if (!matchFrom(Folded(actual), 0, passes, 0, readBacks)) {
        for (const QByteArray &frame : actual)
            qInfo("sent %s", frame.toHex(' ').constData());
        return false;
    }
    if (readBacks > 0)
        qInfo("%d careful read-back(s): the program saw a reply late or split", readBacks);
    return true;
}

// Whether this machine, not the program, failed OPERATION ("read", "write")
// on a line that answers within the protocol's wait: its trace shows a try
// that ran out with no byte received since its frame went out, and every
// such try ran out no sooner than a whole try's time after its send on the
// program's own clock, so the reply was not in when the program had waited
// all it should. A busy machine can hold the simulator or the program that
// long near the edge (the 190 ms line has 20 ms to spare). A try that ran
// out sooner fails the test: the wait would be too short for these lines.
// tst_engine holds on its own clock that such a line needs no repeat.
bool HeldPastTheWait(const QString &tracePath, const QString &operation)
{
    QFile file(tracePath);
    int errorLine = 0;
    const std::optional<TraceFormat::Trace> trace =
        file.open(QIODevice::ReadOnly) ? TraceFormat::parse(file.readAll(), &errorLine) : std::nullopt;
    if (!trace)
        return false;
    constexpr qint64 WholeTryUs = qint64(TransferEngine::TryTimeMs - TransferEngine::TickJitterMs) * 1000;
    bool received = false;
    bool held = false;
    qint64 sentUs = 0;
    for (const TraceFormat::Event &event : trace->events) {
        if (event.kind == TraceFormat::Event::Kind::Sent) {
            received = false;
            sentUs = event.us;
        } else if (event.kind == TraceFormat::Event::Kind::Received) {
            received = true;
        } else if (event.kind == TraceFormat::Event::Kind::Engine && event.name == QLatin1String("ran-out")
                   && event.fields.value(QStringLiteral("op")) == operation && !received) {
            if (event.us - sentUs < WholeTryUs) {
                qInfo("a try ran out %lld us after its send, before a whole try's time", event.us - sentUs);
                return false;
            }
            held = true;
        }
    }
    return held;
}

// The lines, by the kv8-sim options that make them.
void addLines(const char *what)
{
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<bool>("fast");
    const QList<QPair<QString, QStringList>> lines{
        {QStringLiteral("0 ms"), {"--reply-delay-ms", "0"}},
        {QStringLiteral("40 ms"), {"--reply-delay-ms", "40"}},
        {QStringLiteral("40 ms on the wire behind a 16 ms latency timer"),
         {"--reply-delay-ms", "40", "--baud", "9600", "--usb-latency-ms", "16"}},
        {QStringLiteral("90 ms"), {"--reply-delay-ms", "90"}},
        {QStringLiteral("140 ms"), {"--reply-delay-ms", "140"}},
        {QStringLiteral("190 ms"), {"--reply-delay-ms", "190"}},
        {QStringLiteral("10 to 150 ms"), {"--reply-jitter-ms", "10-150", "--seed", "11"}},
    };
    for (int fast = 0; fast < 2; ++fast)
        for (const auto &line : lines)
            QTest::addRow("%s, %s, %s", what, fast ? "fast" : "ticks", qPrintable(line.first))
                << QStringList{"--config-init", StartInit()} + line.second << bool(fast);
}

} // namespace

class TestLines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void window_data();
    void window();
    void cli_data();
    void cli();
    void repliesAfterTheWait_data();
    void repliesAfterTheWait();
};

void TestLines::initTestCase()
{
    setUpApplication();
}

void TestLines::window_data()
{
    addLines("read and write");
}

// "Načíst data z modulu", then "Uložit data do modulu" with one time changed.
void TestLines::window()
{
    QFETCH(QStringList, line);
    QFETCH(bool, fast);

    Kv8Sim sim(line);
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("linka.trace"));
    SettingsDir settings("[Options]\n" + QByteArray(fast ? "FastTransfer=1\n" : "") + "TraceFile=" + trace.toUtf8() + "\n",
                         {{1, sim.ptyPath()}});
    ModalWatcher watcher;
    std::unique_ptr<MainWindow> program = StartProgram();
    MainWindow &form = *program;
    QCOMPARE(watcher.boxes.size(), 0);
    QVERIFY(program->port().isOpen());

    QElapsedTimer clock;
    clock.start();
    watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Nastdatazmodulu1")->trigger();
    QVERIFY(WaitFor([&] { return watcher.boxes.size() >= 1 && !QApplication::activeModalWidget(); }, 30000));
    const qint64 readMs = clock.restart();
    if (watcher.boxes[0].text.startsWith(QStringLiteral("Chyba čtení dat !"))) {
        QVERIFY2(HeldPastTheWait(trace, QStringLiteral("read")), "the read failed with the replies in time");
        qInfo("the read failed: this machine held a reply past the try's wait");
        QVERIFY(sim.stop());
        QCOMPARE(sim.configDump().toHex(' '), StartMemory().toHex(' '));
        return;
    }
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("Data načteny "));
    QCOMPARE(child<SpinEdit>(form, "SEpredzvaneni")->currentValue(), 12);
    QCOMPARE(child<SpinEdit>(form, "SEpoklesCas")->currentValue(), 7);
    QCOMPARE(child<SpinEdit>(form, "SEreset1")->currentValue(), 150);
    QVERIFY(child<QCheckBox>(form, "CBmechanika")->isChecked());
    QVERIFY(child<QCheckBox>(form, "CBpolovinaDIR")->isChecked());
    QVERIFY(sentPasses(sim.received(), {{Reads(), true}}));

    child<SpinEdit>(form, "SEpredzvaneni")->setValue(20);
    watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Uloitdatadomodulu1")->trigger();
    QVERIFY(WaitFor([&] { return watcher.boxes.size() >= 2 && !QApplication::activeModalWidget(); }, 30000));
    const qint64 writeMs = clock.elapsed();
    if (watcher.boxes[1].text.startsWith(QStringLiteral("Chyba zapisu dat !"))) {
        QVERIFY2(HeldPastTheWait(trace, QStringLiteral("write")), "the write failed with the replies in time");
        qInfo("the write failed: this machine held a reply past the try's wait");
        QVERIFY(sim.stop());
        const QByteArray held = sim.configDump();
        QVERIFY2(held == StartMemory() || held == StartMemory({{18, 20}}), held.toHex(' ').constData());
        return;
    }
    QCOMPARE(watcher.boxes[1].text, QStringLiteral("Data uloženy "));
    QVERIFY(WaitFor([&] { return sim.received().endsWith(Finish); }, 3000));
    qInfo("read %lld ms, write %lld ms (to their boxes), %lld frames", readMs, writeMs,
          qint64(sim.received().size()));
    QVERIFY(sentPasses(sim.received(), {{Reads(), true}, {Writes({{18, 20}}), true, true}, {{Finish}}}));
    QVERIFY(sim.stop());
    QCOMPARE(sim.configDump().toHex(' '), StartMemory({{18, 20}}).toHex(' '));
    QCOMPARE(watcher.unexpected, 0);
}

void TestLines::cli_data()
{
    addLines("navelo-cli read and write --verify");
}

void TestLines::cli()
{
    QFETCH(QStringList, line);
    QFETCH(bool, fast);

    Kv8Sim sim(line);
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    SettingsDir settings;
    const QStringList port{QStringLiteral("--port"), sim.ptyPath()};
    const QStringList pace = fast ? QStringList{QStringLiteral("--fast")} : QStringList();
    QTemporaryDir dir;
    const QString readTrace = dir.filePath(QStringLiteral("cteni.trace"));
    const QString writeTrace = dir.filePath(QStringLiteral("zapis.trace"));

    QElapsedTimer clock;
    clock.start();
    const CliRun read = RunCli(port + pace + QStringList{"--trace", readTrace, "read"}, QString(), 120000);
    const qint64 readMs = clock.restart();
    if (read.exitCode == 3) {
        QVERIFY2(HeldPastTheWait(readTrace, QStringLiteral("read")), read.err.constData());
        qInfo("the read failed: this machine held a reply past the try's wait");
        QVERIFY(sim.stop());
        QCOMPARE(sim.configDump().toHex(' '), StartMemory().toHex(' '));
        return;
    }
    QCOMPARE(read.exitCode, 0);
    QVERIFY(read.out.contains("(predzvaneni): 12 s\n"));
    QVERIFY(read.out.contains("(reset): 150 s\n"));
    QVERIFY(sentPasses(sim.received(), {{{Version}}, {Reads(), true}}));

    const CliRun write = RunCli(port + pace + QStringList{"--trace", writeTrace, "write", "--set", "predzvaneni=20", "--verify"},
                                QString(), 120000);
    qInfo("read %lld ms, write --verify %lld ms (whole runs), %lld frames", readMs, clock.elapsed(),
          qint64(sim.received().size()));
    if (write.exitCode == 3) {
        QVERIFY2(HeldPastTheWait(writeTrace, QStringLiteral("read")) || HeldPastTheWait(writeTrace, QStringLiteral("write")),
                 write.err.constData());
        qInfo("the write failed: this machine held a reply past the try's wait");
        QVERIFY(sim.stop());
        const QByteArray held = sim.configDump();
        QVERIFY2(held == StartMemory() || held == StartMemory({{18, 20}}), held.toHex(' ').constData());
        return;
    }
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(QString::fromUtf8(write.out),
             QStringLiteral("Konfigurace zapsána do modulu\nKontrola: modul drží zapsané hodnoty\n"));
    QVERIFY(sentPasses(sim.received(), {{{Version}}, {Reads(), true}, {Reads(), true}, {Writes({{18, 20}}), true, true},
                                        {{Finish}}, {Reads(), true}}));
    QVERIFY(sim.stop());
    QCOMPARE(sim.configDump().toHex(' '), StartMemory({{18, 20}}).toHex(' '));
}

void TestLines::repliesAfterTheWait_data()
{
    QTest::addColumn<bool>("fast");
    QTest::newRow("ticks") << false;
    QTest::newRow("fast") << true;
}

// Every reply comes 250 ms after its frame, after the try has run out: a
// warning, or the module's values; never others.
void TestLines::repliesAfterTheWait()
{
    QFETCH(bool, fast);

    Kv8Sim sim({"--baud", "9600", "--reply-delay-ms", "250", "--config-init", StartInit()});
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    SettingsDir settings(fast ? QByteArray("[Options]\nFastTransfer=1\n") : QByteArray(), {{1, sim.ptyPath()}});
    ModalWatcher watcher;
    std::unique_ptr<MainWindow> program = StartProgram();
    MainWindow &form = *program;

    watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Nastdatazmodulu1")->trigger();
    QVERIFY(WaitFor([&] { return watcher.boxes.size() >= 1 && !QApplication::activeModalWidget(); }, 120000));
    if (watcher.boxes[0].text.startsWith(QStringLiteral("Chyba čtení dat !")))
        return;
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("Data načteny "));
    const QByteArray memory = StartMemory();
    for (int a = 16; a <= 31; ++a)
        QCOMPARE(program->configuration()[a], quint8(memory[a]));
}

int main(int argc, char *argv[])
{
    PrepareEnvironment(180000);
    QApplication app(argc, argv);
    TestLines test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lines.moc"
