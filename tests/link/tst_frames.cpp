#include "Frames.h"
#include "Replies.h"

#include <QtTest>

#include <initializer_list>

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

QByteArray repeated(int count, int value)
{
    return QByteArray(count, static_cast<char>(value));
}

const std::uint8_t *samplesOf(const QByteArray &b)
{
    return reinterpret_cast<const std::uint8_t *>(b.constData());
}

} // namespace

class FramesTest : public QObject
{
    Q_OBJECT
private slots:
    void commandFrames_data();
    void commandFrames();
    void soundBlockFrames_data();
    void soundBlockFrames();
    void replies_data();
    void replies();
};

void FramesTest::commandFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("G") << Frames::versionQuery() << bytes({0x40, 0x47, 0x30, 0x30, 0x30, 0x30, 0x2A});
    QTest::newRow("T") << Frames::soundTest() << bytes({0x40, 0x54, 0x30, 0x30, 0x30, 0x30, 0x2A});
    QTest::newRow("X") << Frames::finish() << bytes({0x40, 0x58, 0x30, 0x30, 0x30, 0x30, 0x2A});
    QTest::newRow("letter only") << Frames::commandFrame('G') << bytes({0x40, 0x47, 0x30, 0x30, 0x30, 0x30, 0x2A});
    QTest::newRow("R 0x10") << Frames::readByte(0x10) << bytes({0x40, 0x52, 0x10, 0x30, 0x30, 0x30, 0x2A});
    QTest::newRow("R 0x00 raw") << Frames::readByte(0x00) << bytes({0x40, 0x52, 0x00, 0x30, 0x30, 0x30, 0x2A});
    QTest::newRow("R '*' raw") << Frames::readByte(0x2A) << bytes({0x40, 0x52, 0x2A, 0x30, 0x30, 0x30, 0x2A});
    QTest::newRow("W 0x1F 0x06") << Frames::writeByte(0x1F, 0x06) << bytes({0x40, 0x57, 0x1F, 0x06, 0x1F, 0x30, 0x2A});
    QTest::newRow("W value 0x00") << Frames::writeByte(0x10, 0x00) << bytes({0x40, 0x57, 0x10, 0x00, 0x10, 0x30, 0x2A});
    QTest::newRow("W '@' '$'") << Frames::writeByte(0x40, 0x24) << bytes({0x40, 0x57, 0x40, 0x24, 0x40, 0x30, 0x2A});
    QTest::newRow("W value '*'") << Frames::writeByte(0x11, 0x2A) << bytes({0x40, 0x57, 0x11, 0x2A, 0x11, 0x30, 0x2A});
    QTest::newRow("E 0x1000") << Frames::erase(0x1000) << bytes({0x40, 0x45, 0x00, 0x10, 0x00, 0x30, 0x2A});
    QTest::newRow("E 0x7E00") << Frames::erase(0x7E00) << bytes({0x40, 0x45, 0x00, 0x7E, 0x00, 0x30, 0x2A});
    QTest::newRow("E 0x2A24 raw") << Frames::erase(0x2A24) << bytes({0x40, 0x45, 0x24, 0x2A, 0x24, 0x30, 0x2A});
}

void FramesTest::commandFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

void FramesTest::soundBlockFrames_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("samples");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("silence at 0x1000")
        << 0x1000 << repeated(32, 0x80)
        << bytes({0x24, 0x00, 0x10, 0x00}) + repeated(32, 0x80) + bytes({0xF0, 0x2A});

    const QByteArray evenSum = bytes({0x70}) + repeated(31, 0x80);
    QTest::newRow("sum a multiple of 256")
        << 0x1000 << evenSum
        << bytes({0x24, 0x00, 0x10, 0x00}) + evenSum + bytes({0x00, 0x2A});

    // The low address byte travels twice and is summed twice.
    QTest::newRow("zero samples at 0x7E20")
        << 0x7E20 << repeated(32, 0x00)
        << bytes({0x24, 0x20, 0x7E, 0x20}) + repeated(32, 0x00) + bytes({0x42, 0x2A});

    QByteArray markers;
    for (int i = 0; i < 16; ++i)
        markers += bytes({0x2A, 0x24});
    QTest::newRow("'*' and '$' everywhere")
        << 0x2A24 << markers
        << bytes({0x24, 0x24, 0x2A, 0x24}) + markers + bytes({0xAE, 0x2A});
}

void FramesTest::soundBlockFrames()
{
    QFETCH(int, address);
    QFETCH(QByteArray, samples);
    QFETCH(QByteArray, expected);
    QCOMPARE(samples.size(), 32);
    QCOMPARE(expected.size(), 38);

    const auto a = static_cast<std::uint16_t>(address);
    QCOMPARE(Frames::soundBlock(a, samplesOf(samples)).toHex(' '), expected.toHex(' '));
    QCOMPARE(int(Frames::blockChecksum(a, samplesOf(samples))), int(std::uint8_t(expected.at(36))));
}

void FramesTest::replies_data()
{
    QTest::addColumn<QByteArray>("rx");
    QTest::addColumn<bool>("isVersion");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("isRead");
    QTest::addColumn<int>("readValue");
    QTest::addColumn<bool>("isAck");

    QTest::newRow("empty") << QByteArray() << false << -1 << false << -1 << false;
    QTest::newRow("'*' alone") << QByteArray("*") << false << -1 << false << -1 << false;
    QTest::newRow("'Y' alone") << QByteArray("Y") << false << -1 << false << -1 << false;
    QTest::newRow("three bytes") << QByteArray("Y*x") << false << -1 << true << 0x59 << true;
    QTest::newRow("value '*' as \"**\"") << QByteArray("**") << false << -1 << true << 0x2A << false;
    QTest::newRow("\"Y*\" read as 0x59") << QByteArray("Y*") << false << -1 << true << 0x59 << true;
    QTest::newRow("value 0x00") << bytes({0x00, 0x2A}) << false << -1 << true << 0x00 << false;
    QTest::newRow("value 0xFF") << bytes({0xFF, 0x2A}) << false << -1 << true << 0xFF << false;
    QTest::newRow("'*' first") << QByteArray("*Y") << false << -1 << false << -1 << false;
    QTest::newRow("lower-case y") << QByteArray("y*") << false << -1 << true << 0x79 << false;
    QTest::newRow("\"Y*\" not at the front") << QByteArray("xY*") << false << -1 << false << -1 << false;
    QTest::newRow("version 0x1A") << bytes({0x00, 0x00, 0x1A, 0x00}) << true << 0x1A << false << -1 << false;
    QTest::newRow("any four bytes") << QByteArray("@G\x1A*") << true << 0x1A << false << -1 << false;
    QTest::newRow("version byte 0x00") << bytes({0x2A, 0x2A, 0x00, 0x2A}) << true << 0x00 << true << 0x2A << false;
    QTest::newRow("read reply, then more") << QByteArray("**Y*") << true << 0x59 << true << 0x2A << false;
    QTest::newRow("ack, then zeros") << bytes({0x59, 0x2A, 0x00, 0x00, 0x00}) << true << 0x00 << true << 0x59 << true;
}

void FramesTest::replies()
{
    QFETCH(QByteArray, rx);
    QFETCH(bool, isVersion);
    QFETCH(int, version);
    QFETCH(bool, isRead);
    QFETCH(int, readValue);
    QFETCH(bool, isAck);

    std::uint8_t v = 0xEE;
    QCOMPARE(Replies::versionReply(rx, &v), isVersion);
    QCOMPARE(Replies::versionReply(rx), isVersion);
    if (isVersion)
        QCOMPARE(int(v), version);

    std::uint8_t value = 0xEE;
    QCOMPARE(Replies::readReply(rx, &value), isRead);
    QCOMPARE(Replies::readReply(rx), isRead);
    if (isRead)
        QCOMPARE(int(value), readValue);

    QCOMPARE(Replies::acknowledgement(rx), isAck);
}

QTEST_GUILESS_MAIN(FramesTest)
#include "tst_frames.moc"
