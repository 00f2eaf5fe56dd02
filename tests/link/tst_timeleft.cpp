// The time left of a transfer, followed item by item on a clock of the
// test's own: how a real upload's pace changes (a slow start, fast pacing
// that falls back to ticks, a line that needs repeats, a stall at the end)
// and what the estimate shows meanwhile.

#include "TimeLeft.h"

#include <QtTest>

#include <functional>
#include <optional>
#include <random>

namespace {

// An upload's items (erases and blocks).
constexpr int Items = 1322;

struct Run
{
    // Each item's time from its start to its answer, in ms.
    std::function<int(int item)> itemMs;
    // From when on the pace has been one for a whole window, so that the
    // estimate must be near the truth.
    qint64 settledFromMs = 0;
};

struct Shown
{
    qint64 atMs;
    double seconds;
};

} // namespace

class TestTimeLeft : public QObject
{
    Q_OBJECT
private slots:
    void followsTheRecentPace_data();
    void followsTheRecentPace();
};

void TestTimeLeft::followsTheRecentPace_data()
{
    QTest::addColumn<QString>("pace");
    QTest::addColumn<double>("tolerance");   // of the time truly left, once settled
    QTest::addColumn<int>("settledChecks");  // estimates held against the truth, at least

    QTest::newRow("steady, tick pace") << "steady" << 0.1 << 1000;
    QTest::newRow("a slow start") << "slow start" << 0.15 << 1000;
    QTest::newRow("fast pacing falls back to ticks at 30 %") << "fallback" << 0.15 << 700;
    QTest::newRow("a faulty line: one item in ten runs out twice") << "faulty" << 0.25 << 1000;
    QTest::newRow("a stall mid-way") << "stall 600" << 0.15 << 400;
    // No estimate can know the stall before it: only what is shown meanwhile counts.
    QTest::newRow("the last items stall") << "stall 1302" << 0.15 << 0;
}

void TestTimeLeft::followsTheRecentPace()
{
    QFETCH(QString, pace);
    QFETCH(double, tolerance);
    QFETCH(int, settledChecks);

    std::mt19937 random(7);
    std::vector<int> itemMs(Items);
    qint64 settledFromMs = 0;
    qint64 t = 0;
    for (int i = 0; i < Items; ++i) {
        int ms = 140;
        if (pace == QLatin1String("slow start") && i < 40)
            ms = 400;
        else if (pace == QLatin1String("fallback") && i < Items * 3 / 10)
            ms = 60;
        else if (pace == QLatin1String("faulty") && random() % 10 == 0)
            ms += 2 * 210;
        else if (pace.startsWith(QLatin1String("stall")) && i >= pace.section(' ', 1).toInt()
                 && i < pace.section(' ', 1).toInt() + 20)
            ms = 700;
        itemMs[size_t(i)] = ms;
        // A new pace is settled once it has filled the window, and the
        // estimate has had a few seconds to follow it.
        if (i > 0 && ms != itemMs[size_t(i - 1)] && pace != QLatin1String("faulty"))
            settledFromMs = t + TimeLeft::WindowMs + 3000;
        t += ms;
    }
    const qint64 endMs = t;

    TimeLeft timeLeft;
    timeLeft.start(0);
    QList<Shown> shown;     // every estimate given, with its time
    std::optional<Shown> last;
    t = 0;
    int checks = 0;
    for (int i = 0; i < Items; ++i) {
        t += itemMs[size_t(i)];
        const std::optional<double> left = timeLeft.update(t, double(i + 1) / Items);
        if (t < TimeLeft::QuietStartMs) {
            QVERIFY2(!left, qPrintable(QStringLiteral("an estimate at %1 ms").arg(t)));
            continue;
        }
        if (!left)
            continue;
        shown.append({t, *left});
        const double truth = (endMs - t) / 1000.0;
        if (t >= settledFromMs && i + 1 < Items) {
            ++checks;
            QVERIFY2(std::abs(*left - truth) <= tolerance * truth + 2,
                     qPrintable(QStringLiteral("%1 s shown, %2 s left, at %3 ms").arg(*left).arg(truth).arg(t)));
        }
    }
    QVERIFY2(checks >= settledChecks, qPrintable(QString::number(checks)));
    QCOMPARE(shown.last().seconds, 0.0);

    // What is shown at each whole second, counted down from the estimate
    // given last, is never contradicted one second later by more than half
    // of it (by a second, near the end).
    int compared = 0;
    int at = 0;
    std::optional<double> before;
    for (qint64 second = 0; second * 1000 <= endMs; ++second) {
        while (at < shown.size() && shown[at].atMs <= second * 1000)
            ++at;
        std::optional<double> now;
        if (at > 0)
            now = std::max(0.0, shown[at - 1].seconds - (second * 1000 - shown[at - 1].atMs) / 1000.0);
        if (before && now) {
            const double expected = std::max(0.0, *before - 1);
            QVERIFY2(std::abs(*now - expected) <= std::max(*before / 2, 1.0),
                     qPrintable(QStringLiteral("%1 s after %2 s at second %3").arg(*now).arg(*before).arg(second)));
            ++compared;
        }
        before = now;
    }
    QVERIFY(compared > endMs / 1000 - 10);
}

QTEST_APPLESS_MAIN(TestTimeLeft)
#include "tst_timeleft.moc"
