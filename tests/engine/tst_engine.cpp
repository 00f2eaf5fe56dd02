#include "ConfigImage.h"
#include "EngineView.h"
#include "LinkChannel.h"
#include "SoundImage.h"
#include "Texts.h"
#include "TransferEngine.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <functional>

namespace {

// Bytes that reach the program `delay` ticks after the tick of the send.
// Bytes that reach the program `delay` ticks after the tick of the send; with
// `ms` set, the line also tells that they came that many milliseconds after
// the latest send.
struct Piece
{
    int delay;
    QByteArray bytes;
    int ms = -1;
};
// What the module answers to the frame with a given send number instead of
// its own answer one tick later. An empty list: the frame never arrived.
using Script = QMap<int, QList<Piece>>;
// Send number -> ticks after its answer at which the module answers again.
using Repeats = QMap<int, int>;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

QString hex(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// "R10", "W1F", "E1040", "B7E00", "G", "T", "X": enough to compare frame orders.
QString describe(const QByteArray &f)
{
    auto at = [&](int i) { return static_cast<quint8>(f.at(i)); };
    if (f.size() == 7 && f.at(0) == '@') {
        const char letter = f.at(1);
        if (letter == 'R' || letter == 'W')
            return QLatin1Char(letter) + hex(at(2), 2);
        if (letter == 'E')
            return QLatin1Char('E') + hex(at(2) | at(3) << 8, 4);
        return QString(QLatin1Char(letter));
    }
    if (f.size() == 38 && f.at(0) == '$')
        return QLatin1Char('B') + hex(at(1) | at(2) << 8, 4);
    return QStringLiteral("?") + QString::fromLatin1(f.toHex());
}

// The block frame as the module expects it, built here from the image.
QByteArray encodeBlock(int address, const SoundImage &image)
{
    const int lo = address & 0xFF;
    const int hi = address >> 8;
    QByteArray f = bytes({'$', lo, hi, lo});
    int sum = lo + hi + lo;
    for (int i = 0; i < 32; ++i) {
        const int sample = image[address - 0x1000 + i];
        f.append(static_cast<char>(sample));
        sum += sample;
    }
    f.append(static_cast<char>((256 - sum % 256) % 256));
    f.append('*');
    return f;
}

QStringList uploadOrder()
{
    QStringList order;
    for (int a = 0x1000; a <= 0x7E00; a += 64) {
        order << QLatin1Char('E') + hex(a, 4) << QLatin1Char('B') + hex(a, 4);
        if (a + 32 <= 0x7E00)
            order << QLatin1Char('B') + hex(a + 32, 4);
    }
    return order;
}

void fillPseudoRandom(SoundImage &image, quint32 seed)
{
    for (auto &b : image.bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
}

class ScriptedChannel : public LinkChannel
{
public:
    struct Sent
    {
        int tick;
        QByteArray frame;
    };

    explicit ScriptedChannel(QStringList &events) : m_events(events) {}

    void deliver(int atTick, const QByteArray &b)
    {
        QVERIFY2(atTick > tick, "bytes scheduled for a tick already run");
        m_arriving[atTick] += b;
    }

    void deliver(int atTick, const QByteArray &b, int ms)
    {
        deliver(atTick, b);
        if (ms >= 0)
            m_arrivalMs[atTick] = ms;
    }

    void pollReceive() override
    {
        const QByteArray arriving = m_arriving.take(tick);
        if (!arriving.isEmpty() && m_arrivalMs.contains(tick) && !m_firstByteMs)
            m_firstByteMs = m_arrivalMs.value(tick);
        m_rx += arriving;
    }
    std::optional<int> firstByteDelayMs() const override { return m_firstByteMs; }
    void send(const QByteArray &frame) override
    {
        m_firstByteMs.reset();
        sent.append({tick, frame});
        m_events << QStringLiteral("send ") + describe(frame);
        if (onSend)
            onSend(static_cast<int>(sent.size()) - 1, frame);
    }
    QByteArray &rxBuffer() override { return m_rx; }

    QStringList sentSummary() const
    {
        QStringList s;
        for (const Sent &x : sent)
            s << QString::number(x.tick) + QLatin1Char(':') + describe(x.frame);
        return s;
    }

    int tick = 0;
    QList<Sent> sent;
    std::function<void(int index, const QByteArray &frame)> onSend;

private:
    QStringList &m_events;
    QByteArray m_rx;
    QMap<int, QByteArray> m_arriving;
    QMap<int, int> m_arrivalMs;
    std::optional<int> m_firstByteMs;
};

class RecordingView : public EngineView
{
public:
    struct Box
    {
        QString kind;
        QString text;
        int tick;
        bool idle;
        bool barVisible;
    };

    explicit RecordingView(QStringList &events) : m_events(events) {}

    void setProgress(int percent) override
    {
        positions << percent;
        m_events << QStringLiteral("position %1").arg(percent);
    }
    void setProgressVisible(bool visible) override
    {
        barVisible = visible;
        m_events << QStringLiteral("bar %1").arg(visible);
    }
    void versionQueryStarted() override { caption(Texts::versionUnknown()); }
    void versionReceived(std::uint8_t version) override { caption(Texts::versionCaption(version)); }
    void configurationReceived() override { m_events << QStringLiteral("configToControls"); }
    void operationEnded(TransferOutcome outcome) override
    {
        outcomes << outcome;
        const QString text = Texts::outcomeText(outcome);
        if (text.isEmpty())
            return;
        const QString kind = Texts::outcomeIsWarning(outcome) ? QStringLiteral("warning") : QStringLiteral("information");
        boxes.append({kind, text, currentTick(), engineIdle(), barVisible});
        m_events << kind + QStringLiteral(": ") + text;
        if (whileBoxOpen)
            whileBoxOpen();
        m_events << QStringLiteral("closed");
    }

    std::function<int()> currentTick;
    std::function<bool()> engineIdle;
    std::function<void()> whileBoxOpen;

    QList<int> positions;
    QList<Box> boxes;
    QList<TransferOutcome> outcomes;
    bool barVisible = false;
    QString shownCaption = QStringLiteral("??");

private:
    void caption(const QString &text)
    {
        shownCaption = text;
        m_events << QStringLiteral("caption ") + text;
    }

    QStringList &m_events;
};

// The KV8 as this test knows it: configuration bytes, flash-like sound
// memory that must be erased before a block goes in, and a script of
// answers that differ from the normal one.
class Module
{
public:
    Module(ScriptedChannel &channel, const SoundImage &image) : m_channel(channel), m_image(image)
    {
        for (int a = 0; a < 256; ++a)
            config[a] = static_cast<std::uint8_t>(0xA0 + 7 * a);
        config[16] = 0x00;
        config[17] = '@';
        config[25] = '*';
        config[26] = '$';
        memory.fill(0xFF);
    }

    void receive(int index, const QByteArray &f)
    {
        const bool lost = script.contains(index) && script[index].isEmpty();
        QByteArray answer;
        if (!lost)
            answer = act(f);
        if (script.contains(index)) {
            for (const Piece &p : script[index])
                m_channel.deliver(m_channel.tick + p.delay, p.bytes, p.ms);
        } else if (!answer.isEmpty()) {
            m_channel.deliver(m_channel.tick + replyDelay, answer);
            if (repeatAfter.contains(index))
                m_channel.deliver(m_channel.tick + replyDelay + repeatAfter[index], answer);
        }
    }

    std::array<std::uint8_t, 256> config{};
    std::array<std::uint8_t, 0x8000> memory{};
    std::array<bool, 0x8000> erased{};
    int version = 0x1A;
    // Ticks from a frame to the module's own answer, and for some frames
    // (by send number) the ticks after which it answers once more.
    int replyDelay = 1;
    QMap<int, int> repeatAfter;
    int erases = 0;
    int blocks = 0;
    Script script;
    QStringList errors;

private:
    QByteArray act(const QByteArray &f)
    {
        const QString what = describe(f);
        auto at = [&](int i) { return static_cast<quint8>(f.at(i)); };
        if (f.size() == 7 && f.at(0) == '@') {
            if (f.at(5) != '0' || f.at(6) != '*')
                errors << what + QStringLiteral(": bad tail");
            switch (f.at(1)) {
            case 'G':
            case 'T':
            case 'X':
                if (f.mid(2, 3) != "000")
                    errors << what + QStringLiteral(": fillers");
                return f.at(1) == 'G' ? bytes({'V', 0, version, '*'}) : QByteArray();
            case 'R':
                if (f.mid(3, 2) != "00")
                    errors << what + QStringLiteral(": fillers");
                return bytes({config[at(2)], '*'});
            case 'W':
                if (at(4) != at(2))
                    errors << what + QStringLiteral(": address repeat");
                config[at(2)] = at(3);
                return "Y*";
            case 'E': {
                const int a = at(2) | at(3) << 8;
                if (at(4) != at(2) || (a - 0x1000) % 64 != 0 || a < 0x1000 || a > 0x7E00)
                    errors << what + QStringLiteral(": bad erase");
                for (int i = a; i < a + 64 && i < 0x8000; ++i) {
                    memory[i] = 0xFF;
                    erased[i] = true;
                }
                ++erases;
                return "Y*";
            }
            default:
                break;
            }
        } else if (f.size() == 38 && f.at(0) == '$') {
            const int a = at(1) | at(2) << 8;
            int sum = 0;
            for (int i = 1; i <= 36; ++i)
                sum += at(i);
            if (sum % 256 != 0)
                errors << what + QStringLiteral(": checksum");
            if (f != encodeBlock(a, m_image))
                errors << what + QStringLiteral(": not the image's block");
            for (int i = a; i < a + 32; ++i) {
                if (!erased[i])
                    errors << what + QStringLiteral(": written without erase");
                memory[i] = at(4 + i - a);
                erased[i] = false;
            }
            ++blocks;
            return "Y*";
        }
        errors << what + QStringLiteral(": unknown frame");
        return QByteArray();
    }

    ScriptedChannel &m_channel;
    const SoundImage &m_image;
};

// Engine, scripted line and module, recording window. Every box runs three
// nested ticks unless a test says otherwise; nothing may be sent and the
// engine must stay idle during them.
struct Rig
{
    Rig()
    {
        channel.onSend = [this](int index, const QByteArray &f) {
            if (moduleConnected)
                module.receive(index, f);
        };
        view.currentTick = [this] { return channel.tick; };
        view.engineIdle = [this] { return engine.isIdle(); };
        view.whileBoxOpen = [this] { nestedTicks(3); };
    }

    void tick()
    {
        ++channel.tick;
        engine.tick();
    }

    void nestedTicks(int n)
    {
        const auto sentBefore = channel.sent.size();
        for (int i = 0; i < n; ++i) {
            tick();
            if (!engine.isIdle())
                nestedTrouble << QStringLiteral("busy in a nested tick %1").arg(channel.tick);
        }
        if (channel.sent.size() != sentBefore)
            nestedTrouble << QStringLiteral("sent from a nested tick");
    }

    void runUntilIdle(int limit = 4000)
    {
        while (!engine.isIdle() && channel.tick < limit) {
            if (beforeTick)
                beforeTick();
            tick();
        }
    }

    QStringList events;
    ScriptedChannel channel{events};
    RecordingView view{events};
    ConfigImage config;
    SoundImage sound;
    TransferEngine engine{channel, view, config, sound};
    Module module{channel, sound};
    bool moduleConnected = true;
    std::function<void()> beforeTick;
    QStringList nestedTrouble;
};

struct Snapshot
{
    TransferEngine::Status status;
    qsizetype sent;
    QStringList events;
    QByteArray rx;
    bool operator==(const Snapshot &o) const
    {
        const TransferEngine::Status &a = status, &b = o.status;
        return a.operation == b.operation && a.item == b.item && a.phase == b.phase
            && a.waitTicks == b.waitTicks && a.address == b.address && a.endAddress == b.endAddress
            && a.retries == b.retries && a.blocksUntilErase == b.blocksUntilErase && sent == o.sent
            && events == o.events && rx == o.rx;
    }
};

Snapshot snapshot(Rig &r)
{
    return {r.engine.status(), r.channel.sent.size(), r.events, r.channel.rxBuffer()};
}

// The read of byte 17 has gone out and no wait tick has run for it yet.
bool readWaitingForSecondByte(const TransferEngine::Status &s)
{
    return s.operation == TransferEngine::Operation::ConfigRead && s.item == TransferEngine::Item::ConfigByte
        && s.phase == TransferEngine::Phase::Wait && s.waitTicks == 0 && s.address == 17;
}

const QList<int> ConfigPositions = {52, 55, 58, 61, 65, 68, 71, 74, 77, 81, 84, 87, 90, 94, 97, 100};

} // namespace

Q_DECLARE_METATYPE(Piece)
Q_DECLARE_METATYPE(Script)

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
    QTest::addColumn<Script>("script");
    QTest::addColumn<QStringList>("firstSends");
    QTest::addColumn<int>("sendCount");    // X not counted
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("boxTick");
    QTest::addColumn<int>("itemsDone");
    QTest::addColumn<int>("byte16");

    const QList<Piece> lost;
    const QString readDone = QStringLiteral("information: Data načteny ");
    const QString writeDone = QStringLiteral("information: Data uloženy ");
    const QString readFailed = QStringLiteral("warning: Chyba čtení dat !");
    const QString writeFailed = QStringLiteral("warning: Chyba zapisu dat !");

    // Rows of one clean exchange keep their ticks; after anything unusual the
    // next frame waits for a quiet line, and a read-back of the sixteen bytes
    // (R10 to R1F, not moving the bar) comes before success.
    QTest::newRow("read, every reply at once")
        << false << Script{} << QStringList{"1:R10", "3:R11", "5:R12"} << 16 << false << readDone
        << 32 << 16 << 0x00;
    QTest::newRow("read, reply in the third wait tick counts, then a quiet gap")
        << false << Script{{0, {{3, bytes({0x00, '*'})}}}} << QStringList{"1:R10", "7:R11", "9:R12"}
        << 32 << true << readDone << 103 << 16 << 0x00;
    QTest::newRow("read, none looked for in a fourth tick")
        << false << Script{{0, {{4, bytes({0x77, '*'})}}}}
        << QStringList{"1:R10", "5:R10", "11:R11"} << 33 << true << readDone << 107 << 16 << 0x00;
    QTest::newRow("read, two time-outs per address, each address a fresh budget")
        << false << Script{{0, lost}, {1, lost}, {3, lost}, {4, lost}}
        << QStringList{"1:R10", "5:R10", "9:R10", "19:R11", "23:R11", "27:R11", "37:R12"} << 36 << true
        << readDone << 131 << 16 << 0x00;
    QTest::newRow("read, third time-out fails after 12 ticks")
        << false << Script{{0, lost}, {1, lost}, {2, lost}} << QStringList{"1:R10", "5:R10", "9:R10"}
        << 3 << false << readFailed << 12 << 0 << 0xFF;
    QTest::newRow("read, failure at the second address keeps the first byte")
        << false << Script{{1, lost}, {2, lost}, {3, lost}}
        << QStringList{"1:R10", "3:R11", "7:R11", "11:R11"} << 4 << false << readFailed << 14 << 1 << 0x00;
    QTest::newRow("read, stray byte in front spoils the try, the repeat recovers")
        << false << Script{{0, {{1, bytes({0x55, 0x00, '*'})}}}}
        << QStringList{"1:R10", "5:R10", "11:R11"} << 33 << true << readDone << 107 << 16 << 0x00;
    QTest::newRow("read, reply in pieces over two ticks")
        << false << Script{{0, {{1, bytes({0x00})}, {2, bytes({'*'})}}}}
        << QStringList{"1:R10", "6:R11"} << 32 << true << readDone << 102 << 16 << 0x00;
    QTest::newRow("read, a late value the module does not hold fails the read-back")
        << false << Script{{0, {{1, bytes({0x33})}, {3, bytes({'*'})}}}}
        << QStringList{"1:R10", "7:R11"} << 17 << true << readFailed << 43 << 16 << 0x33;
    QTest::newRow("read, garbage three times")
        << false
        << Script{{0, {{1, "garbage!"}}}, {1, {{2, bytes({0xFF, 0xFE, 0xFD})}}}, {2, {{1, "*"}, {2, "Y"}}}}
        << QStringList{"1:R10", "5:R10", "9:R10"} << 3 << false << readFailed << 12 << 0 << 0xFF;
    QTest::newRow("read, acknowledgement taken as the value 0x59")
        << false << Script{{0, {{1, "Y*"}}}} << QStringList{"1:R10", "3:R11"} << 16 << false << readDone << 32
        << 16 << 0x59;
    QTest::newRow("read, value '*' arrives as two stars")
        << false << Script{{0, {{1, "**"}}}} << QStringList{"1:R10", "3:R11"} << 16 << false << readDone << 32
        << 16 << 0x2A;
    QTest::newRow("read, a second reply after the taken one: quiet gap, read-back")
        << false << Script{{0, {{1, bytes({0x00, '*'})}, {2, bytes({0x00, '*'})}}}}
        << QStringList{"1:R10", "6:R11", "8:R12"} << 32 << true << readDone << 102 << 16 << 0x00;

    QTest::newRow("write, every write acknowledged")
        << true << Script{} << QStringList{"1:W10", "3:W11", "5:W12"} << 16 << false << writeDone << 32 << 16
        << -1;
    QTest::newRow("write, acknowledgement in the third wait tick counts")
        << true << Script{{0, {{3, "Y*"}}}} << QStringList{"1:W10", "7:W11"} << 32 << true << writeDone << 103
        << 16 << -1;
    QTest::newRow("write, late acknowledgement is not looked for")
        << true << Script{{0, {{4, "Y*"}}}} << QStringList{"1:W10", "5:W10", "11:W11"} << 33 << true
        << writeDone << 107 << 16 << -1;
    QTest::newRow("write, two time-outs then success, next address a fresh budget")
        << true << Script{{0, lost}, {1, lost}, {3, lost}, {4, lost}}
        << QStringList{"1:W10", "5:W10", "9:W10", "19:W11", "23:W11", "27:W11", "37:W12"} << 36 << true
        << writeDone << 131 << 16 << -1;
    QTest::newRow("write, stray byte in front spoils the try")
        << true << Script{{0, {{1, bytes({0x00, 'Y', '*'})}}}}
        << QStringList{"1:W10", "5:W10", "11:W11"} << 33 << true << writeDone << 107 << 16 << -1;
    QTest::newRow("write, acknowledgement in two pieces")
        << true << Script{{0, {{1, "Y"}, {2, "*"}}}} << QStringList{"1:W10", "6:W11"} << 32 << true
        << writeDone << 102 << 16 << -1;
    QTest::newRow("write, third time-out fails after 12 ticks")
        << true << Script{{5, lost}, {6, lost}, {7, {{1, "*Y"}}}}
        << QStringList{"1:W10", "3:W11", "5:W12", "7:W13", "9:W14", "11:W15", "15:W15", "19:W15"}
        << 8 << false << writeFailed << 22 << 5 << -1;
}

void TestTransferEngine::configTransfer()
{
    QFETCH(bool, write);
    QFETCH(Script, script);
    QFETCH(QStringList, firstSends);
    QFETCH(int, sendCount);
    QFETCH(bool, readBack);
    QFETCH(QString, box);
    QFETCH(int, boxTick);
    QFETCH(int, itemsDone);
    QFETCH(int, byte16);

    Rig r;
    r.module.script = script;
    const ConfigImage before;
    if (write) {
        const int values[16] = {0xF9, 0x00, 7, 3, 50, '*', '@', '$', 0x80, 0xFF, 1, 2, 3, 4, 5, 0x59};
        for (int i = 0; i < 16; ++i)
            r.config[16 + i] = static_cast<std::uint8_t>(values[i]);
        r.engine.startConfigWrite();
    } else {
        r.engine.startConfigRead();
    }
    QCOMPARE(r.view.barVisible, true);
    QVERIFY(r.channel.sent.isEmpty());
    r.runUntilIdle(200);

    const QStringList sends = r.channel.sentSummary();
    const bool success = box.startsWith(QLatin1String("information"));
    QCOMPARE(sends.mid(0, firstSends.size()), firstSends);
    QVERIFY(sends.size() >= sendCount);
    // Every completed row answers its last item in the tick after the send;
    // a read-back's last value is confirmed by three quiet ticks after that.
    if (success)
        QCOMPARE(sends[sendCount - 1], QString::number(boxTick - (readBack ? 4 : 1)) + (write && !readBack ? ":W1F" : ":R1F"));
    if (readBack && success) {
        QStringList pass;
        for (int a = 0x10; a <= 0x1F; ++a)
            pass << QStringLiteral("R%1").arg(a, 2, 16).toUpper();
        QStringList last;
        for (const QString &x : sends.mid(sendCount - 16, 16))
            last << x.section(QLatin1Char(':'), 1);
        QCOMPARE(last, pass);
    }
    QCOMPARE(r.module.errors, QStringList());
    QCOMPARE(r.nestedTrouble, QStringList());

    QCOMPARE(r.view.boxes.size(), 1);
    const RecordingView::Box &b = r.view.boxes.first();
    QCOMPARE(b.kind + QStringLiteral(": ") + b.text, box);
    QCOMPARE(b.tick, boxTick);
    QVERIFY(b.idle);
    QCOMPARE(b.barVisible, !success);
    QCOMPARE(r.view.barVisible, false);
    QCOMPARE(r.view.positions, QList<int>{0} + ConfigPositions.mid(0, itemsDone));

    const int boxAt = static_cast<int>(r.events.indexOf(box));
    const int closedAt = static_cast<int>(r.events.indexOf(QStringLiteral("closed"), boxAt));
    const int hiddenAt = static_cast<int>(r.events.lastIndexOf(QStringLiteral("bar 0")));
    QVERIFY(success ? hiddenAt < boxAt : hiddenAt > closedAt);
    QCOMPARE(r.events.contains(QStringLiteral("configToControls")), success && !write);
    if (success && !write)
        QCOMPARE(r.events.indexOf(QStringLiteral("configToControls")), boxAt - 1);

    if (write) {
        // The finish frame only after a complete write, and only once its box is closed.
        const qsizetype finishAt = r.events.indexOf(QStringLiteral("send X"));
        QCOMPARE(finishAt >= 0, success);
        QCOMPARE(r.channel.sent.size(), sendCount + (success ? 1 : 0));
        if (success) {
            QCOMPARE(finishAt, closedAt + 1);
            QCOMPARE(r.channel.sent.last().frame, QByteArray("@X0000*"));
        }
        for (int a = 16; a < 16 + itemsDone; ++a)
            QCOMPARE(r.module.config[a], r.config[a]);
    } else {
        QCOMPARE(r.channel.sent.size(), sendCount);
        if (byte16 >= 0)
            QCOMPARE(int(r.config[16]), byte16);
        for (int a = 17; a < 16 + itemsDone; ++a)
            QCOMPARE(r.config[a], r.module.config[a]);
        for (int a = 16 + qMax(itemsDone, 1); a < 256; ++a)
            QCOMPARE(r.config[a], before[a]);
    }
}

void TestTransferEngine::silentModule_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QStringList>("sends");
    QTest::addColumn<QString>("warning");

    QTest::newRow("read") << 0 << QStringList{"1:R10", "5:R10", "9:R10"}
                          << QStringLiteral("Chyba čtení dat !");
    QTest::newRow("write") << 1 << QStringList{"1:W10", "5:W10", "9:W10"}
                           << QStringLiteral("Chyba zapisu dat !");
    QTest::newRow("upload") << 2 << QStringList{"1:E1000", "5:E1000", "9:E1000"}
                            << QStringLiteral("Chyba mazani dat !");
    QTest::newRow("version query") << 3 << QStringList{"0:G"} << QString();
}

// No port open: frames go nowhere and nothing ever comes back.
void TestTransferEngine::silentModule()
{
    QFETCH(int, operation);
    QFETCH(QStringList, sends);
    QFETCH(QString, warning);

    Rig r;
    r.moduleConnected = false;
    switch (operation) {
    case 0: r.engine.startConfigRead(); break;
    case 1: r.engine.startConfigWrite(); break;
    case 2: r.engine.startSoundUpload(); break;
    default: r.engine.startVersionQuery(); break;
    }
    r.runUntilIdle(100);

    QCOMPARE(r.channel.sentSummary(), sends);
    QCOMPARE(r.nestedTrouble, QStringList());
    if (warning.isEmpty()) {
        QCOMPARE(r.channel.tick, 2);
        QVERIFY(r.view.boxes.isEmpty());
        QCOMPARE(r.view.shownCaption, QStringLiteral("??"));
        return;
    }
    QCOMPARE(r.view.boxes.size(), 1);
    QCOMPARE(r.view.boxes[0].kind, QStringLiteral("warning"));
    QCOMPARE(r.view.boxes[0].text, warning);
    QCOMPARE(r.view.boxes[0].tick, 12);
    QVERIFY(r.view.boxes[0].idle);
    QCOMPARE(r.view.boxes[0].barVisible, true);
    QCOMPARE(r.view.barVisible, false);
    QCOMPARE(r.view.positions, QList<int>{0});
    QCOMPARE(r.engine.status().retries, 3);
}

void TestTransferEngine::versionQuery_data()
{
    QTest::addColumn<QByteArray>("stale");
    QTest::addColumn<QList<Piece>>("arriving");
    QTest::addColumn<QString>("caption");

    QTest::newRow("0x1A gives KV 1.10")
        << QByteArray() << QList<Piece>{{1, bytes({'V', 0, 0x1A, '*'})}} << QStringLiteral("KV 1.10");
    QTest::newRow("0xF0 in the second wait tick")
        << QByteArray() << QList<Piece>{{2, bytes({'V', 'K', 0xF0, '*'})}} << QStringLiteral("KV 15.0");
    QTest::newRow("a stray zero in front shows no version")
        << QByteArray() << QList<Piece>{{1, bytes({0, 'V', 'K', 0x1A, '*'})}} << QStringLiteral("??");
    QTest::newRow("four bytes not ending in '*' are no reply")
        << QByteArray() << QList<Piece>{{1, bytes({0, 0, 0xF0, 0})}} << QStringLiteral("??");
    QTest::newRow("reply in two pieces")
        << QByteArray() << QList<Piece>{{1, "V"}, {2, bytes({0, 0x27, '*'})}} << QStringLiteral("KV 2.7");
    QTest::newRow("reply in the third tick is too late")
        << QByteArray() << QList<Piece>{{3, bytes({'V', 0, 0x1A, '*'})}} << QStringLiteral("??");
    QTest::newRow("no reply") << QByteArray() << QList<Piece>{} << QStringLiteral("??");
    QTest::newRow("three bytes are no reply")
        << QByteArray() << QList<Piece>{{1, bytes({'V', 0, 0x1A})}} << QStringLiteral("??");
    QTest::newRow("bytes left from before are dropped at the send")
        << bytes({'V', 0, 0x55, '*'}) << QList<Piece>{} << QStringLiteral("??");
}

void TestTransferEngine::versionQuery()
{
    QFETCH(QByteArray, stale);
    QFETCH(QList<Piece>, arriving);
    QFETCH(QString, caption);

    Rig r;
    r.moduleConnected = false;
    r.view.shownCaption = QStringLiteral("KV 9.9");
    r.channel.rxBuffer() = stale;
    for (const Piece &p : arriving)
        r.channel.deliver(p.delay, p.bytes);

    r.engine.startVersionQuery();
    QCOMPARE(r.channel.sentSummary(), QStringList{"0:G"});
    QCOMPARE(r.channel.sent[0].frame, QByteArray("@G0000*"));
    QCOMPARE(r.view.shownCaption, QStringLiteral("??"));
    QCOMPARE(r.engine.status().operation, TransferEngine::Operation::VersionQuery);
    QCOMPARE(r.engine.status().phase, TransferEngine::Phase::Wait);

    r.tick();
    r.tick();
    QVERIFY(r.engine.isIdle());
    r.tick();
    r.tick();
    QCOMPARE(r.view.shownCaption, caption);
    QCOMPARE(r.channel.sent.size(), 1);
    QVERIFY(r.view.boxes.isEmpty());
    QVERIFY(r.view.positions.isEmpty());
}

void TestTransferEngine::soundTestSendsAndAwaitsNothing()
{
    Rig r;
    r.module.script[0] = {{1, "OK"}};
    r.channel.rxBuffer() = "stale";
    r.engine.testSound();
    QCOMPARE(r.channel.sentSummary(), QStringList{"0:T"});
    QCOMPARE(r.channel.sent[0].frame, QByteArray("@T0000*"));
    QCOMPARE(r.channel.rxBuffer(), QByteArray());
    QVERIFY(r.engine.isIdle());

    for (int i = 0; i < 5; ++i)
        r.tick();
    QCOMPARE(r.channel.rxBuffer(), QByteArray("OK"));
    QCOMPARE(r.channel.sent.size(), 1);

    r.engine.startVersionQuery();
    QCOMPARE(r.channel.rxBuffer(), QByteArray());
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
    r.channel.rxBuffer() += "x";

    const ConfigImage image = r.config;
    const Snapshot before = snapshot(r);
    r.engine.startVersionQuery();
    r.engine.testSound();
    r.engine.startConfigRead();
    r.engine.startConfigWrite();
    r.engine.startSoundUpload();
    QVERIFY(snapshot(r) == before);
    QVERIFY(r.config.bytes == image.bytes);

    r.channel.rxBuffer().chop(1);
    r.runUntilIdle();
    QCOMPARE(r.module.errors, QStringList());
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
    QCOMPARE(r.engine.status().address, 18);

    r.config[16] = 0xF9;
    r.config[20] = 77;
    r.engine.startConfigWrite();
    QCOMPARE(r.engine.status().operation, TransferEngine::Operation::ConfigRead);
    QCOMPARE(r.engine.status().phase, TransferEngine::Phase::Send);

    r.runUntilIdle(200);
    for (const auto &s : r.channel.sent)
        QVERIFY(describe(s.frame).startsWith(QLatin1Char('R')));
    QCOMPARE(r.channel.sent.size(), 16);
    for (int a = 16; a <= 31; ++a)
        QCOMPARE(r.config[a], r.module.config[a]);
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
        r.module.script = {{0, {}}, {1, {}}, {2, {}}};
    bool first = true;
    r.view.whileBoxOpen = [&] {
        if (!first) {
            r.nestedTicks(3);
            return;
        }
        first = false;
        r.engine.startConfigRead();
        for (int i = 0; i < 3; ++i)
            r.tick();
        QVERIFY(readWaitingForSecondByte(r.engine.status()));
    };
    r.engine.startConfigWrite();
    while (r.view.boxes.isEmpty() && r.channel.tick < 100)
        r.tick();

    QCOMPARE(r.view.boxes.size(), 1);
    QVERIFY(readWaitingForSecondByte(r.engine.status()));
    QCOMPARE(r.engine.status().retries, 0);
    // The failed write hides the bar after its box, as always, even though
    // the read started meanwhile had shown it.
    QCOMPARE(r.view.barVisible, !writeFails);
    QCOMPARE(r.channel.sent.last().frame, writeFails ? QByteArray("@R\x11" "000*") : QByteArray("@X0000*"));

    r.runUntilIdle(300);
    QCOMPARE(r.module.errors, QStringList());
    QCOMPARE(r.view.boxes.size(), 2);
    QCOMPARE(r.view.boxes[1].text, QStringLiteral("Data načteny "));
    QStringList reads;
    for (const auto &s : r.channel.sent)
        if (describe(s.frame).startsWith(QLatin1Char('R')))
            reads << describe(s.frame);
    QCOMPARE(reads.size(), 16);
    QCOMPARE(reads.first(), QStringLiteral("R10"));
    QCOMPARE(reads.last(), QStringLiteral("R1F"));
    for (int a = 16; a <= 31; ++a)
        QCOMPARE(r.config[a], r.module.config[a]);
}

void TestTransferEngine::faultsNeverGiveWrongValues_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("replyDelay");
    QTest::addColumn<Script>("script");
    QTest::addColumn<Repeats>("repeatAfter");
    QTest::addColumn<QString>("box");

    const QString readDone = QStringLiteral("Data načteny ");
    const QString writeDone = QStringLiteral("Data uloženy ");
    const QString writeFailed = QStringLiteral("Chyba zapisu dat !");
    const QList<Piece> lost;

    // A reply 300 ms late arrives in the wait of the item's repeat, and the
    // repeat's own reply would land on the next address.
    QTest::newRow("read, every reply 300 ms late") << false << 5 << Script{} << Repeats{} << readDone;
    QTest::newRow("write, every acknowledgement 300 ms late") << true << 5 << Script{} << Repeats{}
                                                              << writeDone;
    // The acknowledgement of W10 comes again 200 ms later, and W11 never
    // reaches the module: the second "Y*" must not pass for W11's.
    QTest::newRow("write, acknowledgement repeated 200 ms later, next frame lost")
        << true << 1 << Script{{1, lost}} << Repeats{{0, 3}} << writeFailed;
    // The same, with the repeat inside the first wait of W11: only its
    // arrival, 66 ms after W11 went out, tells it from W11's own answer.
    QTest::newRow("write, acknowledgement repeated into the next frame's first wait, next frame lost")
        << true << 1 << Script{{0, {{1, "Y*", 5}, {3, "Y*", 66}}}, {1, lost}} << Repeats{} << writeFailed;
    QTest::newRow("write, acknowledgement repeated 100 ms later")
        << true << 1 << Script{} << Repeats{{0, 1}} << writeDone;
    QTest::newRow("read, a reply repeated 200 ms later")
        << false << 1 << Script{} << Repeats{{2, 3}} << readDone;
    QTest::newRow("read, a stray byte in front of a reply")
        << false << 1 << Script{{0, {{1, bytes({0x55, 0x00, '*'})}}}} << Repeats{} << readDone;
}

// Whatever the line does, "Data načteny " means the image holds the module's
// bytes, and "Data uloženy " that the module holds the image's.
void TestTransferEngine::faultsNeverGiveWrongValues()
{
    QFETCH(bool, write);
    QFETCH(int, replyDelay);
    QFETCH(Script, script);
    QFETCH(Repeats, repeatAfter);
    QFETCH(QString, box);

    Rig r;
    const std::uint8_t moduleBytes[] = {0xFD, 0x11, 8, 3, 45};
    for (int i = 0; i < 5; ++i)
        r.module.config[16 + i] = moduleBytes[i];
    r.module.replyDelay = replyDelay;
    r.module.script = script;
    r.module.repeatAfter = repeatAfter;
    if (write) {
        for (int a = 16; a <= 31; ++a)
            r.config[a] = static_cast<std::uint8_t>(0x40 + a);
        r.engine.startConfigWrite();
    } else {
        r.engine.startConfigRead();
    }
    r.runUntilIdle(2000);

    QCOMPARE(r.module.errors, QStringList());
    QCOMPARE(r.nestedTrouble, QStringList());
    QCOMPARE(r.view.boxes.size(), 1);
    QCOMPARE(r.view.boxes[0].text, box);
    const bool success = r.view.boxes[0].kind == QLatin1String("information");
    if (success) {
        for (int a = 16; a <= 31; ++a)
            QCOMPARE(int(r.config[a]), int(r.module.config[a]));
    } else {
        QVERIFY(r.module.config[17] != r.config[17]);
    }
    QCOMPARE(r.events.contains(QStringLiteral("send X")), write && success);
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
        if (r.module.blocks == replaceAtBlock && r.sound.bytes != second.bytes)
            r.sound = second;
    };

    r.engine.startSoundUpload();
    QCOMPARE(r.engine.status().address, 0x1000);
    QCOMPARE(r.engine.status().endAddress, 0x7E00);
    QCOMPARE(r.engine.status().operation, TransferEngine::Operation::SoundUpload);
    QCOMPARE(r.engine.status().item, TransferEngine::Item::Erase);
    QCOMPARE(r.engine.status().phase, TransferEngine::Phase::Send);
    QCOMPARE(r.view.barVisible, true);
    r.runUntilIdle();

    QCOMPARE(r.module.errors, QStringList());
    QCOMPARE(r.nestedTrouble, QStringList());
    QStringList order;
    for (const auto &s : r.channel.sent)
        order << describe(s.frame);
    QCOMPARE(order.size(), 1322);
    QCOMPARE(order.mid(0, 4), (QStringList{"E1000", "B1000", "B1020", "E1040"}));
    QCOMPARE(order.mid(1319), (QStringList{"B7DE0", "E7E00", "B7E00"}));
    QCOMPARE(order, uploadOrder());
    QCOMPARE(r.module.erases, 441);
    QCOMPARE(r.module.blocks, 881);

    QCOMPARE(r.channel.sent[0].frame, bytes({'@', 'E', 0x00, 0x10, 0x00, '0', '*'}));
    QCOMPARE(r.channel.sent[1320].frame, bytes({'@', 'E', 0x00, 0x7E, 0x00, '0', '*'}));
    if (silence)
        QCOMPARE(r.channel.sent[1].frame,
                 bytes({'$', 0x00, 0x10, 0x00}) + QByteArray(32, '\x80') + bytes({0xF0, '*'}));

    QCOMPARE(r.view.boxes.size(), 1);
    QCOMPARE(r.view.boxes[0].kind, QStringLiteral("information"));
    QCOMPARE(r.view.boxes[0].text, QStringLiteral("Zvuková data uložena "));
    QCOMPARE(r.view.boxes[0].tick, 2644);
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
        if (r.module.memory[0x1000 + i] != expected)
            QFAIL(qPrintable(QStringLiteral("sound memory differs at index %1").arg(i)));
    }
    QCOMPARE(int(r.module.memory[0x1000 + 28192]), 0xFF);
}

void TestTransferEngine::uploadRetryBudget_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QStringList>("sends");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("boxTick");

    const QList<Piece> lost;
    const QString done = QStringLiteral("information: Zvuková data uložena ");

    // After a repeated or late item the next frame waits for a quiet line,
    // as long after the last try as the answer took after the first.
    QTest::newRow("erase times out once, then all normal")
        << Script{{0, lost}} << QStringList{"1:E1000", "5:E1000", "11:B1000", "13:B1020", "15:E1040"} << true
        << done << 2652;
    QTest::newRow("erase answered at its third send, block times out once")
        << Script{{0, lost}, {1, lost}, {3, lost}}
        << QStringList{"1:E1000", "5:E1000", "9:E1000", "19:B1000"} << true
        << QStringLiteral("warning: Chyba zapisu dat !") << 22;
    QTest::newRow("erase answered at its third send, block answered: budget back")
        << Script{{0, lost}, {1, lost}, {4, lost}, {5, lost}}
        << QStringList{"1:E1000", "5:E1000", "9:E1000", "19:B1000", "21:B1020", "25:B1020",
                       "29:B1020", "39:E1040"} << true
        << done << 2676;
    QTest::newRow("block answered in its third wait tick")
        << Script{{1, {{3, "Y*"}}}} << QStringList{"1:E1000", "3:B1000", "9:B1020", "11:E1040"} << true << done
        << 2648;
    QTest::newRow("second erase never answered")
        << Script{{3, lost}, {4, lost}, {5, lost}}
        << QStringList{"1:E1000", "3:B1000", "5:B1020", "7:E1040", "11:E1040", "15:E1040"} << true
        << QStringLiteral("warning: Chyba mazani dat !") << 18;
    QTest::newRow("last block never answered")
        << Script{{1321, lost}, {1322, lost}, {1323, lost}}
        << QStringList{"2641:E7E00", "2643:B7E00", "2647:B7E00", "2651:B7E00"} << false
        << QStringLiteral("warning: Chyba zapisu dat !") << 2654;
}

void TestTransferEngine::uploadRetryBudget()
{
    QFETCH(Script, script);
    QFETCH(QStringList, sends);
    QFETCH(bool, atStart);
    QFETCH(QString, box);
    QFETCH(int, boxTick);

    Rig r;
    fillPseudoRandom(r.sound, 99);
    r.module.script = script;
    r.engine.startSoundUpload();
    r.runUntilIdle();

    QCOMPARE(r.module.errors, QStringList());
    QCOMPARE(r.nestedTrouble, QStringList());
    const QStringList sent = r.channel.sentSummary();
    const bool success = box.startsWith(QLatin1String("information"));
    QCOMPARE(atStart ? sent.mid(0, sends.size()) : sent.mid(sent.size() - sends.size()), sends);
    if (!success && atStart)
        QCOMPARE(sent.size(), sends.size());

    QCOMPARE(r.view.boxes.size(), 1);
    const RecordingView::Box &b = r.view.boxes.first();
    QCOMPARE(b.kind + QStringLiteral(": ") + b.text, box);
    QCOMPARE(b.tick, boxTick);
    QVERIFY(b.idle);
    QCOMPARE(b.barVisible, !success);
    QCOMPARE(r.view.barVisible, false);
    if (success) {
        QCOMPARE(r.module.blocks, 881);
        for (int i = 0; i < 28192; ++i)
            if (r.module.memory[0x1000 + i] != r.sound[i])
                QFAIL(qPrintable(QStringLiteral("sound memory differs at index %1").arg(i)));
    }
}

void TestTransferEngine::cancel_data()
{
    QTest::addColumn<int>("operation");   // as in silentModule; -1: none runs
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("ticksFirst");
    QTest::addColumn<TransferEngine::Phase>("phase");   // where the cancel finds the engine
    QTest::addColumn<QString>("nextBox");  // of the same operation started again at once

    using P = TransferEngine::Phase;
    const QList<Piece> lost;
    QTest::newRow("read, its reply on the way") << 0 << Script{} << 3 << P::Wait << QStringLiteral("Data načteny ");
    QTest::newRow("write, before a frame") << 1 << Script{} << 8 << P::Send << QStringLiteral("Data uloženy ");
    QTest::newRow("write, waiting for a quiet line after a repeat")
        << 1 << Script{{0, lost}} << 7 << P::Settle << QStringLiteral("Data uloženy ");
    QTest::newRow("upload, a block waiting") << 2 << Script{} << 7 << P::Wait
                                             << QStringLiteral("Zvuková data uložena ");
    QTest::newRow("version query waiting") << 3 << Script{} << 0 << P::Wait << QString();
    QTest::newRow("idle: nothing happens") << -1 << Script{} << 2 << P::Send << QString();
}

// Between two ticks is a frame boundary: the operation ends there, idle and
// with the bar hidden before its box, nothing more goes out, and the next
// operation runs as if nothing had happened.
void TestTransferEngine::cancel()
{
    QFETCH(int, operation);
    QFETCH(Script, script);
    QFETCH(int, ticksFirst);
    QFETCH(TransferEngine::Phase, phase);
    QFETCH(QString, nextBox);

    Rig r;
    fillPseudoRandom(r.sound, 5);
    r.module.script = script;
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
    QCOMPARE(r.engine.status().phase, phase);
    QCOMPARE(r.engine.isIdle(), operation < 0);

    const Snapshot before = snapshot(r);
    r.engine.cancel();
    QVERIFY(r.engine.isIdle());
    if (operation < 0) {
        QVERIFY(snapshot(r) == before);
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
    QCOMPARE(r.channel.sent.size(), before.sent);
    QVERIFY(r.engine.isIdle());
    QCOMPARE(r.nestedTrouble, QStringList());

    r.module.script.clear();
    r.view.shownCaption = QStringLiteral("??");
    start();
    r.runUntilIdle(r.channel.tick + 3000);
    QCOMPARE(r.module.errors, QStringList());
    QCOMPARE(r.view.outcomes.size(), operation == 3 ? 1 : 2);
    if (operation == 3) {
        QCOMPARE(r.view.shownCaption, QStringLiteral("KV 1.10"));
        return;
    }
    QCOMPARE(r.view.boxes.size(), 2);
    QCOMPARE(r.view.boxes[1].text, nextBox);
    if (operation == 1) {
        for (int a = 16; a <= 31; ++a)
            QCOMPARE(r.module.config[a], r.config[a]);
    } else if (operation == 2) {
        for (int i = 0; i < 28192; ++i)
            if (r.module.memory[0x1000 + i] != r.sound[i])
                QFAIL(qPrintable(QStringLiteral("sound memory differs at index %1").arg(i)));
    }
}

QTEST_GUILESS_MAIN(TestTransferEngine)
#include "tst_engine.moc"
