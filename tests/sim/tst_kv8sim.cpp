// Runs kv8-sim as a separate process and talks to it over its pseudo-terminal
// with hand-written frames, the way the configurator will.

#include "Bytes.h"
#include "Kv8Sim.h"
#include "ModuleFrames.h"
#include "PseudoTerminal.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A 38-byte sound block of one sample value with a correct checksum.
QByteArray soundBlock(quint16 address, char sample)
{
    QByteArray b = bytes({'$', quint8(address), quint8(address >> 8), quint8(address)});
    b += QByteArray(32, sample);
    quint8 sum = 0;
    for (int i = 1; i < b.size(); ++i)
        sum += quint8(b.at(i));
    b += char(quint8(-sum));
    b += '*';
    return b;
}

const QByteArray kErase = bytes({'@', 'E', 0x00, 0x10, 0x00, '0', '*'});

// Time on the line for this many bytes at this rate, in ms (10 bits a byte).
double wireMs(int byteCount, int baud) { return byteCount * 10 * 1000.0 / baud; }

struct Timed {
    QByteArray bytes;
    double ms = 0;   // from just before the write to the last byte wanted
    int pieces = 0;  // reads it took
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// kv8-sim, with this test's own end of its pseudo-terminal.
class Sim {
public:
    explicit Sim(const QStringList &args) : sim_(args)
    {
        const QString error = sim_.start();
        if (!error.isEmpty()) {
            qWarning("%s", qPrintable(error));
            return;
        }
        fd_ = ::open(QFile::encodeName(sim_.ptyPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~Sim()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    void send(const QByteArray &b) { QCOMPARE(::write(fd_, b.constData(), size_t(b.size())), ssize_t(b.size())); }

    // Collects what arrives until `want` bytes are in or `ms` have passed.
    QByteArray receive(int want, int ms = 500) { return receiveFrom(fd_, want, ms); }

    // One read of what has come within waitMs; empty when nothing has.
    QByteArray readOnce(int waitMs)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return QByteArray();
        char buf[256];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }

    // Sends frames (3 ms apart) and times the replies. The clock starts
    // before the first write, so the time can only come out longer than the
    // module's own.
    Timed timedAsk(const QByteArrayList &writes, int want, int timeoutMs)
    {
        Timed r;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < writes.size(); ++i) {
            if (i)
                QThread::usleep(3000);
            send(writes.at(i));
        }
        while (r.bytes.size() < want && clock.elapsed() < timeoutMs) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(fd_, buf, size_t(std::min<qsizetype>(sizeof buf, want - r.bytes.size())));
            if (n > 0) {
                r.bytes.append(buf, int(n));
                ++r.pieces;
            }
        }
        r.ms = clock.nsecsElapsed() / 1e6;
        return r;
    }
    Timed timedAsk(const QByteArray &frame, int want, int timeoutMs)
    {
        return timedAsk(QByteArrayList{frame}, want, timeoutMs);
    }

    // Sends a frame and returns everything the module answers to it.
    QByteArray ask(const QByteArray &frame, int want)
    {
        send(frame);
        QByteArray r = receive(want);
        r += receive(64, 150);  // nothing more should follow
        return r;
    }

    // Ends the simulator, which then writes its dumps; true when it ended well.
    bool terminate() { return sim_.stop(); }
    QByteArray configDump() const { return sim_.configDump(); }
    QByteArray soundDump() const { return sim_.soundDump(); }
    QString logPath() const { return sim_.logPath(); }
    QByteArray log() const { return readAll(sim_.logPath()); }
    // The traffic log's lines of one frame.
    QList<LogEntry> frameLog(int frame) const
    {
        QList<LogEntry> out;
        for (const LogEntry &e : sim_.log()) {
            if (e.frame == frame)
                out.append(e);
        }
        return out;
    }

private:
    Kv8Sim sim_;
    int fd_ = -1;
};

}

class TestKv8Sim : public QObject {
    Q_OBJECT
private slots:
    void versionReply_data();
    void versionReply();
    void configWriteReadAndDump();
    void eraseBlocksAndWav();
    void dropAndResync();
    void replyTiming_data();
    void replyTiming();
    void slowWireDeliversReplyInPieces();
    void lostOrDropped_data();
    void lostOrDropped();
    void muteFrom();
    void corruptConfig();
    void repeatedReply();
    void jitteredReplies();
    void latencyTimerBunchesReplies_data();
    void latencyTimerBunchesReplies();
    void byteCountsAtExit();
    void replaysATrace();
};

void TestKv8Sim::versionReply_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<char>("version");
    QTest::newRow("default") << QStringList{} << char(0x1A);
    QTest::newRow("set") << QStringList{"--version-byte", "0x2B"} << char(0x2B);
}

void TestKv8Sim::versionReply()
{
    QFETCH(QStringList, args);
    QFETCH(char, version);
    Sim sim(args);
    QVERIFY(sim.ok());
    const QByteArray r = sim.ask(Version, 4);
    QCOMPARE(r.size(), 4);
    QCOMPARE(r.at(2), version);
    QCOMPARE(r.at(3), '*');
}

void TestKv8Sim::configWriteReadAndDump()
{
    Sim sim({"--config-init", "16=0x00,18=12"});
    QVERIFY(sim.ok());

    QCOMPARE(sim.ask(bytes({'@', 'R', 18, '0', '0', '0', '*'}), 2), bytes({12, '*'}));
    QCOMPARE(sim.ask(bytes({'@', 'R', 16, '0', '0', '0', '*'}), 2), bytes({0x00, '*'}));
    // The value '*' goes raw and comes back as "**".
    QCOMPARE(sim.ask(bytes({'@', 'W', 16, '*', 16, '0', '*'}), 2), QByteArray("Y*"));
    QCOMPARE(sim.ask(bytes({'@', 'R', 16, '0', '0', '0', '*'}), 2), QByteArray("**"));
    QCOMPARE(sim.ask(bytes({'@', 'W', 31, 0x00, 31, '0', '*'}), 2), QByteArray("Y*"));
    // A W whose repeated address disagrees is not executed and not answered.
    QCOMPARE(sim.ask(bytes({'@', 'W', 17, 0x44, 18, '0', '*'}), 2), QByteArray());
    QCOMPARE(sim.ask(bytes({'@', 'R', 17, '0', '0', '0', '*'}), 2), bytes({0x00, '*'}));
    // T and X are silent.
    QCOMPARE(sim.ask(SoundTest, 1), QByteArray());
    QCOMPARE(sim.ask(Finish, 1), QByteArray());

    QVERIFY(sim.terminate());
    const QByteArray cfg = sim.configDump();
    QCOMPARE(cfg.size(), 256);
    QCOMPARE(quint8(cfg.at(16)), quint8(0x2A));
    QCOMPARE(quint8(cfg.at(17)), quint8(0x00));
    QCOMPARE(quint8(cfg.at(18)), quint8(12));
    QCOMPARE(quint8(cfg.at(31)), quint8(0x00));
    QCOMPARE(cfg.count('\0'), 254);
}

void TestKv8Sim::eraseBlocksAndWav()
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("sound.wav");
    Sim sim({"--sound-init", "0x11", "--dump-wav", wav});
    QVERIFY(sim.ok());

    QCOMPARE(sim.ask(bytes({'@', 'E', 0x00, 0x10, 0x00, '0', '*'}), 2), QByteArray("Y*"));

    QByteArray silent = bytes({'$', 0x00, 0x10, 0x00});
    silent += QByteArray(32, char(0x80));
    silent += bytes({0xF0, '*'});
    QCOMPARE(sim.ask(silent, 2), QByteArray("Y*"));

    QByteArray ramp = bytes({'$', 0x20, 0x10, 0x20});
    for (int i = 0; i < 32; ++i)
        ramp += char(i);
    ramp += bytes({0xC0, '*'});
    QCOMPARE(sim.ask(ramp, 2), QByteArray("Y*"));

    // Checksum off by one: no answer; the right one (0xD0) is answered.
    QByteArray block = bytes({'$', 0x40, 0x10, 0x40});
    block += QByteArray(32, char(0x55));
    block += bytes({0xD1, '*'});
    QCOMPARE(sim.ask(block, 2), QByteArray());
    block[36] = char(0xD0);
    QCOMPARE(sim.ask(block, 2), QByteArray("Y*"));
    // The same samples at 0x1060 need 0x90: with 0xD0 nothing is stored.
    block[1] = block[3] = char(0x60);
    QCOMPARE(sim.ask(block, 2), QByteArray());

    QVERIFY(sim.terminate());
    const QByteArray mem = sim.soundDump();
    QCOMPARE(mem.size(), 0x7000);
    QCOMPARE(mem.left(32), QByteArray(32, char(0x80)));
    for (int i = 0; i < 32; ++i)
        QCOMPARE(int(mem.at(32 + i)), i);
    QCOMPARE(mem.mid(0x40, 32), QByteArray(32, char(0x55)));
    // Outside the erased 0x1000..0x103F and never validly written.
    QCOMPARE(mem.mid(0x60, 32), QByteArray(32, char(0x11)));
    QCOMPARE(mem.right(1), QByteArray(1, char(0x11)));

    const QByteArray w = readAll(wav);
    QCOMPARE(w.size(), 44 + 0x7000);
    const QByteArray header = bytes({'R', 'I', 'F', 'F', 0x24, 0x70, 0x00, 0x00, 'W', 'A', 'V', 'E',
                                     'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                     0x22, 0x56, 0x00, 0x00, 0x22, 0x56, 0x00, 0x00, 1, 0, 8, 0,
                                     'd', 'a', 't', 'a', 0x00, 0x70, 0x00, 0x00});
    QCOMPARE(w.left(44), header);
    QCOMPARE(w.mid(44), mem);
}

void TestKv8Sim::dropAndResync()
{
    Sim sim({"--drop", "2", "--drop-every", "5", "--frame-gap-ms", "60"});
    QVERIFY(sim.ok());
    QCOMPARE(sim.ask(Version, 4).size(), 4);  // 1
    QCOMPARE(sim.ask(Version, 4), QByteArray());  // 2 dropped
    QCOMPARE(sim.ask(Version, 4).size(), 4);  // 3
    // Garbage in front of a frame is skipped.
    QCOMPARE(sim.ask(bytes({0x00, '*', 'Y', 0xFF}) + Version, 4).size(), 4);  // 4
    QCOMPARE(sim.ask(Version, 4), QByteArray());  // 5 dropped (every 5th)
    // A frame cut short is forgotten after the gap, and the next one answered.
    QCOMPARE(sim.ask(bytes({'@', 'R', 16}), 2), QByteArray());
    QCOMPARE(sim.ask(Version, 4).size(), 4);  // 6
    // A lost end byte costs that frame only.
    QCOMPARE(sim.ask(bytes({'@', 'R', 16, '0', '0', '0', '@', 'G', '0', '0', '0', '0', '*'}), 4).size(), 4);  // 7
}

void TestKv8Sim::replyTiming_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<double>("minMs");
    QTest::addColumn<int>("maxMs");  // generous: the machine may be busy

    const QByteArrayList version{Version};
    const QByteArrayList erase{kErase};
    const QByteArrayList readCfg{bytes({'@', 'R', 16, '0', '0', '0', '*'})};
    const QByteArrayList block{soundBlock(0x1000, char(0x80))};
    const QByteArray versionReply("VK\x1A*");
    const QByteArray ack("Y*");
    const QStringList wire{"--baud", "9600", "--reply-delay-ms", "0"};

    QTest::newRow("reply delay, every frame")
        << QStringList{"--reply-delay-ms", "300"} << version << versionReply << 300.0 << 2000;
    QTest::newRow("delay-at this frame")
        << QStringList{"--delay-at", "1=300,2=0"} << version << versionReply << 300.0 << 2000;
    QTest::newRow("delay-at another frame")
        << QStringList{"--delay-at", "2=5000"} << version << versionReply << 0.0 << 1500;
    QTest::newRow("delay-at replaces reply delay")
        << QStringList{"--reply-delay-ms", "5000", "--delay-at", "1=0"} << version << versionReply << 0.0 << 1500;
    QTest::newRow("erase-ms") << QStringList{"--erase-ms", "300"} << erase << ack << 300.0 << 2000;
    QTest::newRow("erase-ms on top of reply delay")
        << QStringList{"--erase-ms", "200", "--reply-delay-ms", "150"} << erase << ack << 350.0 << 2000;
    QTest::newRow("erase-ms not for a query")
        << QStringList{"--erase-ms", "5000"} << version << versionReply << 0.0 << 1500;
    QTest::newRow("block-ms") << QStringList{"--block-ms", "300"} << block << ack << 300.0 << 2000;
    QTest::newRow("block-ms not for an erase") << QStringList{"--block-ms", "5000"} << erase << ack << 0.0 << 1500;
    QTest::newRow("9600 Bd, command") << wire << readCfg << bytes({0x00, '*'}) << wireMs(7 + 2, 9600) << 1500;
    QTest::newRow("9600 Bd, block") << wire << block << ack << wireMs(38 + 2, 9600) << 1500;
    QTest::newRow("9600 Bd plus reply delay") << QStringList{"--baud", "9600", "--reply-delay-ms", "30"} << version
                                              << versionReply << wireMs(7 + 4, 9600) + 30 << 1500;
    QTest::newRow("9600 Bd plus erase-ms")
        << wire + QStringList{"--erase-ms", "100"} << erase << ack << wireMs(7 + 2, 9600) + 100 << 1500;
    // Written while the first is still on the line, the second frame
    // follows it there: it is in at 14 byte times, not 3 ms + 7.
    QTest::newRow("9600 Bd, second write behind the first")
        << wire << QByteArrayList{Version, Version} << versionReply + versionReply << wireMs(14 + 4, 9600)
        << 1500;
    // The reply waits for the burst to leave the line.
    QTest::newRow("9600 Bd, reply after a flood")
        << wire + QStringList{"--flood-at", "1", "--flood-size", "100"} << version
        << QByteArray(100, char(0xA5)) + versionReply << wireMs(7 + 100 + 4, 9600) << 1500;
    QTest::newRow("1200 Bd, block")
        << QStringList{"--baud", "1200", "--reply-delay-ms", "0"} << block << ack << wireMs(38 + 2, 1200) << 2000;
}

void TestKv8Sim::replyTiming()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArrayList, writes);
    QFETCH(QByteArray, reply);
    QFETCH(double, minMs);
    QFETCH(int, maxMs);
    Sim sim(args);
    QVERIFY(sim.ok());
    const Timed r = sim.timedAsk(writes, int(reply.size()), maxMs);
    QCOMPARE(r.bytes, reply);
    QVERIFY2(r.ms >= minMs, qPrintable(QStringLiteral("reply after %1 ms, expected at least %2").arg(r.ms).arg(minMs)));
    QVERIFY2(r.ms < maxMs, qPrintable(QStringLiteral("reply after %1 ms").arg(r.ms)));
    QCOMPARE(sim.receive(64, 150), QByteArray());
}

void TestKv8Sim::slowWireDeliversReplyInPieces()
{
    // At 110 Bd a byte takes 91 ms: the version reply arrives over 364 ms,
    // which a reader polling every few ms sees as several reads.
    Sim sim({"--baud", "110", "--reply-delay-ms", "0"});
    QVERIFY(sim.ok());
    const Timed r = sim.timedAsk(Version, 4, 5000);
    QCOMPARE(r.bytes, QByteArray("VK\x1A*"));
    QVERIFY2(r.ms >= wireMs(7 + 4, 110), qPrintable(QString::number(r.ms)));
    QVERIFY2(r.pieces >= 2, qPrintable(QString::number(r.pieces)));
}

void TestKv8Sim::lostOrDropped_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("stored");
    QTest::newRow("dropped: executed, not answered") << QStringList{"--drop", "2"} << "DROP" << 0x06;
    QTest::newRow("lost: neither executed nor answered") << QStringList{"--lose", "2"} << "LOST" << 0x00;
}

void TestKv8Sim::lostOrDropped()
{
    QFETCH(QStringList, args);
    QFETCH(QString, marker);
    QFETCH(int, stored);
    Sim sim(args);
    QVERIFY(sim.ok());
    QCOMPARE(sim.ask(bytes({'@', 'W', 16, 0x05, 16, '0', '*'}), 2), QByteArray("Y*"));
    QCOMPARE(sim.ask(bytes({'@', 'W', 17, 0x06, 17, '0', '*'}), 2), QByteArray());
    // A lost frame still counts: the next one is frame 3.
    QCOMPARE(sim.ask(bytes({'@', 'R', 17, '0', '0', '0', '*'}), 2), bytes({quint8(stored), '*'}));
    QVERIFY(sim.terminate());

    const QByteArray cfg = sim.configDump();
    QCOMPARE(cfg.size(), 256);
    QCOMPARE(int(quint8(cfg.at(16))), 0x05);
    QCOMPARE(int(quint8(cfg.at(17))), stored);
    const QList<LogEntry> second = sim.frameLog(2);
    QVERIFY(!second.isEmpty());
    QVERIFY(std::any_of(second.begin(), second.end(), [&](const LogEntry &l) { return l.direction == marker; }));
    QVERIFY(std::none_of(second.begin(), second.end(), [](const LogEntry &l) { return l.direction == "TX"; }));
}

// Silent from a frame named by its bytes, whichever number it comes as.
void TestKv8Sim::muteFrom()
{
    Sim sim({"--mute-from", "40 57 11 06 11 30 2A"});
    QVERIFY(sim.ok());
    QCOMPARE(sim.ask(bytes({'@', 'W', 16, 0x05, 16, '0', '*'}), 2), QByteArray("Y*"));
    QCOMPARE(sim.ask(bytes({'@', 'W', 17, 0x07, 17, '0', '*'}), 2), QByteArray("Y*"));
    QCOMPARE(sim.ask(bytes({'@', 'W', 17, 0x06, 17, '0', '*'}), 2), QByteArray());
    QCOMPARE(sim.ask(bytes({'@', 'R', 16, '0', '0', '0', '*'}), 2), QByteArray());
    QVERIFY(sim.terminate());

    const QByteArray cfg = sim.configDump();
    QCOMPARE(cfg.size(), 256);
    QCOMPARE(int(quint8(cfg.at(16))), 0x05);
    QCOMPARE(int(quint8(cfg.at(17))), 0x07);
    QVERIFY(sim.frameLog(3).value(0).meaning.contains("MUTE"));
    QVERIFY(sim.frameLog(4).value(0).meaning.contains("MUTE"));
}

void TestKv8Sim::corruptConfig()
{
    Sim sim({"--corrupt-config", "20=0x33", "--corrupt-config", "21=0x44"});
    QVERIFY(sim.ok());
    QCOMPARE(sim.ask(bytes({'@', 'W', 20, 0x07, 20, '0', '*'}), 2), QByteArray("Y*"));
    QCOMPARE(sim.ask(bytes({'@', 'R', 20, '0', '0', '0', '*'}), 2), bytes({0x33, '*'}));
    QCOMPARE(sim.ask(bytes({'@', 'W', 22, 0x07, 22, '0', '*'}), 2), QByteArray("Y*"));
    QCOMPARE(sim.ask(bytes({'@', 'R', 22, '0', '0', '0', '*'}), 2), bytes({0x07, '*'}));
    QVERIFY(sim.terminate());

    const QByteArray cfg = sim.configDump();
    QCOMPARE(cfg.size(), 256);
    QCOMPARE(int(quint8(cfg.at(20))), 0x33);
    QCOMPARE(int(quint8(cfg.at(21))), 0x00);  // only a W meets the other value
    QCOMPARE(int(quint8(cfg.at(22))), 0x07);
    QVERIFY(sim.frameLog(1).value(0).meaning.contains("CORRUPT"));
    QVERIFY(!sim.frameLog(3).value(0).meaning.contains("CORRUPT"));
}

void TestKv8Sim::repeatedReply()
{
    Sim sim({"--repeat-reply", "2", "--repeat-after-ms", "400"});
    QVERIFY(sim.ok());
    const QByteArray version("VK\x1A*");

    QCOMPARE(sim.timedAsk(Version, 4, 1000).bytes, version);
    QCOMPARE(sim.receive(64, 700), QByteArray());

    const Timed twice = sim.timedAsk(bytes({'@', 'R', 16, '0', '0', '0', '*'}), 4, 3000);
    QCOMPARE(twice.bytes, bytes({0x00, '*', 0x00, '*'}));
    QVERIFY2(twice.ms >= 400, qPrintable(QString::number(twice.ms)));
    QCOMPARE(sim.receive(64, 700), QByteArray());

    QCOMPARE(sim.timedAsk(Version, 4, 1000).bytes, version);
    QCOMPARE(sim.receive(64, 700), QByteArray());
    QVERIFY(sim.terminate());

    // The module's own clock: the copy leaves 400 ms after the reply.
    QList<LogEntry> sent;
    for (const LogEntry &l : sim.frameLog(2))
        if (l.direction == "TX")
            sent.append(l);
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent.at(1).meaning.contains("REPEAT"));
    QVERIFY2(sent.at(1).ms - sent.at(0).ms >= 400, qPrintable(QString::number(sent.at(1).ms - sent.at(0).ms)));
}

// Each reply's delay is drawn from the range, and the same seed draws the
// same delays.
void TestKv8Sim::jitteredReplies()
{
    QList<QList<int>> drawn;
    for (const char *seed : {"3", "3", "4"}) {
        Sim sim({"--reply-jitter-ms", "20-80", "--seed", seed});
        QVERIFY(sim.ok());
        for (int i = 0; i < 12; ++i) {
            const Timed r = sim.timedAsk(Version, 4, 1000);
            QCOMPARE(r.bytes, QByteArray("VK\x1A*"));
            QVERIFY2(r.ms >= 20 && r.ms < 600, qPrintable(QString::number(r.ms)));
        }
        QVERIFY(sim.terminate());
        static const QRegularExpression delay(QStringLiteral("reply after (\\d+) ms"));
        QList<int> delays;
        for (int frame = 1; frame <= 12; ++frame)
            for (const LogEntry &l : sim.frameLog(frame))
                if (l.direction == "RX")
                    delays << delay.match(l.meaning).captured(1).toInt();
        QCOMPARE(delays.size(), 12);
        for (int d : delays)
            QVERIFY(d >= 20 && d <= 80);
        drawn << delays;
    }
    QCOMPARE(drawn[0], drawn[1]);
    QVERIFY(drawn[0] != drawn[2]);
    QVERIFY(*std::max_element(drawn[0].begin(), drawn[0].end()) - *std::min_element(drawn[0].begin(), drawn[0].end()) >= 10);
}

void TestKv8Sim::latencyTimerBunchesReplies_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("fewestBursts");
    QTest::addColumn<int>("mostBursts");

    QTest::newRow("bytes at once: one burst a reply") << QStringList{} << 5 << 5;
    QTest::newRow("a 60 ms latency timer bunches them")
        << QStringList{"--usb-latency-ms", "60"} << 1 << 3;
}

// Five queries 30 ms apart, each answered at once: without a latency timer
// the replies come one by one; with one they come in bursts at its ticks. A
// busy computer can only bunch what this test reads, so a count outside the
// bounds is measured again, up to three times in all.
void TestKv8Sim::latencyTimerBunchesReplies()
{
    QFETCH(QStringList, args);
    QFETCH(int, fewestBursts);
    QFETCH(int, mostBursts);

    const auto countBursts = [&]() -> int {
        Sim sim(args + QStringList{"--reply-delay-ms", "0"});
        if (!sim.ok())
            return -1;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> readAt;
        QByteArray got;
        auto readUntil = [&](qint64 until) {
            while (clock.elapsed() < until) {
                const QByteArray b = sim.readOnce(int(qMax<qint64>(1, until - clock.elapsed())));
                if (!b.isEmpty()) {
                    got += b;
                    readAt << clock.elapsed();
                }
            }
        };
        for (int i = 0; i < 5; ++i) {
            sim.send(Version);
            readUntil(clock.elapsed() + 30);
        }
        readUntil(clock.elapsed() + 300);
        if (got != QByteArray("VK\x1A*").repeated(5))
            return -2;
        int bursts = 0;
        for (int i = 0; i < readAt.size(); ++i)
            bursts += i == 0 || readAt[i] - readAt[i - 1] > 15 ? 1 : 0;
        return bursts;
    };
    QList<int> counts;
    for (int attempt = 0; attempt < 3; ++attempt) {
        counts << countBursts();
        QVERIFY2(counts.last() >= 0, counts.last() == -1 ? "the simulator did not start" : "replies lost or changed");
        if (counts.last() >= fewestBursts && counts.last() <= mostBursts)
            return;
    }
    QFAIL(qPrintable(QStringLiteral("bursts in three runs: %1 %2 %3").arg(counts[0]).arg(counts[1]).arg(counts[2])));
}

void TestKv8Sim::byteCountsAtExit()
{
    Sim sim({"--drop", "2", "--flood-at", "3", "--flood-size", "10"});
    QVERIFY(sim.ok());
    QCOMPARE(sim.ask(bytes({0x00, 0x01, 0x02}) + Version, 4).size(), 4);
    QCOMPARE(sim.ask(bytes({'@', 'R', 16, '0', '0', '0', '*'}), 2), QByteArray());
    QCOMPARE(sim.ask(soundBlock(0x1000, 0x11), 12).size(), 12);
    QVERIFY(sim.terminate());

    const QList<QByteArray> lines = sim.log().split('\n');
    // upload-bench reads the frame count from the END line.
    static const QRegularExpression end(QStringLiteral(R"(END .*, (\d+) frame\(s\))"));
    int at = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (end.match(QString::fromLatin1(lines.at(i))).hasMatch())
            at = i;
    QVERIFY(at >= 0);
    QCOMPARE(end.match(QString::fromLatin1(lines.at(at))).captured(1), QStringLiteral("3"));
    // In: garbage 3 + 7 + 7 + 38; out: 4, nothing, burst 10 + 2.
    QCOMPARE(lines.value(at + 1), QByteArray("# bytes rx 55 tx 16"));
}

// A trace written by hand: the version after 100 ms, a read that went
// unanswered, its second try answered after 10 ms and again 300 ms later.
// Frames are matched by their bytes and in order; a third try, never
// recorded, gets the recorded reply, and so does a frame recorded earlier
// sent again after others (a read-back the recorded run did not make);
// another frame never recorded gets no answer.
void TestKv8Sim::replaysATrace()
{
    QTemporaryDir dir;
    const QString trace = dir.filePath("modul.trace");
    {
        QFile f(trace);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# navelo-trace 1\n"
                "# program navelo-cli 1.0.0\n"
                "0 open /dev/ttyUSB0\n"
                "1000 tx 40 47 30 30 30 30 2a op=version item=version addr=0 try=1\n"
                "101000 rx 56 4b 1a 2a\n"
                "150000 eng taken op=version item=version addr=0 try=1\n"
                "200000 tx 40 52 10 30 30 30 2a op=read item=byte addr=16 try=1\n"
                "410000 tx 40 52 10 30 30 30 2a op=read item=byte addr=16 try=2\n"
                "420000 rx 05\n"
                "420500 rx 2a\n"
                "720000 rx 05 2a\n");
    }
    Sim sim({"--replay", trace});
    QVERIFY(sim.ok());
    const Timed version = sim.timedAsk(Version, 4, 1000);
    QCOMPARE(version.bytes, QByteArray("VK\x1A*"));
    QVERIFY2(version.ms >= 100, qPrintable(QString::number(version.ms)));
    const QByteArray read = bytes({'@', 'R', 16, '0', '0', '0', '*'});
    QCOMPARE(sim.ask(read, 2), QByteArray());
    const Timed twice = sim.timedAsk(read, 4, 2000);
    QCOMPARE(twice.bytes, bytes({0x05, '*', 0x05, '*'}));
    QVERIFY2(twice.ms >= 300, qPrintable(QString::number(twice.ms)));
    QCOMPARE(sim.ask(read, 2), bytes({0x05, '*'}));
    QCOMPARE(sim.ask(bytes({'@', 'R', 17, '0', '0', '0', '*'}), 2), QByteArray());
    QCOMPARE(sim.timedAsk(Version, 4, 1000).bytes, QByteArray("VK\x1A*"));
    QVERIFY(sim.terminate());
    QVERIFY(sim.frameLog(2).value(0).meaning.contains("REPLAY of recorded frame 2"));
    QVERIFY(sim.frameLog(4).value(0).meaning.contains("REPLAY: again, answered with recorded frame 3's reply"));
    QVERIFY(sim.frameLog(5).value(0).meaning.contains("REPLAY: no recorded frame left like it"));
    QVERIFY(sim.frameLog(6).value(0).meaning.contains("REPLAY: again, answered with recorded frame 1's reply"));

    // A file that is no trace ends the run at once.
    QProcess other;
    other.start(QStringLiteral(KV8_SIM_PATH), {"--replay", sim.logPath()});
    QVERIFY(other.waitForFinished(5000));
    QCOMPARE(other.exitCode(), 2);
    QVERIFY(other.readAllStandardError().contains("is no line trace"));
}

QTEST_GUILESS_MAIN(TestKv8Sim)
#include "tst_kv8sim.moc"
