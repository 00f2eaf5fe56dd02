// Fast pacing of the transfer engine on a line with a clock: replies arrive
// at given milliseconds after their frame, and the engine is told of them as
// the window's pacer would tell it, between the 70 ms ticks.

#include "EngineRig.h"

#include <QtTest>

using namespace enginetest;

namespace {

// The window's sixteen bytes differ from the module's.
void prepare(Rig &r, bool fast, int replyMs)
{
    r.engine.setFastMode(fast);
    r.line.replyMs = replyMs;
    for (int a = 16; a <= 31; ++a) {
        r.line.config[std::size_t(a)] = std::uint8_t(0xA0 + a);
        r.config[a] = std::uint8_t(0x30 + a);
    }
}

} // namespace

Q_DECLARE_METATYPE(Fates)

class TestFastPacing : public QObject
{
    Q_OBJECT

private slots:
    void configurationWrite_data();
    void configurationWrite();
    void fallsBackToTicks();
    void busyRequestsDropped();
    void nestedTicksUnderTheLastBox();
    void uploadAtReplySpeed();
    void neverSlowerThanTicks_data();
    void neverSlowerThanTicks();
};

void TestFastPacing::configurationWrite_data()
{
    QTest::addColumn<Fates>("fates");
    QTest::addColumn<QList<int>>("firstSendTimes");
    QTest::addColumn<int>("frames");       // X not counted
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<TransferOutcome>("outcome");

    // The first frame leaves at once, every other the moment its
    // predecessor's reply is whole; sixteen check reads follow the writes.
    QTest::newRow("replies whole in one read")
        << Fates{} << QList<int>{0, 10, 20, 30} << 32 << false << TransferOutcome::ConfigWritten;
    // A reply in pieces is normal at this pace: the line delivers bytes as
    // they come.
    QTest::newRow("a reply split over two reads")
        << Fates{{1, instead({{10, "Y"}, {25, "*"}})}} << QList<int>{0, 10, 35, 45} << 32 << false
        << TransferOutcome::ConfigWritten;
    // A stray byte spoils the try: it runs out 210 ms after its send and is
    // repeated a tick later, as at tick pace; a quiet line and a read-back
    // follow.
    QTest::newRow("a stray byte in front of a reply")
        << Fates{{1, instead({{10, bytes({0x55, 'Y', '*'})}})}} << QList<int>{0, 10, 290, 630} << 33 << true
        << TransferOutcome::ConfigWritten;
    // A reply just too late for its try comes before the repeat, which
    // empties the buffer: the repeat's own answer is taken, and the quiet
    // line keeps nothing from the next frame. No read-back.
    QTest::newRow("a reply just too late comes before the repeat")
        << Fates{{1, delayed(250)}} << QList<int>{0, 10, 290, 630} << 33 << false << TransferOutcome::ConfigWritten;
    // Later still, it comes after the repeat's own answer, in the quiet line.
    QTest::newRow("a reply late after its try ran out")
        << Fates{{1, delayed(300)}} << QList<int>{0, 10, 290, 630} << 33 << false << TransferOutcome::ConfigWritten;
    QTest::newRow("never answered: three tries of 210 ms, a tick apart")
        << Fates{{1, lost()}, {2, lost()}, {3, lost()}} << QList<int>{0, 10, 290, 570} << 4 << false
        << TransferOutcome::ConfigWriteFailed;
}

void TestFastPacing::configurationWrite()
{
    QFETCH(Fates, fates);
    QFETCH(QList<int>, firstSendTimes);
    QFETCH(int, frames);
    QFETCH(bool, readBack);
    QFETCH(TransferOutcome, outcome);

    Rig r;
    prepare(r, true, 10);
    r.line.fates = fates;
    r.engine.startConfigWrite();
    r.runUntilIdle();

    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{outcome});
    QCOMPARE(r.sendTimes().mid(0, firstSendTimes.size()), firstSendTimes);
    const int finish = outcome == TransferOutcome::ConfigWritten ? 1 : 0;
    QCOMPARE(r.line.sent.size(), frames + finish);
    QCOMPARE(r.readBackFrom >= 0, readBack);
    // The same frames in the same order as at tick pace: W10 to W1F, then a
    // read-back where anything was unusual.
    QStringList writes = r.frameOrder();
    writes.removeIf([](const QString &f) { return !f.startsWith(QLatin1Char('W')); });
    QStringList expected;
    for (int a = 0x10; a < 0x10 + writes.size(); ++a)
        expected << QStringLiteral("W%1").arg(a, 2, 16).toUpper();
    QCOMPARE(writes, expected);
    QCOMPARE(writes.size() == 16, outcome == TransferOutcome::ConfigWritten);
    if (outcome == TransferOutcome::ConfigWritten) {
        QCOMPARE(configDifferences(r.line, r.config), QString());
        QCOMPARE(r.line.sent.last().frame, QByteArray("@X0000*"));
    }
}

// After three items needed a repeat, the rest goes at tick pace: every later
// frame leaves at a tick.
void TestFastPacing::fallsBackToTicks()
{
    Rig r;
    prepare(r, true, 10);
    r.line.fates = {{2, lost()}, {4, lost()}, {6, lost()}};
    r.engine.startConfigRead();
    r.runUntilIdle();

    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigRead});
    const QList<int> times = r.sendTimes();
    QCOMPARE(times.size(), 19);
    // Frames 0..6 are the fast part with its three repeats; from the third
    // repeat on, frames go out at ticks.
    for (int i = 8; i < times.size(); ++i)
        QVERIFY2(times[i] % TransferEngine::TickIntervalMs == 0, qPrintable(QString::number(times[i])));
    QVERIFY(times[1] % TransferEngine::TickIntervalMs != 0);
    QCOMPARE(configDifferences(r.line, r.config), QString());
}

void TestFastPacing::busyRequestsDropped()
{
    Rig r;
    prepare(r, true, 10);
    r.engine.startConfigRead();
    QCOMPARE(r.line.sent.size(), 1);
    r.engine.startConfigWrite();
    r.engine.startSoundUpload();
    r.engine.startVersionQuery();
    r.engine.testSound();
    QCOMPARE(r.line.sent.size(), 1);
    QCOMPARE(r.engine.status().operation.kind, TransferEngine::Operation::ConfigRead);
    r.runUntilIdle();
    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigRead});
}

// The box that ends a fast operation opens with the engine idle; the ticks
// and looks that run under it send nothing.
void TestFastPacing::nestedTicksUnderTheLastBox()
{
    Rig r;
    prepare(r, true, 10);
    int sentAtBox = -1;
    bool idleUnderBox = false;
    r.view.whileBoxOpen = [&] {
        sentAtBox = static_cast<int>(r.line.sent.size());
        r.nestedTicks(5);
        idleUnderBox = r.engine.isIdle() && !r.engine.msUntilDeadline();
    };
    r.engine.startConfigWrite();
    r.runUntilIdle();
    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigWritten});
    QVERIFY(idleUnderBox);
    QCOMPARE(r.trouble, QStringList());
    // Nothing but the finish frame after the box.
    QCOMPARE(r.line.sent.size(), sentAtBox + 1);
}

void TestFastPacing::uploadAtReplySpeed()
{
    Rig r;
    prepare(r, true, 3);
    r.engine.startSoundUpload();
    r.runUntilIdle();
    QCOMPARE(r.view.outcomes, QList<TransferOutcome>{TransferOutcome::SoundUploaded});
    QCOMPARE(r.line.sent.size(), 1322);
    QCOMPARE(r.line.errors, QStringList());
    // 1322 frames a reply apart: no tick in between.
    QCOMPARE(r.sendTimes().last(), 1321 * 3);
}

void TestFastPacing::neverSlowerThanTicks_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("replyMs");
    QTest::addColumn<Fates>("fates");

    QTest::newRow("read, one frame lost") << false << 5 << Fates{{6, lost()}};
    QTest::newRow("read, one reply lost at 150 ms") << false << 150 << Fates{{3, lost()}};
    QTest::newRow("write, one reply late") << true << 5 << Fates{{9, delayed(260)}};
    QTest::newRow("read, a reply repeated") << false << 40 << Fates{{4, repeated(90)}};
    QTest::newRow("write, a stray byte") << true << 60 << Fates{{2, instead({{60, bytes({0x55, 'Y', '*'})}})}};
    QTest::newRow("read, the last frame lost") << false << 5 << Fates{{15, lost()}};
    // Once the line is learned, a reply just too late for its wait comes before
    // the repeat, at either pace, rather than into its wait as an early reply.
    QTest::newRow("read, one reply just too late at 60 ms") << false << 60 << Fates{{10, delayed(250)}};
    QTest::newRow("read, one reply just too late at 150 ms") << false << 150 << Fates{{10, delayed(250)}};
    QTest::newRow("write, one reply just too late at 60 ms") << true << 60 << Fates{{10, delayed(240)}};
}

// The same module, line and faults at both paces: the fast operation ends no
// later than the one at tick pace, with the same values.
void TestFastPacing::neverSlowerThanTicks()
{
    QFETCH(bool, write);
    QFETCH(int, replyMs);
    QFETCH(Fates, fates);

    int endMs[2] = {0, 0};
    for (int fast = 0; fast < 2; ++fast) {
        Rig r;
        prepare(r, fast == 1, replyMs);
        r.line.fates = fates;
        if (write)
            r.engine.startConfigWrite();
        else
            r.engine.startConfigRead();
        r.runUntilIdle();
        QCOMPARE(r.view.outcomes.size(), 1);
        QVERIFY(!isFailure(r.view.outcomes.first()));
        QCOMPARE(configDifferences(r.line, r.config), QString());
        endMs[fast] = r.view.boxes.first().ms;
    }
    QVERIFY2(endMs[1] <= endMs[0], qPrintable(QStringLiteral("fast %1 ms, at tick pace %2 ms").arg(endMs[1]).arg(endMs[0])));
}

QTEST_GUILESS_MAIN(TestFastPacing)
#include "tst_fastpacing.moc"
