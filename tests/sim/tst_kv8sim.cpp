// Runs kv8-sim as a separate process and talks to it over its pseudo-terminal
// with hand-written frames, the way the configurator will.

#include "Kv8SimLauncher.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

QByteArray bytes(std::initializer_list<unsigned char> b)
{
    return QByteArray(reinterpret_cast<const char *>(b.begin()), int(b.size()));
}

class Sim {
public:
    explicit Sim(const QStringList &args)
    {
        QString error;
        const QString pty = StartKv8Sim(proc_, QStringLiteral(KV8_SIM_PATH), args, 3000, &error);
        if (pty.isEmpty()) {
            qWarning("%s", qPrintable(error));
            return;
        }
        fd_ = ::open(QFile::encodeName(pty).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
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
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    bool ok() const { return fd_ >= 0; }

    void send(const QByteArray &b) { QCOMPARE(::write(fd_, b.constData(), size_t(b.size())), ssize_t(b.size())); }

    // Collects what arrives until `want` bytes are in or `ms` have passed.
    QByteArray receive(int want, int ms = 500)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < want && clock.elapsed() < ms) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(ms - clock.elapsed())) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
        }
        return got;
    }

    // Sends a frame and returns everything the module answers to it.
    QByteArray ask(const QByteArray &frame, int want)
    {
        send(frame);
        QByteArray r = receive(want);
        r += receive(64, 150);  // nothing more should follow
        return r;
    }

    bool terminate()
    {
        proc_.terminate();
        return proc_.waitForFinished(3000) && proc_.exitStatus() == QProcess::NormalExit && proc_.exitCode() == 0;
    }

private:
    QProcess proc_;
    int fd_ = -1;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestKv8Sim : public QObject {
    Q_OBJECT
private slots:
    void versionReply_data();
    void versionReply();
    void configWriteReadAndDump();
    void eraseBlocksAndWav();
    void dropAndResync();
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
    const QByteArray r = sim.ask("@G0000*", 4);
    QCOMPARE(r.size(), 4);
    QCOMPARE(r.at(2), version);
    QCOMPARE(r.at(3), '*');
}

void TestKv8Sim::configWriteReadAndDump()
{
    QTemporaryDir dir;
    const QString dump = dir.filePath("config.bin");
    Sim sim({"--config-init", "16=0x00,18=12", "--dump-config", dump});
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
    QCOMPARE(sim.ask("@T0000*", 1), QByteArray());
    QCOMPARE(sim.ask("@X0000*", 1), QByteArray());

    QVERIFY(sim.terminate());
    const QByteArray cfg = readAll(dump);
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
    const QString raw = dir.filePath("sound.bin");
    const QString wav = dir.filePath("sound.wav");
    Sim sim({"--sound-init", "0x11", "--dump-sound", raw, "--dump-wav", wav});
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
    const QByteArray mem = readAll(raw);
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
    QCOMPARE(sim.ask("@G0000*", 4).size(), 4);  // 1
    QCOMPARE(sim.ask("@G0000*", 4), QByteArray());  // 2 dropped
    QCOMPARE(sim.ask("@G0000*", 4).size(), 4);  // 3
    // Garbage in front of a frame is skipped.
    QCOMPARE(sim.ask(bytes({0x00, '*', 'Y', 0xFF}) + "@G0000*", 4).size(), 4);  // 4
    QCOMPARE(sim.ask("@G0000*", 4), QByteArray());  // 5 dropped (every 5th)
    // A frame cut short is forgotten after the gap, and the next one answered.
    QCOMPARE(sim.ask(bytes({'@', 'R', 16}), 2), QByteArray());
    QCOMPARE(sim.ask("@G0000*", 4).size(), 4);  // 6
    // A lost end byte costs that frame only.
    QCOMPARE(sim.ask(bytes({'@', 'R', 16, '0', '0', '0', '@', 'G', '0', '0', '0', '0', '*'}), 4).size(), 4);  // 7
}

QTEST_GUILESS_MAIN(TestKv8Sim)
#include "tst_kv8sim.moc"
