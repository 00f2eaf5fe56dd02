/*
 * Exercises a serial channel largely over pseudo-terminals, where the test holds the master side
 * as the far end of the cable and the channel opens the slave path. Bytes go from the master into
 * the driver's queue, can be pulled into QSerialPort by the event loop, and reach the receive
 * buffer at a poll. The tests therefore wait on the driver's queue before they poll, and run the
 * event loop on purpose, because the order of these steps decides what is measured. Limits, raw
 * transfer, exclusive opening, a lost device, noise and early bytes are covered this way.
 */
#include "PortDevice.h"
#include "PortSession.h"
#include "SerialChannel.h"
#include "PseudoTerminal.h"

#include <QSerialPort>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Bytes the driver holds for the channel's descriptor, waiting without
// running the event loop so that the port cannot pull them in meanwhile.
// A port session whose every COMn opens the device last pointed at.
class Line
{
public:
    bool open(int portNumber) { return m_session.open(portNumber); }
    void close() { m_session.close(); }
    bool isOpen() const { return m_session.isOpen(); }
    bool wasLost() const { return m_session.wasLost(); }
    QString portName() const { return m_session.portName(); }
    void pollReceive() { m_session.channel().pollReceive(); }
    void send(const QByteArray &bytes) { m_session.channel().send(bytes); }
    QByteArray &rxBuffer() { return m_session.channel().rxBuffer(); }
    // Found as a child object of the channel, so the pointer is null if the channel has no such
    // child. waitForDriverQueue uses it without a check.
    QSerialPort *port() { return m_session.channel().findChild<QSerialPort *>(); }

    // Read by the session's function at the time of an open, so a change here redirects the next
    // open and leaves a port already open alone. The function holds this object's address, so a
    // Line must stay where it was made.
    QString device;

private:
    PortSession m_session{[this](int) { return device; }};
};

// Returns as soon as at least the expected count is queued, the last count seen after two seconds,
// or -1 when the query fails. Callers compare the result for equality, which catches surplus bytes
// as well as missing ones. With 0 expected it returns after one query and so serves as a plain
// look at the queue.
int waitForDriverQueue(Line &channel, int expected)
{
    int queued = -1;
    QElapsedTimer timer;
    timer.start();
    do {
        if (::ioctl(int(channel.port()->handle()), FIONREAD, &queued) != 0)
            return -1;
        if (queued >= expected)
            break;
        QThread::msleep(1);
    } while (timer.elapsed() < 2000);
    return queued;
}

// Lets notifiers, timers and postponed calls run for the given time, which the plain sleeps
// elsewhere in these tests do not.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// User and system time of the whole process, other threads included. For example 1 s 250000 us of
// user time and 50000 us of system time give 1300000.
qint64 cpuMicroseconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec
        + usage.ru_stime.tv_usec;
}

// The step of 37 is odd, so the values repeat only after 256 bytes and a lost, doubled or swapped
// byte shows in a comparison. pattern(3, 1) gives 1, 38, 75; another seed starts elsewhere, which
// tells old bytes from new ones.
QByteArray pattern(int count, int seed)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(static_cast<char>((seed + 37 * i) & 0xFF));
    return b;
}

void pointAt(Line &line, const QString &device)
{
    line.device = device;
}

} // namespace

class SerialChannelTest : public QObject
{
    Q_OBJECT
public:
    // What a poll leaves in the buffer: the old bytes followed by the new, the new ones alone, or
    // nothing.
    enum Outcome { Appended, NewOnly, Emptied };
    enum Notice { ByEventLoop, ByPoll, BySend };
    Q_ENUM(Outcome)
    Q_ENUM(Notice)

private slots:
    void portNames_data();
    void portNames();
    void receiveLimits_data();
    void receiveLimits();
    void rawBytesKept();
    void writeArrivesWhole();
    void exclusiveOpen();
    void openFails_data();
    void openFails();
    void reopenWhileOpenReleasesOldPort();
    void vanishedPort_data();
    void vanishedPort();
    void noiseKeepsPortOpen_data();
    void noiseKeepsPortOpen();
    void bytesWaitingAtASendAreEarly();
};

void SerialChannelTest::portNames_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("device");

    // By default COMn stands for the device numbered one lower, so 12 leads to ttyS11.
    QTest::newRow("COM1") << 1 << QStringLiteral("COM1") << QStringLiteral("/dev/ttyS0");
    QTest::newRow("COM3") << 3 << QStringLiteral("COM3") << QStringLiteral("/dev/ttyS2");
    QTest::newRow("COM12") << 12 << QStringLiteral("COM12") << QStringLiteral("/dev/ttyS11");
}

void SerialChannelTest::portNames()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(QString, device);

    QCOMPARE(PortDevice::portName(number), name);
    QCOMPARE(PortSession().deviceFor(number), device);
    // A function handed to the session replaces the default numbering altogether, whatever the
    // number.
    const PortSession pointed([](int) { return QStringLiteral("/nonexistent/port"); });
    QCOMPARE(pointed.deviceFor(number), QStringLiteral("/nonexistent/port"));
}

void SerialChannelTest::receiveLimits_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("heldByPort");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<Outcome>("outcome");

    // The rows stand on both sides of two limits: 100 bytes waiting are still read and 101 are
    // thrown away, 200 bytes kept in the buffer stay and 201 are dropped. With both limits passed,
    // as in the last row, nothing remains.
    QTest::newRow("100 waiting are read") << 10 << 0 << 100 << Appended;
    QTest::newRow("101 waiting are purged") << 10 << 0 << 101 << Emptied;
    QTest::newRow("100, 60 already in the port") << 0 << 60 << 100 << Appended;
    QTest::newRow("101, 60 already in the port") << 10 << 60 << 101 << Emptied;
    QTest::newRow("buffer of 200 kept") << 200 << 0 << 5 << Appended;
    QTest::newRow("buffer of 201 dropped") << 201 << 0 << 5 << NewOnly;
    QTest::newRow("buffer of 201, 101 waiting") << 201 << 0 << 101 << Emptied;
}

void SerialChannelTest::receiveLimits()
{
    QFETCH(int, kept);
    QFETCH(int, heldByPort);
    QFETCH(int, waiting);
    QFETCH(Outcome, outcome);

    Pty pty;
    QVERIFY(pty.isValid());
    Line channel;
    pointAt(channel, pty.slavePath());
    QVERIFY(channel.open(4));

    const QByteArray old = pattern(kept, 1);
    const QByteArray incoming = pattern(waiting, 2);
    channel.rxBuffer() = old;

    if (heldByPort > 0) {
        // The port reads in the event loop between ticks; those bytes count
        // as waiting just like the ones still in the driver.
        QVERIFY(pty.send(incoming.left(heldByPort)));
        // The bytes must be in the driver before the event loop runs, or the loop below could find
        // an empty queue and stop before the port has read anything.
        QCOMPARE(waitForDriverQueue(channel, heldByPort), heldByPort);
        QElapsedTimer timer;
        timer.start();
        while (waitForDriverQueue(channel, 0) > 0 && timer.elapsed() < 2000)
            QCoreApplication::processEvents();
        QCOMPARE(waitForDriverQueue(channel, 0), 0);
    }
    QVERIFY(pty.send(incoming.mid(heldByPort)));
    // The remainder stays in the driver because no event loop runs from here to the poll. In the
    // row with 100 waiting and 60 held by the port, 40 are expected here, and the poll has to add
    // up both places to find the limit.
    QCOMPARE(waitForDriverQueue(channel, waiting - heldByPort), waiting - heldByPort);

    channel.pollReceive();
    switch (outcome) {
    case Appended:
        QCOMPARE(channel.rxBuffer(), old + incoming);
        break;
    case NewOnly:
        QCOMPARE(channel.rxBuffer(), incoming);
        break;
    case Emptied:
        QCOMPARE(channel.rxBuffer(), QByteArray());
        break;
    }

    // Nothing of the first batch is left to come in later.
    channel.rxBuffer().clear();
    QVERIFY(pty.send("Y*"));
    QCOMPARE(waitForDriverQueue(channel, 2), 2);
    channel.pollReceive();
    QCOMPARE(channel.rxBuffer(), QByteArray("Y*"));
}

void SerialChannelTest::rawBytesKept()
{
    Pty pty;
    QVERIFY(pty.isValid());
    Line channel;
    pointAt(channel, pty.slavePath());
    QVERIFY(channel.open(1));

    // Zero, line ends, interrupt, XON/XOFF, EOF, DEL: all plain data.
    const QByteArray raw("\x00\x2A\x0A\x0D\x03\x11\x13\x04\x1A\x7F\xFF\x00", 12);
    // The byte array was given its length of 12 explicitly, since the zero at its start would
    // otherwise end it.
    QVERIFY(pty.send(raw));
    QCOMPARE(waitForDriverQueue(channel, raw.size()), raw.size());
    channel.pollReceive();
    QCOMPARE(channel.rxBuffer().toHex(' '), raw.toHex(' '));

    // A poll with nothing waiting must neither repeat the bytes nor clear the buffer.
    channel.pollReceive();
    QCOMPARE(channel.rxBuffer().toHex(' '), raw.toHex(' '));
}

void SerialChannelTest::writeArrivesWhole()
{
    Pty pty;
    QVERIFY(pty.isValid());
    Line channel;
    pointAt(channel, pty.slavePath());
    QVERIFY(channel.open(2));
    channel.rxBuffer() = "ab";

    // Explicit lengths keep the zero bytes inside the frame: 4 + 12 + 20 + 2 makes the 38 checked
    // below.
    QByteArray frame("$\x00\x10\x00", 4);
    frame += QByteArray("\x0A\x0D\x11\x13\x03\x04\x7F\xFF\x00\x40\x24\x2A", 12);
    frame += QByteArray(20, '\x80');
    frame += QByteArray("\x10*", 2);
    QCOMPARE(frame.size(), 38);

    channel.send(frame);
    QCOMPARE(pty.receive(frame.size(), 2000).toHex(' '), frame.toHex(' '));
    // A further byte within 100 ms would mean that something was added to the frame, such as a
    // translated line end. The buffer check after it shows that sending neither clears received
    // bytes nor echoes the frame into them.
    QCOMPARE(pty.receive(1, 100), QByteArray());
    QCOMPARE(channel.rxBuffer(), QByteArray("ab"));
}

void SerialChannelTest::exclusiveOpen()
{
    Pty pty;
    QVERIFY(pty.isValid());
    Line first;
    Line second;
    pointAt(first, pty.slavePath());
    pointAt(second, pty.slavePath());

    QVERIFY(first.open(5));
    QVERIFY(first.isOpen());
    QVERIFY(!second.open(5));
    QVERIFY(!second.isOpen());
    // The name follows the number asked for even when the open is refused, so that a message can
    // name the port.
    QCOMPARE(second.portName(), QStringLiteral("COM5"));

    // The refused open must not have disturbed the holder.
    QVERIFY(pty.send("Y*"));
    QCOMPARE(waitForDriverQueue(first, 2), 2);
    first.pollReceive();
    QCOMPARE(first.rxBuffer(), QByteArray("Y*"));

    first.close();
    QVERIFY(!first.isOpen());
    // Succeeds only if closing the first line gave up its exclusive hold on the device.
    QVERIFY(second.open(5));
    QVERIFY(second.isOpen());
}

void SerialChannelTest::openFails_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");

    // The device is missing in each row, whatever the number; the numbers check that the name is
    // still formed from them, even for zero and below.
    QTest::newRow("COM3") << 3 << QStringLiteral("COM3");
    QTest::newRow("negative") << -2 << QStringLiteral("COM-2");
    QTest::newRow("zero") << 0 << QStringLiteral("COM0");
}

void SerialChannelTest::openFails()
{
    QFETCH(int, number);
    QFETCH(QString, name);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Line channel;
    pointAt(channel, dir.filePath(QStringLiteral("no-such-port")));
    channel.rxBuffer() = "ab";

    QVERIFY(!channel.open(number));
    QVERIFY(!channel.isOpen());
    QCOMPARE(channel.portName(), name);

    // On a port that did not open, sending, polling and closing must be harmless: the buffer keeps
    // its bytes and the state stays closed.
    channel.send("@G0000*");
    channel.pollReceive();
    QCOMPARE(channel.rxBuffer(), QByteArray("ab"));
    channel.close();
    QVERIFY(!channel.isOpen());
}

void SerialChannelTest::reopenWhileOpenReleasesOldPort()
{
    Pty oldPty;
    Pty newPty;
    QVERIFY(oldPty.isValid() && newPty.isValid());
    Line channel;
    pointAt(channel, oldPty.slavePath());
    QVERIFY(channel.open(1));
    pointAt(channel, newPty.slavePath());
    // Opened again without a close in between, so the session itself has to let go of the first
    // device. The second Line below can open that device only if this happened.
    QVERIFY(channel.open(2));
    QCOMPARE(channel.portName(), QStringLiteral("COM2"));

    Line other;
    pointAt(other, oldPty.slavePath());
    QVERIFY(other.open(1));

    channel.send("@T0000*");
    QCOMPARE(newPty.receive(7, 2000), QByteArray("@T0000*"));
    QCOMPARE(oldPty.receive(1, 100), QByteArray());
}

void SerialChannelTest::vanishedPort_data()
{
    QTest::addColumn<Notice>("noticedBy");

    QTest::newRow("between ticks") << ByEventLoop;
    QTest::newRow("at a poll") << ByPoll;
    QTest::newRow("at a send") << BySend;
}

void SerialChannelTest::vanishedPort()
{
    QFETCH(Notice, noticedBy);

    Pty first;
    Pty second;
    QVERIFY(first.isValid() && second.isValid());
    QString device = first.slavePath();
    Line channel;
    channel.device = device;
    QVERIFY(channel.open(6));

    auto *port = channel.port();
    QVERIFY(port);
    int lossReports = 0;
    // Counts the errors that stand for a lost device. The count must reach one, and must not keep
    // growing once the loss has been noticed.
    connect(port, &QSerialPort::errorOccurred, this, [&lossReports](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError)
            ++lossReports;
    });

    channel.rxBuffer() = "ab";
    const qint64 cpuBefore = cpuMicroseconds();
    QElapsedTimer wall;
    wall.start();

    // With the master gone the slave side is hung up. The switch then lets exactly one path notice
    // it first: the event loop, a poll or a send.
    first.closeMaster();
    switch (noticedBy) {
    case ByEventLoop:
        runEventLoop(300);
        break;
    case ByPoll:
        channel.pollReceive();
        break;
    case BySend:
        channel.send("@G0000*");
        break;
    }
    QVERIFY(!channel.isOpen());
    QVERIFY(channel.wasLost());
    QVERIFY(lossReports >= 1);

    // Further calls after the loss must not touch the buffer or bring the port back by themselves.
    channel.pollReceive();
    channel.send("@G0000*");
    QCOMPARE(channel.rxBuffer(), QByteArray("ab"));
    QVERIFY(!channel.isOpen());

    // Reopened before the event loop runs again: a close left pending for the
    // vanished port must not hit the new one.
    channel.device = second.slavePath();
    QVERIFY(channel.open(6));
    QVERIFY(!channel.wasLost());
    runEventLoop(300);

    const qint64 cpuUsed = cpuMicroseconds() - cpuBefore;
    const qint64 wallUsed = wall.nsecsElapsed() / 1000;
    // A descriptor that is hung up stays ready for reading, so a notifier left active would report
    // again and again and keep the processor busy. Hence the cap of three reports and of a quarter
    // of the elapsed time, about 75 ms of processor time in a run of 300 ms.
    QVERIFY2(lossReports <= 3, qPrintable(QStringLiteral("%1 loss reports").arg(lossReports)));
    QVERIFY2(cpuUsed < wallUsed / 4,
             qPrintable(QStringLiteral("%1 us CPU in %2 us").arg(cpuUsed).arg(wallUsed)));

    QVERIFY(channel.isOpen());
    QVERIFY(second.send("Y*"));
    QCOMPARE(waitForDriverQueue(channel, 2), 2);
    channel.pollReceive();
    // The bytes from before the loss are still there, followed by those of the new device.
    QCOMPARE(channel.rxBuffer(), QByteArray("abY*"));
    channel.send("@X0000*");
    QCOMPARE(second.receive(7, 2000), QByteArray("@X0000*"));
}

void SerialChannelTest::noiseKeepsPortOpen_data()
{
    QTest::addColumn<int>("bytesPerBurst");
    QTest::addColumn<int>("burstEveryMs");

    QTest::newRow("full speed") << 4096 << 1;
    QTest::newRow("about 2000 bytes a second") << 20 << 10;
}

// Steady noise on an idle line makes QSerialPort report read errors although
// the adapter is well; the port must stay open and usable.
void SerialChannelTest::noiseKeepsPortOpen()
{
    QFETCH(int, bytesPerBurst);
    QFETCH(int, burstEveryMs);

    Pty pty;
    QVERIFY(pty.isValid());
    Line channel;
    channel.device = pty.slavePath();
    QVERIFY(channel.open(1));

    // The noise comes from another thread, as from the line: bytes arrive
    // whenever they do, not only between the event loop's turns.
    std::atomic<bool> noisy{true};
    // The thread uses locals by reference and must be joined before they go. No check that can
    // return early stands between here and the join, because destroying a running std::thread ends
    // the program.
    std::thread noise([&] {
        const QByteArray burst = pattern(bytesPerBurst, 7);
        while (noisy) {
            pty.send(burst);
            std::this_thread::sleep_for(std::chrono::milliseconds(burstEveryMs));
        }
    });
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { channel.pollReceive(); });
    tick.start(70);
    runEventLoop(3000);
    noisy = false;
    noise.join();
    // The ticks go on after the noise has stopped and clear what is still queued, so that the
    // exact count of two bytes further down can hold.
    runEventLoop(300);
    tick.stop();

    QVERIFY(channel.isOpen());
    QVERIFY(!channel.wasLost());
    channel.rxBuffer().clear();
    QVERIFY(pty.send("Y*"));
    QCOMPARE(waitForDriverQueue(channel, 2), 2);
    channel.pollReceive();
    QCOMPARE(channel.rxBuffer(), QByteArray("Y*"));
    channel.send("@G0000*");
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    // Whatever comes out ahead of the frame is passed over by reading byte by byte until the frame
    // is at the end, or about two seconds have gone.
    while (!got.endsWith("@G0000*") && clock.elapsed() < 2000)
        got += pty.receive(1, 100);
    QVERIFY(got.endsWith("@G0000*"));
}

// Bytes the driver already holds when a frame leaves cannot be its answer:
// their first byte is timed before the send.
void SerialChannelTest::bytesWaitingAtASendAreEarly()
{
    Pty pty;
    QVERIFY(pty.isValid());
    SerialChannel channel;
    QVERIFY(channel.open(pty.slavePath()));
    QVERIFY(pty.send(QByteArray("\x11*")));
    // No event loop meanwhile: the port has not read them.
    QThread::msleep(50);
    // The literal is split after \x10 because the zeros that follow would otherwise be read as
    // part of the hex escape.
    channel.send(QByteArray("@R\x10" "000*"));
    channel.pollReceive();
    QCOMPARE(channel.rxBuffer(), QByteArray("\x11*"));
    QVERIFY(channel.firstByteDelayMs().has_value());
    // A negative delay places the first byte before the send. The bytes still reach the buffer, so
    // it is the time and not their absence that marks them as no answer.
    QVERIFY(*channel.firstByteDelayMs() < 0);
}

QTEST_GUILESS_MAIN(SerialChannelTest)
#include "tst_serialchannel.moc"
