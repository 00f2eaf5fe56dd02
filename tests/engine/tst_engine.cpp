// The transfer engine at tick pace against a KV8 on a clocked line: frames,
// waits, repeats, quiet lines, the read-back, the line's own timing, and the
// sound upload. Times in the tables are milliseconds after a frame's send;
// a tick is 70 ms, and a frame sent at tick n leaves at n × 70 ms.

#include "EngineRig.h"

#include <QtTest>

#include <algorithm>

using namespace enginetest;

namespace {

// The module's configuration at the start of every test: both option bits
// clear, and frame bytes among the held ones.
void setModule(Kv8Line &line)
{
    line.config[16] = 0x00;
    line.config[17] = '@';
    line.config[25] = '*';
    line.config[26] = '$';
}

// What the module holds at an address it was not told otherwise.
int heldAt(int address)
{
    return (0xA0 + 7 * address) & 0xFF;
}

void setImage(ConfigImage &config)
{
    const int values[16] = {0xF9, 0x00, 7, 3, 50, '*', '@', '$', 0x80, 0xFF, 1, 2, 3, 4, 5, 0x59};
    for (int i = 0; i < 16; ++i)
        config[16 + i] = static_cast<std::uint8_t>(values[i]);
}

QStringList readBackOrder()
{
    QStringList pass;
    for (int a = 0x10; a <= 0x1F; ++a)
        pass << QStringLiteral("R%1").arg(a, 2, 16).toUpper();
    return pass;
}

const QList<int> ConfigPositions = {52, 55, 58, 61, 65, 68, 71, 74, 77, 81, 84, 87, 90, 94, 97, 100};

const QString ReadDone = QStringLiteral("information: Data načteny ");
const QString WriteDone = QStringLiteral("information: Data uloženy ");
const QString ReadFailed = QStringLiteral("warning: Chyba čtení dat !");
const QString WriteFailed = QStringLiteral("warning: Chyba zapisu dat !");

// A configuration read or write run to its end; the outcome of its success.
TransferOutcome runConfig(Rig &r, bool write)
{
    if (write)
        r.engine.startConfigWrite();
    else
        r.engine.startConfigRead();
    r.runUntilIdle();
    return write ? TransferOutcome::ConfigWritten : TransferOutcome::ConfigRead;
}

// A line whose replies alternate between two delays.
std::function<int(int)> alternating(int even, int odd)
{
    return [=](int send) { return send % 2 == 0 ? even : odd; };
}

// The operation's one box: its text, the tick it came at, the engine idle
// by then, and the bar left up only beside a failure.
void verifyOnlyBox(const Rig &r, const QString &box, int boxTick, bool success)
{
    QCOMPARE(r.view.boxes.size(), 1);
    const RecordingView::Box &b = r.view.boxes.first();
    QCOMPARE(b.kind + QStringLiteral(": ") + b.text, box);
    QCOMPARE(b.ms / TransferEngine::TickIntervalMs, boxTick);
    QVERIFY(b.idle);
    QCOMPARE(b.barVisible, !success);
    QCOMPARE(r.view.barVisible, false);
}

} // namespace

// A schedule of faults made for the pace it runs at: the send times of a
// clean run differ between the paces.
using FatesAt = std::function<Fates(bool fast, int replyMs)>;

Q_DECLARE_METATYPE(Fates)
Q_DECLARE_METATYPE(std::function<int(int)>)
Q_DECLARE_METATYPE(FatesAt)
Q_DECLARE_METATYPE(TransferEngine::Failure::Cause)

class TestTransferEngine : public QObject
{
    Q_OBJECT

private slots:
    void configTransfer_data();
    void configTransfer();
    void silentModule_data();
    void silentModule();
    void versionQuery_data();
    void versionQuery();
    void soundTestSendsAndAwaitsNothing();
    void busyRequestsDropped_data();
    void busyRequestsDropped();
    void writeWhileReadRuns();
    void operationStartedInsideBox_data();
    void operationStartedInsideBox();
    void earlyBytesAreNoReply_data();
    void earlyBytesAreNoReply();
    void readBackIsCareful_data();
    void readBackIsCareful();
    void lineLearnedAnewOnReopen();
    void lineThatSpeedsUpIsLearnedAnew_data();
    void lineThatSpeedsUpIsLearnedAnew();
    void writeThatDoesNotHoldFails();
    void failureCauses_data();
    void failureCauses();
    void lateTickDoesNotShortenTheWait();
    void busyProgramIsNotALateLine_data();
    void busyProgramIsNotALateLine();
    void slowLinesAreClean_data();
    void slowLinesAreClean();
    void faultsNeverGiveWrongValues_data();
    void faultsNeverGiveWrongValues();
    void wholeUpload_data();
    void wholeUpload();
    void uploadRetryBudget_data();
    void uploadRetryBudget();
    void cancel_data();
    void cancel();
};

void TestTransferEngine::configTransfer_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<Fates>("fates");
    QTest::addColumn<std::function<int(int)>>("delayOf");
    QTest::addColumn<int>("from");         // the send that sends begins with
    QTest::addColumn<QStringList>("sends");
    QTest::addColumn<int>("sendCount");    // X not counted
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("boxTick");
    QTest::addColumn<int>("itemsDone");

    const std::function<int(int)> line5 = [](int) { return 5; };
    const QByteArray flood(60, '\xA5');

    // A clean exchange needs two ticks, one that sends and one that finds
    // the reply; a reply found in the third wait tick four. The last one's
    // wait runs to its end before the box: its own reply may still come, if
    // the one taken was another's.
    QTest::newRow("read, every reply 5 ms after its frame")
        << false << Fates{} << line5 << 0 << QStringList{"1:R10", "3:R11", "5:R12"} << 16 << false << ReadDone << 34 << 16;
    QTest::newRow("read, every reply in the third wait tick: slow but clean")
        << false << Fates{} << std::function<int(int)>([](int) { return 190; })
        << 0 << QStringList{"1:R10", "5:R11", "9:R12"} << 16 << false << ReadDone << 64 << 16;
    QTest::newRow("read, replies between 40 and 190 ms: clean")
        << false << Fates{} << alternating(40, 190) << 0 << QStringList{"1:R10", "3:R11", "7:R12", "9:R13"} << 16
        << false << ReadDone << 48 << 16;
    // The reply that came after the wait sits in the buffer when the frame
    // goes out again, and goes with it. A repeat makes the next frame wait
    // for a quiet line, as long after the last try as the answer took after
    // the first; it needs no read-back.
    QTest::newRow("read, none looked for in a fourth wait tick")
        << false << Fates{{0, delayed(215)}} << line5 << 0 << QStringList{"1:R10", "5:R10", "11:R11", "13:R12"} << 17
        << false << ReadDone << 42 << 16;
    QTest::newRow("read, two time-outs per address, each address a fresh budget")
        << false << Fates{{0, lost()}, {1, lost()}, {3, lost()}, {4, lost()}} << line5
        << 0 << QStringList{"1:R10", "5:R10", "9:R10", "19:R11", "23:R11", "27:R11", "37:R12"} << 20 << false << ReadDone
        << 66 << 16;
    QTest::newRow("read, third time-out fails after 12 ticks")
        << false << Fates{{0, lost()}, {1, lost()}, {2, lost()}} << line5
        << 0 << QStringList{"1:R10", "5:R10", "9:R10"} << 3 << false << ReadFailed << 12 << 0;
    QTest::newRow("read, failure at the second address keeps the first byte")
        << false << Fates{{1, lost()}, {2, lost()}, {3, lost()}} << line5
        << 0 << QStringList{"1:R10", "3:R11", "7:R11", "11:R11"} << 4 << false << ReadFailed << 14 << 1;
    QTest::newRow("read, garbage three times")
        << false
        << Fates{{0, instead({{5, "garbage!"}})}, {1, instead({{75, bytes({0xFF, 0xFE, 0xFD})}})},
                 {2, instead({{5, "*"}, {75, "Y"}})}}
        << line5 << 0 << QStringList{"1:R10", "5:R10", "9:R10"} << 3 << false << ReadFailed << 12 << 0;
    // Bytes no frame asked for: a quiet line, then the sixteen bytes read
    // back one by one, each confirmed by three quiet ticks.
    QTest::newRow("read, a stray byte in front spoils the try, the repeat recovers")
        << false << Fates{{0, instead({{5, bytes({0x55, 0x00, '*'})}})}} << line5
        << 0 << QStringList{"1:R10", "5:R10", "11:R11"} << 33 << true << ReadDone << 109 << 16;
    // Once the line has shown how its replies come, one whose bytes come far
    // further apart may be stray bytes that look like one.
    QTest::newRow("read, a reply in pieces 70 ms apart")
        << false << Fates{{9, instead({{5, bytes({heldAt(0x19)})}, {75, "*"}})}} << line5
        << 9 << QStringList{"19:R19", "24:R1A", "26:R1B"} << 32 << true << ReadDone << 104 << 16;
    QTest::newRow("read, a value the module does not hold, in pieces far apart")
        << false << Fates{{9, instead({{5, bytes({0x33})}, {150, "*"}})}} << line5
        << 9 << QStringList{"19:R19", "25:R1A"} << 32 << true << ReadDone << 105 << 16;
    QTest::newRow("read, a reply split by the adapter across a tick is whole")
        << false << Fates{{0, instead({{65, bytes({0x00})}, {75, "*"}})}} << line5
        << 0 << QStringList{"1:R10", "4:R11", "6:R12"} << 16 << false << ReadDone << 35 << 16;
    QTest::newRow("read, a second reply after the taken one")
        << false << Fates{{0, repeated(70)}} << line5 << 0 << QStringList{"1:R10", "6:R11", "8:R12"} << 32 << true
        << ReadDone << 104 << 16;
    // Garbage seen, then purged with a flood, then the reply: still doubtful.
    QTest::newRow("read, garbage purged in the middle of a try")
        << false
        << Fates{{0, instead({{5, flood}, {75, flood + flood + flood}, {150, bytes({0x00, '*'})}})}} << line5
        << 0 << QStringList{"1:R10", "7:R11"} << 32 << true << ReadDone << 105 << 16;
    // On a line answering in 80 or 120 ms, R1E's reply comes once more 40 ms
    // after R1F went out, early enough to pass for R1F's, which comes behind
    // it before the last reply's window is over.
    {
        Fate copy;
        copy.repeatAfterMs = 170;
        QTest::newRow("read, the last reply taken in another's place shows before the end")
            << false << Fates{{14, copy}} << alternating(80, 120) << 0 << QStringList{"1:R10", "4:R11"} << 32 << true
            << ReadDone << 131 << 16;
    }

    // A write then checks its sixteen bytes, the last first, at its pace:
    // sixteen reads after the writes.
    QTest::newRow("write, every write acknowledged")
        << true << Fates{} << line5 << 0 << QStringList{"1:W10", "3:W11", "5:W12"} << 32 << false << WriteDone << 68 << 16;
    QTest::newRow("write, acknowledgement in the third wait tick counts")
        << true << Fates{{0, delayed(150)}} << line5 << 0 << QStringList{"1:W10", "5:W11", "7:W12"} << 32 << false
        << WriteDone << 70 << 16;
    QTest::newRow("write, late acknowledgement is not looked for")
        << true << Fates{{0, delayed(215)}} << line5 << 0 << QStringList{"1:W10", "5:W10", "11:W11"} << 33 << false
        << WriteDone << 76 << 16;
    QTest::newRow("write, two time-outs then success, next address a fresh budget")
        << true << Fates{{0, lost()}, {1, lost()}, {3, lost()}, {4, lost()}} << line5
        << 0 << QStringList{"1:W10", "5:W10", "9:W10", "19:W11", "23:W11", "27:W11", "37:W12"} << 36 << false << WriteDone
        << 100 << 16;
    QTest::newRow("write, stray byte in front spoils the try, read back")
        << true << Fates{{0, instead({{5, bytes({0x00, 'Y', '*'})}})}} << line5
        << 0 << QStringList{"1:W10", "5:W10", "11:W11"} << 33 << true << WriteDone << 109 << 16;
    QTest::newRow("write, acknowledgement in two pieces far apart")
        << true << Fates{{9, instead({{5, "Y"}, {75, "*"}})}} << line5 << 9 << QStringList{"19:W19", "24:W1A"} << 32
        << true << WriteDone << 104 << 16;
    // W14 never reaches the module and a stray acknowledgement stands in
    // for its own; a stray byte at W10 made the write doubtful, and the
    // read-back finds 0x14 unwritten, writes it again and reads it back.
    {
        Fate faked;
        faked.kind = Fate::Lost;
        faked.extra = {{5, "Y*"}};
        QTest::newRow("write, a byte the module did not take is written again by the read-back")
            << true << Fates{{0, instead({{5, bytes({0x00, 'Y', '*'})}})}, {5, faked}} << line5
            << 0 << QStringList{"1:W10", "5:W10", "11:W11"} << 35 << true << WriteDone << 117 << 16;
    }
    QTest::newRow("write, third time-out fails after 12 ticks")
        << true << Fates{{5, lost()}, {6, lost()}, {7, instead({{5, "*Y"}})}} << line5
        << 0 << QStringList{"1:W10", "3:W11", "5:W12", "7:W13", "9:W14", "11:W15", "15:W15", "19:W15"} << 8 << false
        << WriteFailed << 22 << 5;
}

void TestTransferEngine::configTransfer()
{
    QFETCH(bool, write);
    QFETCH(Fates, fates);
    QFETCH(std::function<int(int)>, delayOf);
    QFETCH(int, from);
    QFETCH(QStringList, sends);
    QFETCH(int, sendCount);
    QFETCH(bool, readBack);
    QFETCH(QString, box);
    QFETCH(int, boxTick);
    QFETCH(int, itemsDone);

    Rig r;
    setModule(r.line);
    r.line.fates = fates;
    r.line.delayOf = delayOf;
    const ConfigImage before;
    if (write) {
        setImage(r.config);
        r.engine.startConfigWrite();
    } else {
        r.engine.startConfigRead();
    }
    QCOMPARE(r.view.barVisible, true);
    QVERIFY(r.line.sent.isEmpty());
    r.runUntilIdle(20000);

    const bool success = box.startsWith(QLatin1String("information"));
    QCOMPARE(r.sentSummary().mid(from, sends.size()), sends);
    QCOMPARE(r.line.sent.size(), sendCount + (write && success ? 1 : 0));
    QCOMPARE(r.readBackFrom >= 0, readBack);
    if (write && success && !readBack) {
        // The check reads the sixteen bytes the write wrote, the last first.
        QStringList check = readBackOrder();
        std::reverse(check.begin(), check.end());
        QStringList reads;
        for (const QString &f : r.frameOrder())
            if (f.startsWith(QLatin1Char('R')))
                reads << f;
        QCOMPARE(reads, check);
    }
    if (readBack && success) {
        // The read-back reads the sixteen bytes in order (a byte written
        // again is read again); a read then checks what it may have been
        // given twice.
        QStringList pass;
        for (const Kv8Line::Sent &x : r.line.sent.mid(r.readBackFrom)) {
            const QString f = describe(x.frame);
            if (f.startsWith(QLatin1Char('R')) && (pass.isEmpty() || pass.last() != f))
                pass << f;
        }
        QCOMPARE(pass.mid(0, readBackOrder().size()), readBackOrder());
        if (write)
            QCOMPARE(pass.size(), readBackOrder().size());
    }
    QCOMPARE(r.line.errors, QStringList());
    QCOMPARE(r.trouble, QStringList());

    verifyOnlyBox(r, box, boxTick, success);
    if (QTest::currentTestFailed())
        return;
    // The bar stays full while a write's check reads its bytes.
    const int checked = write && success && !readBack ? 16 : 0;
    QCOMPARE(r.view.positions, QList<int>{0} + ConfigPositions.mid(0, itemsDone) + QList<int>(checked, 100));

    const int boxAt = static_cast<int>(r.events.indexOf(box));
    const int closedAt = static_cast<int>(r.events.indexOf(QStringLiteral("closed"), boxAt));
    const int hiddenAt = static_cast<int>(r.events.lastIndexOf(QStringLiteral("bar 0")));
    QVERIFY(success ? hiddenAt < boxAt : hiddenAt > closedAt);
    QCOMPARE(r.events.contains(QStringLiteral("configToControls")), success && !write);
    if (success && !write)
        QCOMPARE(r.events.indexOf(QStringLiteral("configToControls")), boxAt - 1);

    if (write) {
        // The finish frame only after a complete write, and only once its box is closed.
        const qsizetype finishAt = r.events.indexOf(QStringLiteral("closed"));
        QCOMPARE(r.line.sent.last().frame == QByteArray("@X0000*"), success);
        if (success) {
            QCOMPARE(QString(configDifferences(r.line, r.config)), QString());
            QVERIFY(finishAt >= 0);
        }
        for (int a = 16; a < 16 + itemsDone; ++a)
            QCOMPARE(r.line.config[std::size_t(a)], r.config[a]);
    } else if (success) {
        QCOMPARE(configDifferences(r.line, r.config), QString());
    } else {
        for (int a = 16; a < 16 + itemsDone; ++a)
            QCOMPARE(r.config[a], r.line.config[std::size_t(a)]);
        for (int a = 16 + itemsDone; a < 256; ++a)
            QCOMPARE(r.config[a], before[a]);
    }
}

void TestTransferEngine::silentModule_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QStringList>("sends");
    QTest::addColumn<QString>("warning");

    QTest::newRow("read") << 0 << QStringList{"1:R10", "5:R10", "9:R10"} << QStringLiteral("Chyba čtení dat !");
    QTest::newRow("write") << 1 << QStringList{"1:W10", "5:W10", "9:W10"} << QStringLiteral("Chyba zapisu dat !");
    QTest::newRow("upload") << 2 << QStringList{"1:E1000", "5:E1000", "9:E1000"} << QStringLiteral("Chyba mazani dat !");
    QTest::newRow("version query") << 3 << QStringList{"0:G"} << QString();
}

// No port open: frames go nowhere and nothing ever comes back.
void TestTransferEngine::silentModule()
{
    QFETCH(int, operation);
    QFETCH(QStringList, sends);
    QFETCH(QString, warning);

    Rig r;
    r.line.connected = false;
    switch (operation) {
    case 0: r.engine.startConfigRead(); break;
    case 1: r.engine.startConfigWrite(); break;
    case 2: r.engine.startSoundUpload(); break;
    default: r.engine.startVersionQuery(); break;
    }
    r.runUntilIdle(10000);

    QCOMPARE(r.sentSummary(), sends);
    QCOMPARE(r.trouble, QStringList());
    if (warning.isEmpty()) {
        QCOMPARE(r.ticks(), 3);
        QVERIFY(r.view.boxes.isEmpty());
        QCOMPARE(r.view.shownCaption, QStringLiteral("??"));
        return;
    }
    QCOMPARE(r.view.boxes.size(), 1);
    QCOMPARE(r.view.boxes[0].kind, QStringLiteral("warning"));
    QCOMPARE(r.view.boxes[0].text, warning);
    QCOMPARE(r.view.boxes[0].ms, 12 * TransferEngine::TickIntervalMs);
    QVERIFY(r.view.boxes[0].idle);
    QCOMPARE(r.view.boxes[0].barVisible, true);
    QCOMPARE(r.view.barVisible, false);
    QCOMPARE(r.view.positions, QList<int>{0});
    QCOMPARE(r.engine.status().item.retries, 3);
}

void TestTransferEngine::versionQuery_data()
{
    QTest::addColumn<int>("sentAtMs");
    QTest::addColumn<QByteArray>("stale");
    QTest::addColumn<QList<Arrival>>("arriving");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("endTick");

    // Sent at 0 ms, the query's three wait ticks end 210 ms after it.
    QTest::newRow("0x1A gives KV 1.10")
        << 0 << QByteArray() << QList<Arrival>{{5, bytes({'V', 0, 0x1A, '*'})}} << QStringLiteral("KV 1.10") << 1;
    QTest::newRow("0xF0 in the second wait tick")
        << 0 << QByteArray() << QList<Arrival>{{100, bytes({'V', 'K', 0xF0, '*'})}} << QStringLiteral("KV 15.0") << 2;
    QTest::newRow("a stray zero in front shows no version")
        << 0 << QByteArray() << QList<Arrival>{{5, bytes({0, 'V', 'K', 0x1A, '*'})}} << QStringLiteral("??") << 3;
    QTest::newRow("four bytes not ending in '*' are no reply")
        << 0 << QByteArray() << QList<Arrival>{{5, bytes({0, 0, 0xF0, 0})}} << QStringLiteral("??") << 3;
    QTest::newRow("reply in two pieces")
        << 0 << QByteArray() << QList<Arrival>{{65, "V"}, {75, bytes({0, 0x27, '*'})}} << QStringLiteral("KV 2.7") << 2;
    QTest::newRow("a reply in the third wait tick counts")
        << 0 << QByteArray() << QList<Arrival>{{145, bytes({'V', 0, 0x1A, '*'})}} << QStringLiteral("KV 1.10") << 3;
    QTest::newRow("a reply after the try's time is too late")
        << 0 << QByteArray() << QList<Arrival>{{215, bytes({'V', 0, 0x1A, '*'})}} << QStringLiteral("??") << 3;
    // Sent 10 ms before a tick: its third wait tick comes 150 ms after the
    // send, and the wait runs on to the fourth.
    QTest::newRow("sent just before a tick, a reply 200 ms later counts")
        << 60 << QByteArray() << QList<Arrival>{{200, bytes({'V', 0, 0x1A, '*'})}} << QStringLiteral("KV 1.10") << 4;
    QTest::newRow("no reply") << 0 << QByteArray() << QList<Arrival>{} << QStringLiteral("??") << 3;
    QTest::newRow("three bytes are no reply")
        << 0 << QByteArray() << QList<Arrival>{{5, bytes({'V', 0, 0x1A})}} << QStringLiteral("??") << 3;
    QTest::newRow("bytes left from before are dropped at the send")
        << 0 << bytes({'V', 0, 0x55, '*'}) << QList<Arrival>{} << QStringLiteral("??") << 3;
}

// The version query waits as long as every other frame, and is never sent again.
void TestTransferEngine::versionQuery()
{
    QFETCH(int, sentAtMs);
    QFETCH(QByteArray, stale);
    QFETCH(QList<Arrival>, arriving);
    QFETCH(QString, caption);
    QFETCH(int, endTick);

    Rig r;
    r.line.now = sentAtMs;
    r.line.fates[0] = instead(arriving);
    r.line.rxBuffer() = stale;
    r.view.shownCaption = QStringLiteral("KV 9.9");

    r.engine.startVersionQuery();
    QCOMPARE(r.line.sent.size(), 1);
    QCOMPARE(r.line.sent[0].frame, QByteArray("@G0000*"));
    QCOMPARE(r.view.shownCaption, QStringLiteral("??"));
    QCOMPARE(r.engine.status().operation.kind, TransferEngine::Operation::VersionQuery);
    QCOMPARE(r.engine.status().item.phase, TransferEngine::Phase::Wait);

    while (!r.engine.isIdle() && r.ticks() < 10)
        r.tick();
    QCOMPARE(r.ticks(), endTick);
    r.tick();
    r.tick();
    QCOMPARE(r.view.shownCaption, caption);
    QCOMPARE(r.line.sent.size(), 1);
    QVERIFY(r.view.boxes.isEmpty());
    QVERIFY(r.view.positions.isEmpty());
}

void TestTransferEngine::soundTestSendsAndAwaitsNothing()
{
    Rig r;
    r.line.fates[0] = instead({{5, "OK"}});
    r.line.rxBuffer() = "stale";
    r.engine.testSound();
    QCOMPARE(r.sentSummary(), QStringList{"0:T"});
    QCOMPARE(r.line.sent[0].frame, QByteArray("@T0000*"));
    QCOMPARE(r.line.rxBuffer(), QByteArray());
    QVERIFY(r.engine.isIdle());

    for (int i = 0; i < 5; ++i)
        r.tick();
    QCOMPARE(r.line.rxBuffer(), QByteArray("OK"));
    QCOMPARE(r.line.sent.size(), 1);

    r.engine.startVersionQuery();
    QCOMPARE(r.line.rxBuffer(), QByteArray());
}

void TestTransferEngine::busyRequestsDropped_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("ticksFirst");
    QTest::addColumn<QString>("box");

    QTest::newRow("version query waiting") << 3 << 0 << QString();
    QTest::newRow("read, between send and reply") << 0 << 3 << QStringLiteral("Data načteny ");
    QTest::newRow("write, before its first send") << 1 << 0 << QStringLiteral("Data uloženy ");
    QTest::newRow("upload, a block waiting") << 2 << 3 << QStringLiteral("Zvuková data uložena ");
}

void TestTransferEngine::busyRequestsDropped()
{
    QFETCH(int, operation);
    QFETCH(int, ticksFirst);
    QFETCH(QString, box);

    Rig r;
    switch (operation) {
    case 0: r.engine.startConfigRead(); break;
    case 1: r.engine.startConfigWrite(); break;
    case 2: r.engine.startSoundUpload(); break;
    default: r.engine.startVersionQuery(); break;
    }
    for (int i = 0; i < ticksFirst; ++i)
        r.tick();
    QVERIFY(!r.engine.isIdle());

    const ConfigImage image = r.config;
    const auto sent = r.line.sent.size();
    const QStringList events = r.events;
    const TransferEngine::Status before = r.engine.status();
    r.engine.startVersionQuery();
    r.engine.testSound();
    r.engine.startConfigRead();
    r.engine.startConfigWrite();
    r.engine.startSoundUpload();
    const TransferEngine::Status &after = r.engine.status();
    QCOMPARE(r.line.sent.size(), sent);
    QCOMPARE(r.events, events);
    QVERIFY(r.config.bytes == image.bytes);
    QCOMPARE(after.operation.kind, before.operation.kind);
    QCOMPARE(after.item.kind, before.item.kind);
    QCOMPARE(after.item.phase, before.item.phase);
    QCOMPARE(after.item.address, before.item.address);
    QCOMPARE(after.item.waitTicks, before.item.waitTicks);

    r.runUntilIdle();
    QCOMPARE(r.line.errors, QStringList());
    if (box.isEmpty()) {
        QCOMPARE(r.view.shownCaption, QStringLiteral("KV 1.10"));
    } else {
        QCOMPARE(r.view.boxes.size(), 1);
        QCOMPARE(r.view.boxes[0].text, box);
    }
}

// "Uložit data do modulu" during a read: the window copies its controls into
// the image at once and the write itself is dropped. The read goes on, and
// what it reports as read is what the image holds at its end: the module's
// bytes, not the controls copied in meanwhile.
void TestTransferEngine::writeWhileReadRuns()
{
    Rig r;
    r.engine.startConfigRead();
    for (int i = 0; i < 4; ++i)
        r.tick();
    QCOMPARE(r.engine.status().item.address, 18);

    r.config[16] = 0xF9;
    r.config[20] = 77;
    r.engine.startConfigWrite();
    QCOMPARE(r.engine.status().operation.kind, TransferEngine::Operation::ConfigRead);
    QCOMPARE(r.engine.status().item.phase, TransferEngine::Phase::Send);

    r.runUntilIdle();
    for (const auto &s : r.line.sent)
        QVERIFY(describe(s.frame).startsWith(QLatin1Char('R')));
    QCOMPARE(r.line.sent.size(), 16);
    QCOMPARE(configDifferences(r.line, r.config), QString());
    QCOMPARE(r.view.boxes.size(), 1);
    QCOMPARE(r.view.boxes[0].text, QStringLiteral("Data načteny "));
}

void TestTransferEngine::operationStartedInsideBox_data()
{
    QTest::addColumn<bool>("writeFails");

    QTest::newRow("read started inside the box of a completed write") << false;
    QTest::newRow("read started inside the warning of a failed write") << true;
}

// Cannot happen through the modal window, but the outer step must not depend
// on what nested ticks did: the read started inside the box goes on, and only
// the fixed action after the box follows (finish frame, or the bar hidden).
void TestTransferEngine::operationStartedInsideBox()
{
    QFETCH(bool, writeFails);

    Rig r;
    if (writeFails)
        r.line.fates = {{0, lost()}, {1, lost()}, {2, lost()}};
    bool first = true;
    qsizetype readFrom = -1;
    auto readWaitingForSecondByte = [&] {
        const TransferEngine::Status &s = r.engine.status();
        return s.operation.kind == TransferEngine::Operation::ConfigRead && s.item.phase == TransferEngine::Phase::Wait
            && s.item.waitTicks == 0 && s.item.address == 17;
    };
    r.view.whileBoxOpen = [&] {
        if (!first) {
            r.nestedTicks(3);
            return;
        }
        first = false;
        readFrom = r.line.sent.size();
        r.engine.startConfigRead();
        for (int i = 0; i < 3; ++i)
            r.tick();
        QVERIFY(readWaitingForSecondByte());
    };
    r.engine.startConfigWrite();
    while (r.view.boxes.isEmpty() && r.ticks() < 100)
        r.tick();

    QCOMPARE(r.view.boxes.size(), 1);
    QVERIFY(readWaitingForSecondByte());
    QCOMPARE(r.engine.status().item.retries, 0);
    // The failed write hides the bar after its box, as always, even though
    // the read started meanwhile had shown it.
    QCOMPARE(r.view.barVisible, !writeFails);
    QCOMPARE(r.line.sent.last().frame, writeFails ? QByteArray("@R\x11" "000*") : QByteArray("@X0000*"));

    r.runUntilIdle();
    QCOMPARE(r.line.errors, QStringList());
    QCOMPARE(r.view.boxes.size(), 2);
    QCOMPARE(r.view.boxes[1].text, QStringLiteral("Data načteny "));
    // The read's own pass reads the sixteen bytes in order; a check of the
    // values that repeat may follow it.
    QStringList reads;
    for (const Kv8Line::Sent &x : r.line.sent.mid(readFrom))
        if (x.frame.startsWith("@R"))
            reads << describe(x.frame);
    QCOMPARE(reads.mid(0, 16), readBackOrder());
    QCOMPARE(configDifferences(r.line, r.config), QString());
}

void TestTransferEngine::earlyBytesAreNoReply_data()
{
    QTest::addColumn<bool>("fast");
    QTest::addColumn<std::function<int(int)>>("delayOf");
    QTest::addColumn<Fates>("fates");
    QTest::addColumn<int>("address");

    // R15's reply is in the buffer before R15 leaves: it answers R14.
    {
        Fate waiting;
        waiting.before = bytes({0x11, '*'});
        waiting.replyMs = 100;
        QTest::newRow("bytes waiting when the frame goes out")
            << false << std::function<int(int)>([](int) { return 5; }) << Fates{{5, waiting}} << 0x15;
    }
    // On a line that answers in 100 ms, R12's reply comes again 30 ms after
    // R13 went out.
    QTest::newRow("a copy sooner than this line answers")
        << false << std::function<int(int)>([](int) { return 100; }) << Fates{{12, repeated(140)}} << 0x1D;
    // Fast pace on a line with its wire time, 11 ms: R13's reply again 3 ms
    // after R1D went out.
    QTest::newRow("fast, a copy 3 ms after a later frame")
        << true << std::function<int(int)>([](int) { return 11; }) << Fates{{3, repeated(102)}} << 0x1D;
}

// A reply sooner after its frame than the line can answer is not taken: the
// value that arrives in its own time is, and the read is read back.
void TestTransferEngine::earlyBytesAreNoReply()
{
    QFETCH(bool, fast);
    QFETCH(std::function<int(int)>, delayOf);
    QFETCH(Fates, fates);
    QFETCH(int, address);

    Rig r;
    r.engine.setFastMode(fast);
    r.line.delayOf = delayOf;
    r.line.fates = fates;
    std::optional<std::uint8_t> firstPass;
    r.beforeTick = [&] {
        if (!firstPass && r.engine.status().operation.pass == TransferEngine::Pass::ReadBack)
            firstPass = r.config[address];
    };
    r.engine.startConfigRead();
    r.runUntilIdle();

    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigRead});
    QVERIFY(r.readBackFrom >= 0);
    QVERIFY(firstPass.has_value());
    QCOMPARE(int(*firstPass), int(r.line.config[std::size_t(address)]));
    QCOMPARE(configDifferences(r.line, r.config), QString());
}

void TestTransferEngine::readBackIsCareful_data()
{
    QTest::addColumn<bool>("fast");
    QTest::addColumn<Fates>("fates");
    QTest::addColumn<TransferOutcome>("outcome");
    QTest::addColumn<int>("readsOf10");   // R10 frames in the read-back

    // Frame 0 spoils the first pass (a stray byte), so that the read-back
    // begins with frame 17: R10 again.
    const Fate stray = instead({{5, bytes({0x55, 0x00, '*'})}});
    QTest::newRow("clean: one read of each byte")
        << false << Fates{{0, stray}} << TransferOutcome::ConfigRead << 1;
    // Another value in the quiet after the value taken: the first may be
    // another frame's, and the byte is read again.
    QTest::newRow("another value while the value is being confirmed")
        << false << Fates{{0, stray}, {17, instead({{5, bytes({0x33, '*'})}, {80, bytes({0x00, '*'})}})}}
        << TransferOutcome::ConfigRead << 2;
    const Fate twoValues = instead({{5, bytes({0x33, '*'})}, {80, bytes({0x00, '*'})}});
    QTest::newRow("another value while confirming, three times: the third try is the last")
        << false << Fates{{0, stray}, {17, twoValues}, {18, twoValues}, {19, twoValues}}
        << TransferOutcome::ConfigReadFailed << 3;
    // Spoiled three times: three tries, then the read fails.
    const Fate garbage = instead({{5, "xx*"}});
    QTest::newRow("spoiled three times: the third try is the last")
        << false << Fates{{0, stray}, {17, garbage}, {18, garbage}, {19, garbage}}
        << TransferOutcome::ConfigReadFailed << 3;
    // Far later than this line has ever answered: not taken, read again.
    QTest::newRow("a reply far later than the line answers is read again")
        << false << Fates{{0, stray}, {17, delayed(180)}} << TransferOutcome::ConfigRead << 2;
    QTest::newRow("fast: the read-back goes at tick pace")
        << true << Fates{{0, stray}} << TransferOutcome::ConfigRead << 1;
}

void TestTransferEngine::readBackIsCareful()
{
    QFETCH(bool, fast);
    QFETCH(Fates, fates);
    QFETCH(TransferOutcome, outcome);
    QFETCH(int, readsOf10);

    Rig r;
    setModule(r.line);
    r.engine.setFastMode(fast);
    r.line.fates = fates;
    r.engine.startConfigRead();
    r.runUntilIdle();

    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{outcome});
    QCOMPARE(r.line.errors, QStringList());
    QCOMPARE(r.trouble, QStringList());
    QVERIFY(r.readBackFrom >= 0);
    const QList<Kv8Line::Sent> readBack = r.line.sent.mid(r.readBackFrom);
    int reads = 0;
    int lastTick = -1;
    for (const Kv8Line::Sent &s : readBack) {
        reads += s.frame == QByteArray("@R\x10" "000*") ? 1 : 0;
        // At a tick, after the reply's tick and a quiet line.
        QCOMPARE(s.ms % TransferEngine::TickIntervalMs, 0);
        if (lastTick >= 0)
            QVERIFY(s.ms / TransferEngine::TickIntervalMs >= lastTick + 1 + TransferEngine::QuietTicks);
        lastTick = s.ms / TransferEngine::TickIntervalMs;
    }
    QCOMPARE(reads, readsOf10);
    if (outcome == TransferOutcome::ConfigRead) {
        QCOMPARE(readBack.size(), 15 + readsOf10);
        QCOMPARE(configDifferences(r.line, r.config), QString());
    }
}

// What the engine learned of one line does not judge the next: on the new
// line a slower reply is no more late than any other.
void TestTransferEngine::lineLearnedAnewOnReopen()
{
    Rig r;
    r.engine.startConfigRead();
    r.runUntilIdle();
    QCOMPARE(r.engine.replyTiming().samples(ReplyTiming::Kind::Command), 16);
    QVERIFY(r.engine.replyTiming().isLate(ReplyTiming::Kind::Command, 150));

    r.line.openCount = 2;
    r.line.replyMs = 150;
    r.engine.startConfigRead();
    r.runUntilIdle();
    QCOMPARE(r.view.outcomes,
             (QList<TransferOutcome>{TransferOutcome::ConfigRead, TransferOutcome::ConfigRead}));
    QCOMPARE(r.readBackFrom, -1);
    QCOMPARE(r.line.sent.size(), 32);
}

void TestTransferEngine::lineThatSpeedsUpIsLearnedAnew_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("fast");

    for (int write = 0; write < 2; ++write)
        for (int fast = 0; fast < 2; ++fast)
            QTest::addRow("%s, %s", write ? "write" : "read", fast ? "fast" : "ticks") << bool(write) << bool(fast);
}

// A line that answers in 120 ms for its first ten frames and in 8 ms after
// them (a link that speeds up, or first exchanges slowed by a busy
// computer): its quick replies are early by what was learned, yet they are
// this line's answers. The transfer goes through with the right values.
void TestTransferEngine::lineThatSpeedsUpIsLearnedAnew()
{
    QFETCH(bool, write);
    QFETCH(bool, fast);

    Rig r;
    setModule(r.line);
    setImage(r.config);
    r.engine.setFastMode(fast);
    r.line.delayOf = [](int send) { return send < 10 ? 120 : 8; };
    const TransferOutcome success = runConfig(r, write);
    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{success});
    QCOMPARE(r.line.errors, QStringList());
    QCOMPARE(configDifferences(r.line, r.config), QString());
}

// A byte the module will not hold: the read-back writes it again twice, then
// the write ends with its own failure, not as an unanswered module.
void TestTransferEngine::writeThatDoesNotHoldFails()
{
    Rig r;
    setModule(r.line);
    setImage(r.config);
    r.line.storedInstead[0x14] = 0x00;
    r.line.fates = {{0, instead({{5, bytes({0x55, 'Y', '*'})}})}};
    r.engine.startConfigWrite();
    r.runUntilIdle();

    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigWriteMismatch});
    QCOMPARE(r.view.boxes.size(), 1);
    QCOMPARE(r.view.boxes[0].text, QStringLiteral("Chyba zapisu dat !"));
    QVERIFY(r.view.boxes[0].idle);
    QCOMPARE(r.view.barVisible, false);
    QStringList readBack;
    for (const Kv8Line::Sent &x : r.line.sent.mid(r.readBackFrom))
        readBack << describe(x.frame);
    QCOMPARE(readBack, (QStringList{"R10", "R11", "R12", "R13", "R14", "W14", "R14", "W14", "R14"}));
    QVERIFY(!r.line.sent.last().frame.startsWith("@X"));
    QCOMPARE(r.engine.lastFailure().cause, TransferEngine::Failure::Cause::ValueNotHeld);
    QCOMPARE(r.engine.lastFailure().address, 0x14);
}

void TestTransferEngine::failureCauses_data()
{
    using C = TransferEngine::Failure::Cause;
    QTest::addColumn<int>("operation");   // 0 read, 1 write, 2 upload
    QTest::addColumn<Fates>("fates");
    QTest::addColumn<TransferOutcome>("outcome");
    QTest::addColumn<C>("cause");
    QTest::addColumn<int>("address");

    const Fate garbage = instead({{5, "xx*"}});
    QTest::newRow("read, never answered") << 0 << Fates{{0, lost()}, {1, lost()}, {2, lost()}}
                                         << TransferOutcome::ConfigReadFailed << C::NoReply << 0x10;
    QTest::newRow("read, garbage every time") << 0 << Fates{{0, garbage}, {1, garbage}, {2, garbage}}
                                             << TransferOutcome::ConfigReadFailed << C::RepliesSpoiled << 0x10;
    QTest::newRow("read, garbage once, then nothing") << 0 << Fates{{1, garbage}, {2, lost()}, {3, lost()}}
                                                     << TransferOutcome::ConfigReadFailed << C::RepliesSpoiled << 0x11;
    QTest::newRow("upload, the second erase never answered")
        << 2 << Fates{{3, lost()}, {4, lost()}, {5, lost()}} << TransferOutcome::SoundEraseFailed << C::NoReply << 0x1040;
    // A stray byte makes the read doubtful; R14 holds R13's value, so the
    // read-back reads it carefully once more, and gets another value.
    QTest::newRow("read, two careful reads of a byte disagree")
        << 0 << Fates{{0, instead({{5, bytes({0x55, 0x00, '*'})}})}, {33, instead({{5, bytes({0x77, '*'})}})}}
        << TransferOutcome::ConfigReadFailed << C::RepliesDisagree << 0x14;
}

// Why an operation failed, beside its outcome: a module that never answered
// is not one whose answers were spoiled.
void TestTransferEngine::failureCauses()
{
    QFETCH(int, operation);
    QFETCH(Fates, fates);
    QFETCH(TransferOutcome, outcome);
    QFETCH(TransferEngine::Failure::Cause, cause);
    QFETCH(int, address);

    Rig r;
    setModule(r.line);
    r.line.config[0x14] = r.line.config[0x13];
    r.line.fates = fates;
    switch (operation) {
    case 0: r.engine.startConfigRead(); break;
    case 1: r.engine.startConfigWrite(); break;
    default: r.engine.startSoundUpload(); break;
    }
    r.runUntilIdle();

    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{outcome});
    QCOMPARE(r.engine.lastFailure().cause, cause);
    QCOMPARE(r.engine.lastFailure().address, address);
    QCOMPARE(r.trouble, QStringList());
    // The next operation starts without a cause.
    r.line.fates.clear();
    r.engine.startVersionQuery();
    QCOMPARE(r.engine.lastFailure().cause, TransferEngine::Failure::Cause::None);
}

// A tick that ran late sent the frame late; the ticks after it keep their
// schedule. The wait still lasts the try's time after the send: a reply 190
// ms after it is taken, not sent for again.
void TestTransferEngine::lateTickDoesNotShortenTheWait()
{
    Rig r;
    setModule(r.line);
    r.line.replyMs = 190;
    r.runner.lateness = [](int tick) { return tick % 4 == 1 ? 50 : 0; };
    r.engine.startConfigRead();
    r.runUntilIdle();

    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigRead});
    QCOMPARE(r.line.sent.size(), 16);
    QCOMPARE(r.readBackFrom, -1);
    QCOMPARE(configDifferences(r.line, r.config), QString());
}

void TestTransferEngine::busyProgramIsNotALateLine_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("everyNth");   // the program is held up 80 ms at every nth tick

    QTest::newRow("read, held every fifth tick") << false << 5;
    QTest::newRow("write, held every fifth tick") << true << 5;
    QTest::newRow("read, held every third tick") << false << 3;
    QTest::newRow("write, held every third tick") << true << 3;
}

// A line that answers in 100 ms, and a program held up 80 ms now and then: a
// reply that came while it was held is seen up to 80 ms late, later than
// this line answers. The lateness is the program's, not the line's: no
// doubt, no read-back, and nothing learned from such a reply.
void TestTransferEngine::busyProgramIsNotALateLine()
{
    QFETCH(bool, write);
    QFETCH(int, everyNth);

    Rig r;
    setModule(r.line);
    setImage(r.config);
    r.line.replyMs = 100;
    r.runner.lateness = [everyNth](int tick) { return tick % everyNth == everyNth - 1 ? 80 : 0; };
    const TransferOutcome success = runConfig(r, write);
    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{success});
    QCOMPARE(r.readBackFrom, -1);
    QCOMPARE(r.line.sent.size(), TransferEngine::plannedItems(write ? TransferEngine::Operation::ConfigWrite
                                                                      : TransferEngine::Operation::ConfigRead)
                                     + (write ? 1 : 0));
    QCOMPARE(configDifferences(r.line, r.config), QString());
    // What the engine learned, if anything, is the line's own delay.
    if (r.engine.replyTiming().samples(ReplyTiming::Kind::Command) >= ReplyTiming::MinSamples) {
        QVERIFY(!r.engine.replyTiming().isLate(ReplyTiming::Kind::Command, 100));
        QVERIFY(r.engine.replyTiming().isLate(ReplyTiming::Kind::Command, 180));
    }
}

void TestTransferEngine::slowLinesAreClean_data()
{
    QTest::addColumn<std::function<int(int)>>("delayOf");
    QTest::addColumn<int>("operation");   // 0 read, 1 write, 2 upload
    QTest::addColumn<bool>("fast");

    const QList<int> delays{1, 40, 90, 140, 190};
    const QStringList operations{QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("upload")};
    for (int fast = 0; fast < 2; ++fast) {
        const QString pace = fast ? QStringLiteral("fast") : QStringLiteral("ticks");
        for (int op = 0; op < 3; ++op) {
            for (int d : delays)
                QTest::addRow("%s, %s, %d ms", qPrintable(operations[op]), qPrintable(pace), d)
                    << std::function<int(int)>([d](int) { return d; }) << op << bool(fast);
            // Every reply somewhere between 10 and 150 ms, the same each run.
            QTest::addRow("%s, %s, 10 to 150 ms", qPrintable(operations[op]), qPrintable(pace))
                << std::function<int(int)>([](int send) {
                       quint32 x = quint32(send) * 2654435761u + 12345u;
                       x ^= x >> 13;
                       return 10 + int(x % 141);
                   })
                << op << bool(fast);
        }
    }
}

// However late a line answers within the wait, a line without faults is read,
// written and uploaded with its own frames only, no repeat and no read-back,
// at tick pace within four ticks an item.
void TestTransferEngine::slowLinesAreClean()
{
    QFETCH(std::function<int(int)>, delayOf);
    QFETCH(int, operation);
    QFETCH(bool, fast);

    Rig r;
    setModule(r.line);
    setImage(r.config);
    fillPseudoRandom(r.sound, 5);
    r.line.delayOf = delayOf;
    r.engine.setFastMode(fast);
    switch (operation) {
    case 0: r.engine.startConfigRead(); break;
    case 1: r.engine.startConfigWrite(); break;
    default: r.engine.startSoundUpload(); break;
    }
    r.runUntilIdle(3000000);

    QCOMPARE(r.view.outcomes.size(), 1);
    QVERIFY(!isFailure(r.view.outcomes.first()));
    QCOMPARE(r.line.errors, QStringList());
    QCOMPARE(r.readBackFrom, -1);
    using Op = TransferEngine::Operation;
    const Op kind = operation == 0 ? Op::ConfigRead : operation == 1 ? Op::ConfigWrite : Op::SoundUpload;
    const int items = TransferEngine::plannedItems(kind);
    QCOMPARE(r.line.sent.size(), items + (kind == Op::ConfigWrite ? 1 : 0));
    if (operation < 2)
        QCOMPARE(configDifferences(r.line, r.config), QString());
    else
        QCOMPARE(r.line.blocks, 881);
    // Each configuration pass closes with two ticks at most after its last reply.
    const int passes = kind == Op::ConfigWrite ? 2 : 1;
    if (!fast)
        QVERIFY(r.view.boxes.first().ms <= (4 * items + 2 * passes) * TransferEngine::TickIntervalMs);
}

void TestTransferEngine::faultsNeverGiveWrongValues_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("replyMs");
    QTest::addColumn<FatesAt>("fatesAt");
    QTest::addColumn<bool>("succeeds");   // else: success with the right values, or a warning
    QTest::addColumn<bool>("lateTicks");  // ticks up to 45 ms behind their schedule

    // When frame n leaves in a clean run.
    const auto sentAt = [](bool fast, int replyMs, int n) { return fast ? n * replyMs : 70 + 140 * n; };
    // The reply to frame `of` once more, `ms` after frame `after` went out.
    const auto copyOf = [=](int of, int after, int ms) {
        return FatesAt([=](bool fast, int replyMs) {
            return Fates{{of, repeated(sentAt(fast, replyMs, after) + ms - sentAt(fast, replyMs, of) - replyMs)}};
        });
    };
    const auto withLoss = [](const FatesAt &fates, int lostFrame) {
        return FatesAt([=](bool fast, int replyMs) {
            Fates f = fates(fast, replyMs);
            f[lostFrame] = lost();
            return f;
        });
    };
    const auto fixed = [](const Fates &f) { return FatesAt([=](bool, int) { return f; }); };

    for (int fast = 0; fast < 2; ++fast) {
        const char *pace = fast ? "fast" : "ticks";
        // Every reply comes after its try has run out; the repeat's wait
        // holds the first try's reply, and the next item waits for the
        // repeat's own.
        QTest::addRow("%s: read, every reply 300 ms late", pace) << false << 300 << fixed({}) << false << false;
        QTest::addRow("%s: read, every reply 259 ms late", pace) << false << 259 << fixed({}) << false << false;
        QTest::addRow("%s: write, every acknowledgement 300 ms late", pace) << true << 300 << fixed({}) << false << false;
        // The acknowledgement of W17 comes again while W18 never reached
        // the module: too late for this line to be W18's, so the write is
        // read back and W18 written again.
        QTest::addRow("%s: write, an acknowledgement repeated 65 ms into a lost frame's wait", pace)
            << true << 5 << withLoss(copyOf(7, 8, 65), 8) << true << false;
        QTest::addRow("%s: write, an acknowledgement repeated 200 ms into a lost frame's wait", pace)
            << true << 5 << withLoss(copyOf(7, 8, 200), 8) << true << false;
        QTest::addRow("%s: read, a reply repeated 200 ms later", pace)
            << false << 5 << fixed({{2, repeated(200)}}) << true << false;
        QTest::addRow("%s: read, a stray byte in front of a reply", pace)
            << false << 5 << fixed({{0, instead({{5, bytes({0x55, 0x00, '*'})}})}}) << true << false;
        // The copy of R13's reply comes 3 ms after R1D went out, as fast as
        // this line answers, and is taken for R1D's: R1D's own comes behind
        // it, and so on to the end.
        QTest::addRow("%s: read, a copy of a reply 3 ms after a later frame", pace)
            << false << 5 << copyOf(3, 13, 3) << true << false;
        QTest::addRow("%s: write, a copy of an acknowledgement 3 ms after a later frame", pace)
            << true << 5 << copyOf(3, 13, 3) << true << false;
        QTest::addRow("%s: read, a stray acknowledgement before a reply", pace)
            << false << 5 << fixed({{9, [] { Fate f; f.extra = {{2, "Y*"}}; return f; }()}}) << true << false;
        // The ticks come late and irregularly, and every reply after its
        // try ran out: the quiet line after each repeat is measured on the
        // line's clock, not in ticks.
        QTest::addRow("%s: read, every reply 259 ms late, ticks late", pace) << false << 259 << fixed({}) << false
                                                                            << true;
        // On a slow line the copy comes after the next frame has had its
        // answer, and the shift runs on to the last frame: its own answer
        // comes before its window is over, however many ticks have passed.
        QTest::addRow("%s: read, a reply repeated 200 ms later on a 160 ms line", pace)
            << false << 160 << fixed({{0, repeated(200)}}) << true << false;
        // The copy shifts the last two replies, and the last frame's own
        // reply comes late but within its wait: it must still be seen.
        QTest::addRow("%s: read, a copy into the next to last frame, the last reply late", pace)
            << false << 5
            << FatesAt([=](bool fast, int replyMs) {
                   Fates f = copyOf(13, 14, 3)(fast, replyMs);
                   f[15] = delayed(120);
                   return f;
               })
            << true << false;
        QTest::addRow("%s: read, the last reply repeated", pace)
            << false << 40 << fixed({{15, repeated(10)}}) << true << false;
        // A reply sent twice while the frame after it is lost stands in for
        // that frame's answer. Before the line is learned any delay in the
        // wait is on time; once it is learned, a copy that comes when the
        // lost frame's answer would is no different from it. The check after
        // the transfer finds what the module does not hold.
        QTest::addRow("%s: write, W10's acknowledgement again in W11's wait, W11 lost, line not yet learned", pace)
            << true << 5 << withLoss(copyOf(0, 1, 60), 1) << true << false;
        QTest::addRow("%s: read, R13's reply again 6 ms after R14, R16 lost, line not yet learned", pace)
            << false << 60 << withLoss(copyOf(3, 4, 6), 6) << true << false;
        QTest::addRow("%s: read, R13's reply again 6 ms after R14, R14's reply lost, line not yet learned", pace)
            << false << 60
            << FatesAt([=](bool fast, int replyMs) {
                   Fates f = copyOf(3, 4, 6)(fast, replyMs);
                   f[4] = instead({});
                   return f;
               })
            << true << false;
        QTest::addRow("%s: read, a reply again when the lost next frame's would come, line learned", pace)
            << false << 5 << withLoss(copyOf(10, 11, 5), 11) << true << false;
        QTest::addRow("%s: write, an acknowledgement again when the lost next frame's would come, line learned", pace)
            << true << 5 << withLoss(copyOf(10, 11, 5), 11) << true << false;
        // Bytes before R15 make the read doubtful (at tick pace R15 goes
        // twice); in the read-back, R10's reply is lost and R1F's comes again
        // when R10's would (the module's 0x79 for its 0x00). Only the value
        // tells: the pass before had it for another byte.
        QTest::addRow("%s: read, the last reply again in the read-back's first wait, its own lost", pace)
            << false << 20 << FatesAt([](bool fast, int) {
                   Fate stray;
                   stray.before = "Y*";
                   return Fates{{5, stray}, {fast ? 16 : 17, instead({{20, bytes({quint8(heldAt(31)), '*'})}})}};
               })
            << false << false;
    }
}

// Whatever the line does, "Data načteny " means the image holds the module's
// bytes, and "Data uloženy " that the module holds the image's.
void TestTransferEngine::faultsNeverGiveWrongValues()
{
    QFETCH(bool, write);
    QFETCH(int, replyMs);
    QFETCH(FatesAt, fatesAt);
    QFETCH(bool, succeeds);
    QFETCH(bool, lateTicks);

    const bool fast = QByteArray(QTest::currentDataTag()).startsWith("fast");
    Rig r;
    if (lateTicks)
        r.runner.lateness = [](int tick) { return (tick * 37) % 46; };
    setModule(r.line);
    r.line.replyMs = replyMs;
    r.line.fates = fatesAt(fast, replyMs);
    r.engine.setFastMode(fast);
    if (write) {
        for (int a = 16; a <= 31; ++a)
            r.config[a] = static_cast<std::uint8_t>(0x40 + a);
        r.engine.startConfigWrite();
    } else {
        r.engine.startConfigRead();
    }
    r.runUntilIdle();

    QCOMPARE(r.line.errors, QStringList());
    QCOMPARE(r.trouble, QStringList());
    QCOMPARE(r.view.outcomes.size(), 1);
    const bool success = !isFailure(r.view.outcomes.first());
    if (succeeds)
        QVERIFY(success);
    if (success)
        QCOMPARE(configDifferences(r.line, r.config), QString());
    QCOMPARE(r.line.sent.last().frame == QByteArray("@X0000*"), write && success);
}

void TestTransferEngine::wholeUpload_data()
{
    QTest::addColumn<bool>("silence");
    QTest::addColumn<int>("replaceAtBlock");

    QTest::newRow("no sound loaded") << true << -1;
    QTest::newRow("pseudo-random sound") << false << -1;
    QTest::newRow("another sound loaded during the upload") << false << 400;
}

// One tick-driven upload against a module that checks every frame as it
// comes, then the module's memory against the image.
void TestTransferEngine::wholeUpload()
{
    QFETCH(bool, silence);
    QFETCH(int, replaceAtBlock);

    Rig r;
    if (!silence)
        fillPseudoRandom(r.sound, 12345);
    const SoundImage first = r.sound;
    SoundImage second;
    fillPseudoRandom(second, 777);
    r.beforeTick = [&] {
        if (r.line.blocks == replaceAtBlock && r.sound.bytes != second.bytes)
            r.sound = second;
    };

    r.engine.startSoundUpload();
    const TransferEngine::Status &s = r.engine.status();
    QCOMPARE(s.item.address, 0x1000);
    QCOMPARE(s.operation.endAddress, 0x7E00);
    QCOMPARE(s.operation.kind, TransferEngine::Operation::SoundUpload);
    QCOMPARE(s.item.kind, TransferEngine::Item::Erase);
    QCOMPARE(s.item.phase, TransferEngine::Phase::Send);
    QCOMPARE(r.view.barVisible, true);
    r.runUntilIdle();

    QCOMPARE(r.line.errors, QStringList());
    QCOMPARE(r.trouble, QStringList());
    const QStringList order = r.frameOrder();
    QCOMPARE(r.line.sent.size(), 1322);
    QCOMPARE(order.mid(0, 4), (QStringList{"E1000", "B1000", "B1020", "E1040"}));
    QCOMPARE(order.mid(1319), (QStringList{"B7DE0", "E7E00", "B7E00"}));
    QCOMPARE(order, uploadOrder());
    QCOMPARE(r.line.erases, 441);
    QCOMPARE(r.line.blocks, 881);

    QCOMPARE(r.line.sent[0].frame, bytes({'@', 'E', 0x00, 0x10, 0x00, '0', '*'}));
    QCOMPARE(r.line.sent[1320].frame, bytes({'@', 'E', 0x00, 0x7E, 0x00, '0', '*'}));
    if (silence)
        QCOMPARE(r.line.sent[1].frame, bytes({'$', 0x00, 0x10, 0x00}) + QByteArray(32, '\x80') + bytes({0xF0, '*'}));

    QCOMPARE(r.view.boxes.size(), 1);
    QCOMPARE(r.view.boxes[0].kind, QStringLiteral("information"));
    QCOMPARE(r.view.boxes[0].text, QStringLiteral("Zvuková data uložena "));
    QCOMPARE(r.view.boxes[0].ms, 2644 * TransferEngine::TickIntervalMs);
    QVERIFY(r.view.boxes[0].idle);
    QCOMPARE(r.view.boxes[0].barVisible, false);

    // Erases leave the bar alone: one position per block after the first 0.
    QCOMPARE(r.view.positions.size(), 1 + 881);
    QCOMPARE(r.view.positions[1], 13);
    QCOMPARE(r.view.positions[251], 38);
    QCOMPARE(r.view.positions[503], 62);
    QCOMPARE(r.view.positions[755], 88);
    QCOMPARE(r.view.positions.last(), 100);
    QVERIFY(std::is_sorted(r.view.positions.begin(), r.view.positions.end()));

    const int switchIndex = replaceAtBlock < 0 ? 28192 : replaceAtBlock * 32;
    for (int i = 0; i < 28192; ++i) {
        const std::uint8_t expected = i < switchIndex ? first[i] : second[i];
        if (r.line.memory[std::size_t(0x1000 + i)] != expected)
            QFAIL(qPrintable(QStringLiteral("sound memory differs at index %1").arg(i)));
    }
    QCOMPARE(int(r.line.memory[0x1000 + 28192]), 0xFF);
}

void TestTransferEngine::uploadRetryBudget_data()
{
    QTest::addColumn<Fates>("fates");
    QTest::addColumn<QStringList>("sends");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("boxTick");

    const QString done = QStringLiteral("information: Zvuková data uložena ");

    // After a repeated item the next frame waits for a quiet line, as long
    // after the last try as the answer took after the first.
    QTest::newRow("erase times out once, then all normal")
        << Fates{{0, lost()}} << QStringList{"1:E1000", "5:E1000", "11:B1000", "13:B1020", "15:E1040"} << true << done
        << 2652;
    QTest::newRow("erase answered at its third send, block times out once")
        << Fates{{0, lost()}, {1, lost()}, {3, lost()}} << QStringList{"1:E1000", "5:E1000", "9:E1000", "19:B1000"}
        << true << QStringLiteral("warning: Chyba zapisu dat !") << 22;
    QTest::newRow("erase answered at its third send, block answered: budget back")
        << Fates{{0, lost()}, {1, lost()}, {4, lost()}, {5, lost()}}
        << QStringList{"1:E1000", "5:E1000", "9:E1000", "19:B1000", "21:B1020", "25:B1020", "29:B1020", "39:E1040"}
        << true << done << 2676;
    QTest::newRow("block answered in its third wait tick: clean")
        << Fates{{1, delayed(150)}} << QStringList{"1:E1000", "3:B1000", "7:B1020", "9:E1040"} << true << done << 2646;
    QTest::newRow("second erase never answered")
        << Fates{{3, lost()}, {4, lost()}, {5, lost()}}
        << QStringList{"1:E1000", "3:B1000", "5:B1020", "7:E1040", "11:E1040", "15:E1040"} << true
        << QStringLiteral("warning: Chyba mazani dat !") << 18;
    QTest::newRow("last block never answered")
        << Fates{{1321, lost()}, {1322, lost()}, {1323, lost()}}
        << QStringList{"2641:E7E00", "2643:B7E00", "2647:B7E00", "2651:B7E00"} << false
        << QStringLiteral("warning: Chyba zapisu dat !") << 2654;
}

void TestTransferEngine::uploadRetryBudget()
{
    QFETCH(Fates, fates);
    QFETCH(QStringList, sends);
    QFETCH(bool, atStart);
    QFETCH(QString, box);
    QFETCH(int, boxTick);

    Rig r;
    fillPseudoRandom(r.sound, 99);
    r.line.fates = fates;
    r.engine.startSoundUpload();
    r.runUntilIdle();

    QCOMPARE(r.line.errors, QStringList());
    QCOMPARE(r.trouble, QStringList());
    const QStringList sent = r.sentSummary();
    const bool success = box.startsWith(QLatin1String("information"));
    QCOMPARE(atStart ? sent.mid(0, sends.size()) : sent.mid(sent.size() - sends.size()), sends);
    if (!success && atStart)
        QCOMPARE(sent.size(), sends.size());

    verifyOnlyBox(r, box, boxTick, success);
    if (QTest::currentTestFailed())
        return;
    if (success) {
        QCOMPARE(r.line.blocks, 881);
        for (int i = 0; i < 28192; ++i)
            if (r.line.memory[std::size_t(0x1000 + i)] != r.sound[i])
                QFAIL(qPrintable(QStringLiteral("sound memory differs at index %1").arg(i)));
    }
}

void TestTransferEngine::cancel_data()
{
    QTest::addColumn<int>("operation");   // as in silentModule; -1: none runs
    QTest::addColumn<Fates>("fates");
    QTest::addColumn<int>("ticksFirst");
    QTest::addColumn<TransferEngine::Phase>("phase");   // where the cancel finds the engine
    QTest::addColumn<QString>("nextBox");  // of the same operation started again at once

    using P = TransferEngine::Phase;
    QTest::newRow("read, its reply on the way") << 0 << Fates{{1, delayed(100)}} << 3 << P::Wait
                                                << QStringLiteral("Data načteny ");
    QTest::newRow("write, before a frame") << 1 << Fates{} << 8 << P::Send << QStringLiteral("Data uloženy ");
    QTest::newRow("write, waiting for a quiet line after a repeat")
        << 1 << Fates{{0, lost()}} << 7 << P::Settle << QStringLiteral("Data uloženy ");
    QTest::newRow("write, closing after its last frame")
        << 1 << Fates{} << 32 << P::Close << QStringLiteral("Data uloženy ");
    QTest::newRow("upload, a block waiting") << 2 << Fates{{2, delayed(100)}} << 3 << P::Wait
                                             << QStringLiteral("Zvuková data uložena ");
    QTest::newRow("version query waiting") << 3 << Fates{} << 0 << P::Wait << QString();
    QTest::newRow("idle: nothing happens") << -1 << Fates{} << 2 << P::Send << QString();
}

// Between two ticks is a frame boundary: the operation ends there, idle and
// with the bar hidden before its box, nothing more goes out, and the next
// operation runs as if nothing had happened.
void TestTransferEngine::cancel()
{
    QFETCH(int, operation);
    QFETCH(Fates, fates);
    QFETCH(int, ticksFirst);
    QFETCH(TransferEngine::Phase, phase);
    QFETCH(QString, nextBox);

    Rig r;
    fillPseudoRandom(r.sound, 5);
    r.line.fates = fates;
    auto start = [&] {
        switch (operation) {
        case 0: r.engine.startConfigRead(); break;
        case 1: r.engine.startConfigWrite(); break;
        case 2: r.engine.startSoundUpload(); break;
        case 3: r.engine.startVersionQuery(); break;
        default: break;
        }
    };
    start();
    for (int i = 0; i < ticksFirst; ++i)
        r.tick();
    QCOMPARE(r.engine.status().item.phase, phase);
    QCOMPARE(r.engine.isIdle(), operation < 0);

    const auto sentBefore = r.line.sent.size();
    const QStringList eventsBefore = r.events;
    r.engine.cancel();
    QVERIFY(r.engine.isIdle());
    if (operation < 0) {
        QCOMPARE(r.events, eventsBefore);
        QCOMPARE(r.line.sent.size(), sentBefore);
        return;
    }
    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{TransferOutcome::Cancelled});
    QCOMPARE(r.view.boxes.size(), 1);
    QCOMPARE(r.view.boxes[0].kind, QStringLiteral("warning"));
    QCOMPARE(r.view.boxes[0].text, QStringLiteral("Přenos přerušen"));
    QVERIFY(r.view.boxes[0].idle);
    QCOMPARE(r.view.boxes[0].barVisible, false);
    QCOMPARE(r.view.barVisible, false);

    // Not even a write's finish frame; whatever was on its way arrives, and
    // nothing answers it.
    for (int i = 0; i < 10; ++i)
        r.tick();
    QCOMPARE(r.line.sent.size(), sentBefore);
    QVERIFY(r.engine.isIdle());
    QCOMPARE(r.trouble, QStringList());

    r.line.fates.clear();
    r.view.shownCaption = QStringLiteral("??");
    start();
    r.runUntilIdle(r.line.now + 300000);
    QCOMPARE(r.line.errors, QStringList());
    QCOMPARE(r.view.outcomes.size(), operation == 3 ? 1 : 2);
    if (operation == 3) {
        QCOMPARE(r.view.shownCaption, QStringLiteral("KV 1.10"));
        return;
    }
    QCOMPARE(r.view.boxes.size(), 2);
    QCOMPARE(r.view.boxes[1].text, nextBox);
    if (operation == 1) {
        QCOMPARE(configDifferences(r.line, r.config), QString());
    } else if (operation == 2) {
        for (int i = 0; i < 28192; ++i)
            if (r.line.memory[std::size_t(0x1000 + i)] != r.sound[i])
                QFAIL(qPrintable(QStringLiteral("sound memory differs at index %1").arg(i)));
    }
}

QTEST_GUILESS_MAIN(TestTransferEngine)
#include "tst_engine.moc"
