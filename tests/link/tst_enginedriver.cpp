// The engine's driver on a real serial channel over a pseudo-terminal, the
// module's side answered by the test: its pace (no tick while idle, the
// first an interval after a start), one end told per operation, and a stop
// taken before every step, the fast looks between ticks included.

#include "ConfigImage.h"
#include "EngineDriver.h"
#include "HeadlessView.h"
#include "PseudoTerminal.h"
#include "SerialChannel.h"
#include "SoundImage.h"
#include "TransferEngine.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// A module that answers every read at once with the byte's address, and
// counts the frames it got.
class Answerer : public QObject
{
public:
    explicit Answerer(Pty &pty) : m_pty(pty)
    {
        m_poll.setInterval(1);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            m_bytes += m_pty.readAvailable();
            while (m_bytes.size() >= 7) {
                const QByteArray frame = m_bytes.left(7);
                m_bytes.remove(0, 7);
                ++frames;
                if (beforeReply)
                    beforeReply(frames);
                if (frame.startsWith("@R"))
                    m_pty.send(QByteArray(1, frame.at(2)) + '*');
            }
        });
        m_poll.start();
    }

    int frames = 0;
    // Called with each frame's number before its reply leaves.
    std::function<void(int)> beforeReply;

private:
    Pty &m_pty;
    QTimer m_poll;
    QByteArray m_bytes;
};

struct Line
{
    Line() : engine(channel, view, config, sound), driver(channel, engine, EngineDriver::Ticking::WhileRunning) {}

    SerialChannel channel;
    HeadlessView view;
    ConfigImage config;
    SoundImage sound;
    TransferEngine engine;
    EngineDriver driver;
};

} // namespace

class TestEngineDriver : public QObject
{
    Q_OBJECT
private slots:
    void pace();
    void stopBeforeEveryStep_data();
    void stopBeforeEveryStep();
    void fastNeedsNoTick();
};

// No tick while idle; the first an interval after the start; one end told
// per operation, after which ticks stop again.
void TestEngineDriver::pace()
{
    Pty pty;
    QVERIFY(pty.isValid());
    Answerer module(pty);
    Line line;
    QVERIFY(line.channel.open(pty.slavePath()));
    QSignalSpy ended(&line.driver, &EngineDriver::operationEnded);
    QTest::qWait(3 * TransferEngine::TickIntervalMs);
    QCOMPARE(line.driver.ticks(), 0);

    QElapsedTimer clock;
    qint64 firstTickMs = -1;
    connect(&line.driver, &EngineDriver::tickStarting, this, [&] {
        if (firstTickMs < 0)
            firstTickMs = clock.elapsed();
    });
    clock.start();
    QVERIFY(line.driver.start([&] { line.engine.startConfigRead(); }));
    QVERIFY(line.driver.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QVERIFY(firstTickMs >= TransferEngine::TickIntervalMs - 5);
    QCOMPARE(line.view.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigRead});
    QVERIFY(!line.driver.isRunning());
    const int ticks = line.driver.ticks();
    QTest::qWait(3 * TransferEngine::TickIntervalMs);
    QCOMPARE(line.driver.ticks(), ticks);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(module.frames, 16);
}

void TestEngineDriver::stopBeforeEveryStep_data()
{
    QTest::addColumn<bool>("fast");
    QTest::newRow("tick pace") << false;
    // The reply's arrival makes a look that would send the next frame at once.
    QTest::newRow("fast, between ticks") << true;
}

// A stop asked for while a reply is on its way: the engine ends between
// frames, and the frame after it never leaves.
void TestEngineDriver::stopBeforeEveryStep()
{
    QFETCH(bool, fast);
    Pty pty;
    QVERIFY(pty.isValid());
    Answerer module(pty);
    Line line;
    QVERIFY(line.channel.open(pty.slavePath()));
    line.engine.setFastMode(fast);
    bool stop = false;
    line.driver.setStopRequest([&] { return stop; });
    constexpr int StopAt = 5;
    module.beforeReply = [&](int frame) { stop = stop || frame == StopAt; };
    QSignalSpy ended(&line.driver, &EngineDriver::operationEnded);

    QVERIFY(line.driver.start([&] { line.engine.startConfigRead(); }));
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QCOMPARE(line.view.outcomes, QList<TransferOutcome>{TransferOutcome::Cancelled});
    QTest::qWait(4 * TransferEngine::TickIntervalMs);
    QCOMPARE(module.frames, StopAt);
    // A stop still asked for starts nothing.
    QVERIFY(!line.driver.start([&] { line.engine.startConfigRead(); }));
    QVERIFY(line.engine.isIdle());
}

// At fast pace every look arms the next deadline itself, after a frame it
// sent too: with ticks 10 s apart, a read and the close after its last frame
// end before the first tick.
void TestEngineDriver::fastNeedsNoTick()
{
    Pty pty;
    QVERIFY(pty.isValid());
    Answerer module(pty);
    Line line;
    QVERIFY(line.channel.open(pty.slavePath()));
    line.engine.setFastMode(true);
    line.driver.timer()->setInterval(10000);
    QSignalSpy ended(&line.driver, &EngineDriver::operationEnded);

    QVERIFY(line.driver.start([&] { line.engine.startConfigRead(); }));
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
    QCOMPARE(line.view.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigRead});
    QCOMPARE(line.driver.ticks(), 0);
    QCOMPARE(module.frames, TransferEngine::plannedItems(TransferEngine::Operation::ConfigRead));
}

QTEST_GUILESS_MAIN(TestEngineDriver)
#include "tst_enginedriver.moc"
