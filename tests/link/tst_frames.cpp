/*
 * Checks the bytes of the serial protocol without a line or a module: built frames are compared
 * with frames written out by hand, and received buffers are judged under three reply shapes. Qt
 * Test runs each _data slot first, then its partner once per row, so the column names must match
 * the QFETCH names. The rows share no state, and their order does not matter.
 */
#include "Bytes.h"
#include "Frames.h"
#include "Replies.h"

#include <QtTest>

#include <initializer_list>

namespace {

QByteArray repeated(int count, int value)
{
    return QByteArray(count, static_cast<char>(value));
}

const std::uint8_t *samplesOf(const QByteArray &b)
{
    // The pointer borrows the array's storage, so the array must outlive it and stay unmodified
    // while it is in use.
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
    // The address goes in as a raw byte and the two unused places keep the filler '0' (0x30). The
    // next two rows show that 0x00 is not turned into filler and 0x2A, the end mark, is not
    // escaped.
    QTest::newRow("R 0x10") << Frames::readByte(0x10) << bytes({0x40, 0x52, 0x10, 0x30, 0x30, 0x30, 0x2A});
    QTest::newRow("R 0x00 raw") << Frames::readByte(0x00) << bytes({0x40, 0x52, 0x00, 0x30, 0x30, 0x30, 0x2A});
    QTest::newRow("R '*' raw") << Frames::readByte(0x2A) << bytes({0x40, 0x52, 0x2A, 0x30, 0x30, 0x30, 0x2A});
    // A write carries address, value, then the address again: 1F 06 1F, followed by one filler
    // '0'.
    QTest::newRow("W 0x1F 0x06") << Frames::writeByte(0x1F, 0x06) << bytes({0x40, 0x57, 0x1F, 0x06, 0x1F, 0x30, 0x2A});
    QTest::newRow("W value 0x00") << Frames::writeByte(0x10, 0x00) << bytes({0x40, 0x57, 0x10, 0x00, 0x10, 0x30, 0x2A});
    QTest::newRow("W '@' '$'") << Frames::writeByte(0x40, 0x24) << bytes({0x40, 0x57, 0x40, 0x24, 0x40, 0x30, 0x2A});
    QTest::newRow("W value '*'") << Frames::writeByte(0x11, 0x2A) << bytes({0x40, 0x57, 0x11, 0x2A, 0x11, 0x30, 0x2A});
    // An erase sends the low address byte, the high one, then the low one again, so 0x1000 becomes
    // 00 10 00. The 0x2A24 row has two different nonzero bytes and would show a swap.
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

    // The checksum brings the sum of address bytes and samples to 0 modulo 256; the leading '$' is
    // not counted. Here 32 * 0x80 is 0 modulo 256 and the address adds 0x10, so the checksum is
    // 0xF0.
    QTest::newRow("silence at 0x1000")
        << 0x1000 << repeated(32, 0x80)
        << bytes({0x24, 0x00, 0x10, 0x00}) + repeated(32, 0x80) + bytes({0xF0, 0x2A});

    // 0x70 + 31 * 0x80 = 0xFF0, and the address byte 0x10 makes it 0x1000. The low byte is already
    // 0, so the checksum must be 0x00.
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
    // Frame marks inside the data stay as they are. The samples sum to 16 * 0x4E = 0x4E0 and the
    // address bytes 24 2A 24 to 0x72, together 0x552, so the checksum is 0x100 - 0x52 = 0xAE.
    QTest::newRow("'*' and '$' everywhere")
        << 0x2A24 << markers
        << bytes({0x24, 0x24, 0x2A, 0x24}) + markers + bytes({0xAE, 0x2A});
}

void FramesTest::soundBlockFrames()
{
    QFETCH(int, address);
    QFETCH(QByteArray, samples);
    QFETCH(QByteArray, expected);
    // soundBlock gets a bare pointer with no length, so a row with fewer samples has to stop here,
    // before the call.
    QCOMPARE(samples.size(), 32);
    // Four bytes of '$' and address, 32 samples, the checksum and '*' make 38.
    QCOMPARE(expected.size(), 38);

    const auto a = static_cast<std::uint16_t>(address);
    QCOMPARE(Frames::soundBlock(a, samplesOf(samples)).toHex(' '), expected.toHex(' '));
    // Index 36 is the checksum, after 4 + 32 bytes. The cast to an unsigned byte keeps 0xF0 at 240
    // where char is signed.
    QCOMPARE(int(Frames::blockChecksum(a, samplesOf(samples))), int(std::uint8_t(expected.at(36))));
}

void FramesTest::replies_data()
{
    using M = Replies::Match;
    QTest::addColumn<QByteArray>("rx");
    QTest::addColumn<Replies::Match>("version");
    QTest::addColumn<Replies::Match>("value");
    QTest::addColumn<Replies::Match>("ack");
    QTest::addColumn<int>("versionByte");  // -1: not complete
    QTest::addColumn<int>("valueByte");

    const M I = M::Incomplete, C = M::Complete, G = M::Garbage;
    QTest::newRow("empty") << QByteArray() << I << I << I << -1 << -1;
    // A lone '*' may still be the value byte of "**", but an acknowledgement has to begin with
    // 'Y'.
    QTest::newRow("'*' alone") << QByteArray("*") << I << I << G << -1 << -1;
    QTest::newRow("'Y' alone") << QByteArray("Y") << I << I << I << -1 << -1;
    // The same two bytes complete two kinds, so only the kind asked for tells them apart.
    QTest::newRow("Y* is also the value 0x59") << QByteArray("Y*") << I << C << C << -1 << 0x59;
    QTest::newRow("value '*' as **") << QByteArray("**") << I << C << G << -1 << 0x2A;
    QTest::newRow("value 0x00") << bytes({0x00, 0x2A}) << I << C << G << -1 << 0x00;
    QTest::newRow("value 0xFF") << bytes({0xFF, 0x2A}) << I << C << G << -1 << 0xFF;
    QTest::newRow("lower-case y") << QByteArray("y*") << I << C << G << -1 << 0x79;
    QTest::newRow("'*' first") << QByteArray("*Y") << I << G << G << -1 << -1;
    // Three bytes are too long for a value or an acknowledgement, while a version reply has four
    // and is still open.
    QTest::newRow("stray byte before Y*") << QByteArray("xY*") << I << G << G << -1 << -1;
    QTest::newRow("two acknowledgements: only the version shape fits") << QByteArray("Y*Y*") << C << G << G << 0x59 << -1;
    QTest::newRow("version 0x1A") << QByteArray("VK\x1A*") << C << G << G << 0x1A << -1;
    QTest::newRow("version byte 0x00") << bytes({0x2A, 0x2A, 0x00, 0x2A}) << C << G << G << 0x00 << -1;
    QTest::newRow("version, three bytes so far") << QByteArray("VK\x1A") << I << G << G << -1 << -1;
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. As a version it fails on its fourth byte, 0x1A instead of '*'.
    QTest::newRow("stray zero before the version") << QByteArray("\0VK\x1A", 4) << G << G << G << -1 << -1;
    QTest::newRow("stray zero, whole version behind it") << QByteArray("\0VK\x1A*", 5) << G << G << G << -1 << -1;
}

void FramesTest::replies()
{
    QFETCH(QByteArray, rx);
    QFETCH(Replies::Match, version);
    QFETCH(Replies::Match, value);
    QFETCH(Replies::Match, ack);
    QFETCH(int, versionByte);
    QFETCH(int, valueByte);

    const Replies::Result v = Replies::match(Replies::Kind::Version, rx);
    QCOMPARE(v.match, version);
    // The byte is compared only for complete replies; -1 marks the others because 0x00 is a valid
    // answer.
    if (versionByte >= 0)
        QCOMPARE(int(v.byte), versionByte);
    const Replies::Result r = Replies::match(Replies::Kind::Value, rx);
    QCOMPARE(r.match, value);
    if (valueByte >= 0)
        QCOMPARE(int(r.byte), valueByte);
    QCOMPARE(Replies::match(Replies::Kind::Acknowledgement, rx).match, ack);
}

QTEST_GUILESS_MAIN(FramesTest)
#include "tst_frames.moc"
