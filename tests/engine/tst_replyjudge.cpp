// How a whole reply is judged: by the line's learned timing, by what its try
// has seen, and with the program's own lateness set aside.

#include "ReplyJudge.h"

#include <QtTest>

using V = ReplyJudge::Verdict;
Q_DECLARE_METATYPE(ReplyJudge::Verdict)

class TestReplyJudge : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void learnsFromCleanFirstTriesOnly_data();
    void learnsFromCleanFirstTriesOnly();
};

namespace {

// A line that answers in 45 ms, its replies whole (1 ms from first byte to last).
ReplyTiming steadyLine()
{
    ReplyTiming t;
    for (int i = 0; i < ReplyTiming::MinSamples; ++i)
        t.learn(ReplyTiming::Kind::Command, 45, 1);
    return t;
}

constexpr int WireMs = 2;

} // namespace

void TestReplyJudge::verdicts_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("tries");
    QTest::addColumn<bool>("spoiled");
    QTest::addColumn<bool>("careful");
    QTest::addColumn<int>("lag");
    QTest::addColumn<ReplyJudge::Verdict>("verdict");

    QTest::newRow("on time, whole, first try") << 45 << 46 << 1 << false << false << 0 << V::Clean;
    QTest::newRow("after a repeat") << 45 << 46 << 2 << false << false << 0 << V::Repeated;
    QTest::newRow("after stray bytes") << 45 << 46 << 1 << true << false << 0 << V::Repeated;
    QTest::newRow("sooner than the line answers") << 20 << 21 << 1 << false << false << 0 << V::Early;
    QTest::newRow("waiting before the send") << -1 << 0 << 1 << false << false << 0 << V::Early;
    QTest::newRow("later than the line's window") << 120 << 121 << 1 << false << false << 0 << V::Late;
    QTest::newRow("in pieces a tick apart") << 45 << 125 << 1 << false << false << 0 << V::Broken;
    QTest::newRow("careful: after stray bytes") << 45 << 46 << 1 << true << true << 0 << V::Refused;
    QTest::newRow("careful: late") << 120 << 121 << 1 << false << true << 0 << V::Refused;
    QTest::newRow("careful: after a repeat, whole and on time") << 45 << 46 << 2 << false << true << 0 << V::Repeated;
    // The program ran 60 ms late: the bytes were seen that much after they came.
    QTest::newRow("seen late by a late program") << 120 << 121 << 1 << false << false << 60 << V::Clean;
    QTest::newRow("split by a late program") << 45 << 125 << 1 << false << false << 60 << V::Clean;
    QTest::newRow("later than the program's lateness explains") << 160 << 161 << 1 << false << false << 60 << V::Late;
    QTest::newRow("a late program excuses no early reply") << 20 << 21 << 1 << false << false << 60 << V::Early;
}

void TestReplyJudge::verdicts()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, tries);
    QFETCH(bool, spoiled);
    QFETCH(bool, careful);
    QFETCH(int, lag);
    QFETCH(ReplyJudge::Verdict, verdict);

    const ReplyTiming timing = steadyLine();
    const ReplyJudge judge(timing, ReplyTiming::Kind::Command);
    QCOMPARE(judge.judge({first, last}, WireMs, {tries, spoiled, careful, lag}), verdict);
    // Nothing learned yet: every reply within the wait is on time and whole.
    const ReplyTiming fresh;
    const ReplyJudge trusting(fresh, ReplyTiming::Kind::Command);
    const V untaught = trusting.judge({first, last}, WireMs, {tries, spoiled, careful, lag});
    QVERIFY(untaught != V::Late && untaught != V::Broken);
    QCOMPARE(untaught == V::Early, first < 0);
}

void TestReplyJudge::learnsFromCleanFirstTriesOnly_data()
{
    QTest::addColumn<int>("tries");
    QTest::addColumn<bool>("spoiled");
    QTest::addColumn<int>("lag");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("teaches");

    QTest::newRow("a clean first try") << 1 << false << 0 << 121 << true;
    QTest::newRow("a repeat's reply") << 2 << false << 0 << 121 << false;
    QTest::newRow("after stray bytes") << 1 << true << 0 << 121 << false;
    QTest::newRow("timer jitter is no lateness") << 1 << false << ReplyJudge::LagJitterMs << 121 << true;
    QTest::newRow("seen while the program ran late") << 1 << false << ReplyJudge::LagJitterMs + 1 << 121 << false;
    QTest::newRow("in pieces far apart") << 1 << false << 0 << 300 << false;
}

// A late reply to a clean first try is learned too: the line has become slower.
void TestReplyJudge::learnsFromCleanFirstTriesOnly()
{
    QFETCH(int, tries);
    QFETCH(bool, spoiled);
    QFETCH(int, lag);
    QFETCH(int, last);
    QFETCH(bool, teaches);

    const ReplyTiming timing = steadyLine();
    const ReplyJudge judge(timing, ReplyTiming::Kind::Command);
    QCOMPARE(judge.teaches({120, last}, WireMs, {tries, spoiled, false, lag}), teaches);
}

QTEST_GUILESS_MAIN(TestReplyJudge)
#include "tst_replyjudge.moc"
