// What the engine learns of a line's reply times, and how it judges a reply
// by them.

#include "ReplyTiming.h"

#include <QtTest>

class TestReplyTiming : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row, so the two names must stay paired.
    void judges_data();
    void judges();
    void wholeReplies_data();
    void wholeReplies();
    void kindsAndLinesApart();
};

void TestReplyTiming::judges_data()
{
    QTest::addColumn<QList<int>>("learned");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("early");
    QTest::addColumn<bool>("late");

    // Round brackets give eight copies of 45; braces would give a list of two values, 8 and 45,
    // too few to judge by.
    const QList<int> steady(8, 45);
    const QList<int> jittered{10, 150, 80, 40, 120, 60, 100, 20};
    const QList<int> slow(8, 190);

    // Three samples are still too few to set limits, so even 1 ms against a learned 45 ms passes.
    QTest::newRow("nothing learned: any delay in the wait") << QList<int>{45, 45, 45} << 1 << false << false;
    // A negative delay means the bytes came before the send, which is early whatever has been
    // learned.
    QTest::newRow("nothing learned: bytes waiting at the send") << QList<int>{} << -1 << true << false;
    QTest::newRow("steady line, its own delay") << steady << 45 << false << false;
    QTest::newRow("steady line, just inside the early allowance") << steady << 40 << false << false;
    // With the row above, this fixes the early limit to the millisecond: 45 - 5 = 40 passes, 39
    // does not.
    QTest::newRow("steady line, sooner than it answers") << steady << 39 << true << false;
    QTest::newRow("steady line, at the end of its window") << steady << 80 << false << false;
    // The late limit lies 35 ms above the learned delay: 80 is still in time, 81 is late.
    QTest::newRow("steady line, after its window") << steady << 81 << false << true;
    QTest::newRow("jittered line, the spread widens both ends") << jittered << 1 << false << false;
    QTest::newRow("jittered line, nothing in the wait is late") << jittered << 209 << false << false;
    QTest::newRow("slow line, half its delay is early") << slow << 95 << true << false;
    // 209 ms is the last whole millisecond before a try runs out at 210.
    QTest::newRow("slow line, nothing in the wait is late") << slow << 209 << false << false;
}

void TestReplyTiming::judges()
{
    QFETCH(QList<int>, learned);
    QFETCH(int, delay);
    QFETCH(bool, early);
    QFETCH(bool, late);

    ReplyTiming t;
    // The span stays at 1 ms, so the rows differ in delay alone.
    for (int d : learned)
        t.learn(ReplyTiming::Kind::Command, d, 1);
    QCOMPARE(t.isEarly(ReplyTiming::Kind::Command, delay), early);
    QCOMPARE(t.isLate(ReplyTiming::Kind::Command, delay), late);
}

void TestReplyTiming::wholeReplies_data()
{
    QTest::addColumn<QList<int>>("spans");   // of the replies learned
    QTest::addColumn<int>("span");
    QTest::addColumn<bool>("whole");

    QTest::newRow("nothing learned: any span") << QList<int>{0, 0} << 500 << true;
    // 70 ms is one tick of the engine.
    QTest::newRow("bytes together, a piece a tick later") << QList<int>(8, 0) << 70 << false;
    QTest::newRow("bytes together, split by an adapter's timer") << QList<int>(8, 0) << 16 << true;
    // The allowance moves with the learned span: 90 passes here, though 70 fails on a line whose
    // bytes come together.
    QTest::newRow("a line that always splits, its own split") << QList<int>(8, 60) << 90 << true;
    QTest::newRow("a line that always splits, far more") << QList<int>(8, 60) << 160 << false;
}

// A 2-byte reply takes 1 ms on the wire after its first byte.
void TestReplyTiming::wholeReplies()
{
    QFETCH(QList<int>, spans);
    QFETCH(int, span);
    QFETCH(bool, whole);

    ReplyTiming t;
    for (int s : spans)
        t.learn(ReplyTiming::Kind::Command, 20, s);
    QCOMPARE(t.isWhole(ReplyTiming::Kind::Command, span, 1), whole);
}

// Erase and block times are the module's own; only the latest replies count,
// and a new line starts from nothing.
void TestReplyTiming::kindsAndLinesApart()
{
    ReplyTiming t;
    for (int i = 0; i < 8; ++i)
        t.learn(ReplyTiming::Kind::Command, 5, 1);
    for (int i = 0; i < 8; ++i)
        t.learn(ReplyTiming::Kind::Erase, 120, 1);
    // The same 100 ms is put to three kinds: late against 5 ms, in time against 120 ms, and never
    // late for Block, which has no samples.
    QVERIFY(t.isLate(ReplyTiming::Kind::Command, 100));
    QVERIFY(!t.isLate(ReplyTiming::Kind::Erase, 100));
    QVERIFY(!t.isLate(ReplyTiming::Kind::Block, 100));

    // Thirty-two slower replies replace the eight fast ones.
    for (int i = 0; i < ReplyTiming::Kept; ++i)
        t.learn(ReplyTiming::Kind::Command, 60, 1);
    QVERIFY(t.isEarly(ReplyTiming::Kind::Command, 5));
    // Forty replies were learned, 8 + 32, but the count stops at Kept.
    QCOMPARE(t.samples(ReplyTiming::Kind::Command), ReplyTiming::Kept);

    // A kind learned anew leaves the others as they were.
    t.forget(ReplyTiming::Kind::Command);
    QCOMPARE(t.samples(ReplyTiming::Kind::Command), 0);
    QCOMPARE(t.samples(ReplyTiming::Kind::Erase), 8);
    // Checks that the limits drawn from the 120 ms replies survive, not just their count.
    QVERIFY(t.isLate(ReplyTiming::Kind::Erase, 200));

    t.forget();
    QCOMPARE(t.samples(ReplyTiming::Kind::Erase), 0);
    // The 5 ms that was early against 60 ms replies passes again once no samples are left.
    QVERIFY(!t.isEarly(ReplyTiming::Kind::Command, 5));
}

QTEST_GUILESS_MAIN(TestReplyTiming)
#include "tst_replytiming.moc"
