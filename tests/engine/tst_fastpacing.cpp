// Fast pacing of the transfer engine on a line with a clock: replies arrive
// at given milliseconds after their frame, and the engine is told of them as
// the window's pacer would tell it, between the 70 ms ticks.

#include "ConfigImage.h"
#include "EngineView.h"
#include "LinkChannel.h"
#include "SoundImage.h"
#include "TransferEngine.h"

#include <QtTest>

#include <functional>
#include <map>

namespace {

// What happens to the reply of the frame with a given send number.
struct Fault
{
    enum Kind { Lost, Late, Split, Stray } kind;
    int ms = 0;       // Late: arrival; Split: the second byte's arrival
};
using Faults = QMap<int, Fault>;

class ClockedLine : public LinkChannel, public EngineView
{
public:
    void pollReceive() override
    {
        for (auto it = m_arriving.begin(); it != m_arriving.end() && it->first <= now;) {
            if (m_firstByteAt < 0)
                m_firstByteAt = it->first;
            m_rx += it->second;
            it = m_arriving.erase(it);
        }
    }
    void send(const QByteArray &frame) override
    {
        const int index = sent.size();
        sent.append({now, frame});
        m_sentAt = now;
        m_firstByteAt = -1;
        QByteArray answer = execute(frame);
        if (answer.isEmpty())
            return;
        const Fault fault = faults.value(index, Fault{Fault::Late, replyMs});
        switch (fault.kind) {
        case Fault::Lost:
            return;
        case Fault::Late:
            m_arriving.emplace(now + fault.ms, answer);
            return;
        case Fault::Split:
            m_arriving.emplace(now + replyMs, answer.left(1));
            m_arriving.emplace(now + fault.ms, answer.mid(1));
            return;
        case Fault::Stray:
            m_arriving.emplace(now + replyMs, QByteArray(1, '\x55') + answer);
            return;
        }
    }
    QByteArray &rxBuffer() override { return m_rx; }
    bool hasClock() const override { return true; }
    std::optional<int> firstByteDelayMs() const override
    {
        if (m_sentAt < 0 || m_firstByteAt < 0)
            return std::nullopt;
        return m_firstByteAt - m_sentAt;
    }
    std::optional<int> msSinceSend() const override
    {
        if (m_sentAt < 0)
            return std::nullopt;
        return now - m_sentAt;
    }

    void setProgress(int) override {}
    void setProgressVisible(bool) override {}
    void versionQueryStarted() override {}
    void versionReceived(std::uint8_t) override {}
    void configurationReceived() override {}
    void operationEnded(TransferOutcome outcome) override
    {
        outcomes.append(outcome);
        if (whileBoxOpen)
            whileBoxOpen();
    }

    // The next moment something happens on the line.
    int nextArrival() const { return m_arriving.empty() ? -1 : m_arriving.begin()->first; }

    struct Sent
    {
        int ms;
        QByteArray frame;
    };
    int now = 0;
    int replyMs = 10;
    Faults faults;
    QList<Sent> sent;
    QList<TransferOutcome> outcomes;
    std::array<std::uint8_t, 256> module{};
    std::function<void()> whileBoxOpen;

private:
    QByteArray execute(const QByteArray &f)
    {
        if (f.size() == 7 && f.at(1) == 'R')
            return QByteArray(1, char(module[std::uint8_t(f.at(2))])) + '*';
        if (f.size() == 7 && f.at(1) == 'W') {
            module[std::uint8_t(f.at(2))] = std::uint8_t(f.at(3));
            return "Y*";
        }
        if ((f.size() == 7 && f.at(1) == 'E') || f.size() == 38)
            return "Y*";
        return QByteArray();
    }

    QByteArray m_rx;
    std::multimap<int, QByteArray> m_arriving;
    int m_sentAt = -1;
    int m_firstByteAt = -1;
};

// The window's pacing without a window: ticks every 70 ms, and between them a
// look whenever bytes come in or a try's time is up.
struct Rig
{
    Rig()
    {
        engine.setFastMode(true);
        for (int a = 16; a <= 31; ++a) {
            line.module[std::size_t(a)] = std::uint8_t(0xA0 + a);
            config[a] = std::uint8_t(0x30 + a);
        }
    }

    void runUntilIdle(int limitMs = 60000)
    {
        int nextTick = TransferEngine::TickIntervalMs;
        while (!engine.isIdle() && line.now < limitMs) {
            int next = nextTick;
            const int arrival = line.nextArrival();
            // Bytes the engine did not look for wait for the next tick.
            if (arrival > line.now && arrival < next)
                next = arrival;
            const std::optional<int> deadline = engine.msUntilDeadline();
            if (deadline && line.now + *deadline < next)
                next = line.now + *deadline;
            line.now = qMax(line.now, next);
            if (line.now == nextTick) {
                engine.tick();
                ticks.append(line.now);
                nextTick += TransferEngine::TickIntervalMs;
            } else {
                engine.lineEvent();
            }
        }
    }

    QList<int> sendTimes() const
    {
        QList<int> times;
        for (const auto &s : line.sent)
            times << s.ms;
        return times;
    }

    ClockedLine line;
    ConfigImage config;
    SoundImage sound;
    TransferEngine engine{line, line, config, sound};
    QList<int> ticks;
};

} // namespace

Q_DECLARE_METATYPE(Faults)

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
};

void TestFastPacing::configurationWrite_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QList<int>>("firstSendTimes");
    QTest::addColumn<int>("frames");       // X not counted
    QTest::addColumn<TransferOutcome>("outcome");

    // The first frame leaves at once, every other the moment its
    // predecessor's reply is whole.
    QTest::newRow("replies whole in one read")
        << Faults{} << QList<int>{0, 10, 20, 30} << 16 << TransferOutcome::ConfigWritten;
    // A reply in pieces is normal at this pace: the line delivers bytes as
    // they come.
    QTest::newRow("a reply split over two reads")
        << Faults{{1, {Fault::Split, 25}}} << QList<int>{0, 10, 35, 45} << 16 << TransferOutcome::ConfigWritten;
    // A stray byte spoils the try: it runs out 210 ms after its send and is
    // repeated; a quiet line and a read-back follow.
    QTest::newRow("a stray byte in front of a reply")
        << Faults{{1, {Fault::Stray, 0}}} << QList<int>{0, 10, 220, 490} << 33 << TransferOutcome::ConfigWritten;
    QTest::newRow("a reply late after its try ran out")
        << Faults{{1, {Fault::Late, 300}}} << QList<int>{0, 10, 220} << 33 << TransferOutcome::ConfigWritten;
    QTest::newRow("never answered: three tries of 210 ms")
        << Faults{{1, {Fault::Lost, 0}}, {2, {Fault::Lost, 0}}, {3, {Fault::Lost, 0}}} << QList<int>{0, 10, 220, 430}
        << 4 << TransferOutcome::ConfigWriteFailed;
}

void TestFastPacing::configurationWrite()
{
    QFETCH(Faults, faults);
    QFETCH(QList<int>, firstSendTimes);
    QFETCH(int, frames);
    QFETCH(TransferOutcome, outcome);

    Rig r;
    r.line.faults = faults;
    r.engine.startConfigWrite();
    r.runUntilIdle();

    QCOMPARE(r.line.outcomes, QList<TransferOutcome>{outcome});
    QCOMPARE(r.sendTimes().mid(0, firstSendTimes.size()), firstSendTimes);
    const int finish = outcome == TransferOutcome::ConfigWritten ? 1 : 0;
    QCOMPARE(r.line.sent.size(), frames + finish);
    // The same frames in the same order as at tick pace: W10 to W1F, then a
    // read-back where anything was unusual.
    for (int i = 0, a = 0x10; i < qMin(16, frames); ++i) {
        const QByteArray f = r.line.sent[i].frame;
        if (i > 0 && f == r.line.sent[i - 1].frame)
            continue;
        QCOMPARE(int(std::uint8_t(f.at(2))), a++);
    }
    if (outcome == TransferOutcome::ConfigWritten) {
        for (int a = 16; a <= 31; ++a)
            QCOMPARE(r.line.module[std::size_t(a)], r.config[a]);
        QCOMPARE(r.line.sent.last().frame, QByteArray("@X0000*"));
    }
}

// After three items needed a repeat, the rest goes at tick pace: every later
// frame leaves at a tick.
void TestFastPacing::fallsBackToTicks()
{
    Rig r;
    r.line.faults = {{2, {Fault::Lost, 0}}, {4, {Fault::Lost, 0}}, {6, {Fault::Lost, 0}}};
    r.engine.startConfigRead();
    r.runUntilIdle();

    QCOMPARE(r.line.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigRead});
    QVERIFY(r.engine.status().retriedItems >= 3 || r.engine.isIdle());
    // Frames 0..6 are the fast part with its three repeats; from the third
    // repeat on, frames go out at ticks.
    const QList<int> times = r.sendTimes();
    QVERIFY(times.size() > 9);
    for (int i = 8; i < times.size(); ++i)
        QVERIFY2(times[i] % TransferEngine::TickIntervalMs == 0, qPrintable(QString::number(times[i])));
    QVERIFY(times[1] % TransferEngine::TickIntervalMs != 0);
    for (int a = 16; a <= 31; ++a)
        QCOMPARE(r.config[a], r.line.module[std::size_t(a)]);
}

void TestFastPacing::busyRequestsDropped()
{
    Rig r;
    r.engine.startConfigRead();
    QCOMPARE(r.line.sent.size(), 1);
    r.engine.startConfigWrite();
    r.engine.startSoundUpload();
    r.engine.startVersionQuery();
    r.engine.testSound();
    QCOMPARE(r.line.sent.size(), 1);
    QCOMPARE(r.engine.status().operation, TransferEngine::Operation::ConfigRead);
    r.runUntilIdle();
    QCOMPARE(r.line.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigRead});
}

// The box that ends a fast operation opens with the engine idle; the ticks
// and looks that run under it send nothing.
void TestFastPacing::nestedTicksUnderTheLastBox()
{
    Rig r;
    int sentAtBox = -1;
    bool idleUnderBox = false;
    r.line.whileBoxOpen = [&] {
        sentAtBox = r.line.sent.size();
        for (int i = 0; i < 5; ++i) {
            r.line.now += 70;
            r.engine.tick();
            r.engine.lineEvent();
        }
        idleUnderBox = r.engine.isIdle() && !r.engine.msUntilDeadline();
    };
    r.engine.startConfigWrite();
    r.runUntilIdle();
    QCOMPARE(r.line.outcomes, QList<TransferOutcome>{TransferOutcome::ConfigWritten});
    QVERIFY(idleUnderBox);
    // Nothing but the finish frame after the box.
    QCOMPARE(r.line.sent.size(), sentAtBox + 1);
}

void TestFastPacing::uploadAtReplySpeed()
{
    Rig r;
    r.line.replyMs = 3;
    r.engine.startSoundUpload();
    r.runUntilIdle(100000);
    QCOMPARE(r.line.outcomes, QList<TransferOutcome>{TransferOutcome::SoundUploaded});
    QCOMPARE(r.line.sent.size(), 1322);
    // 1322 frames a reply apart: no tick in between.
    QCOMPARE(r.sendTimes().last(), 1321 * 3);
}

QTEST_GUILESS_MAIN(TestFastPacing)
#include "tst_fastpacing.moc"
