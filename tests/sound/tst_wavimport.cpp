/*
 * Runs importWav on generated files and on a failing device, and checks the resulting SoundImage,
 * the status, the error text and the length caption. The rows of import_data pin the rule: find
 * lowercase "dat" near the start, skip six bytes after its "t", then copy what follows from index
 * 2 on. Each row's bytes go to a temporary file, are imported, and are compared with the row's
 * expectations. A failed import must leave the image as it was. Captions are also tested on their
 * own, in two locales.
 */
#include "SoundImage.h"
#include "Texts.h"
#include "WavImport.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sample bytes that differ from their neighbours, so a shift by one shows.
QByteArray samples(int count)
{
    QByteArray s(count, '\0');
    // Values run from 1 to 251, starting 1, 8, 15, and repeat after 251 samples. None is zero, so
    // a sample can't pass for an unwritten zero byte.
    for (int i = 0; i < count; ++i)
        s[i] = static_cast<char>(1 + (i * 7) % 251);
    return s;
}

QByteArray le32(quint32 v)
{
    // Bytes are built by shifting, so the result doesn't depend on the byte order of the host:
    // 22009 is 0x55F9 and gives F9 55 00 00.
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// The 44-byte header of an 8-bit mono 22050 Hz file, "t" of "data" at byte 39.
QByteArray wavHeader(int dataSize)
{
    QByteArray h;
    h += "RIFF";
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the samples.
    h += le32(36 + dataSize);
    h += "WAVE";
    h += "fmt ";
    h += le32(16);
    // Written as hex because these fields contain zero bytes, at which an appended string literal
    // would end.
    h += QByteArray::fromHex("0100" "0100" "22560000" "22560000" "0100" "0800");
    h += "data";
    h += le32(dataSize);
    return h;
}

QByteArray filler(int count)
{
    return QByteArray(count, 'x');
}

} // namespace

class TestWavImport : public QObject
{
    Q_OBJECT

private:
    // Shared by all rows and deleted with its contents when the test object goes.
    QTemporaryDir dir;
    int fileNumber = 0;

    // Returns the path of a new file holding contents. The counter gives each call its own name,
    // so a row's source never overwrites the earlier long sound. The QFile closes on return, so
    // the bytes are written out before the caller opens the path.
    QString writeFile(const QByteArray &contents)
    {
        const QString path = dir.filePath(QStringLiteral("f%1.wav").arg(++fileNumber));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
            qFatal("cannot write the test file");
        return path;
    }

private slots:
    // Qt Test pairs slots by name: import_data fills the table, then import runs once per row.
    // Helpers must stay out of this section or they would run as tests.
    void import_data();
    void import();
    void otherReadFailureKeepsImage();
    void lengthCaption_data();
    void lengthCaption();
};

void TestWavImport::import_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("afterLongSound");
    // Held as int so that the enum needs no metatype registration; import() casts the result to
    // match.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // One past the last imported index. Rows that fail carry 0 here, which import() doesn't
    // compare.
    QTest::addColumn<int>("finalIndex");
    QTest::addColumn<QByteArray>("imported");  // what indices 2 .. finalIndex-1 must hold
    QTest::addColumn<QString>("caption");

    const int loaded = WavImportResult::Loaded;
    const int unknown = WavImportResult::UnknownFormat;
    const int failed = WavImportResult::ReadFailed;
    const QString eof = QStringLiteral("Read beyond end of file");
    const QString none;

    {
        // After the "t" come "a", four size bytes and the first sample, which make up the six
        // skipped bytes. So 22008 samples arrive, at indices 2 to 22009.
        const QByteArray s = samples(22009);
        QTest::newRow("usual header, 22009 samples")
            << wavHeader(22009) + s << false << loaded << none << 22010 << s.mid(1)
            << QStringLiteral("délka WAV: 1 s");
    }
    {
        // The copy stops after 32899 samples, with the last at index 32900; the rest of the file
        // is ignored.
        const QByteArray s = samples(40000);
        QTest::newRow("more samples than fit")
            << wavHeader(40000) + s << true << loaded << none << 32901 << s.mid(1, 32899)
            << QStringLiteral("délka WAV: 1.49 s");
    }
    QTest::newRow("one byte after the skip, over a longer sound")
        << QByteArray("dat123456\x5A") << true << loaded << none << 3 << QByteArray("\x5A")
        << QStringLiteral("délka WAV: 0.00 s");
    QTest::newRow("t is byte 100")
        << filler(97) + "dat" + "SKIPME" + "abc" << true << loaded << none << 5
        << QByteArray("abc") << QStringLiteral("délka WAV: 0.00 s");
    // Together with the row above this fixes the limit: a "t" at byte 100 is accepted, at byte 101
    // it is not. The file has only 110 bytes, yet the result is an unknown format and not a read
    // error.
    QTest::newRow("t is byte 101")
        << filler(98) + "dat" + "SKIPME" + "abc" << true << unknown << none << 0 << QByteArray()
        << none;
    QTest::newRow("no marker, 200 bytes")
        << filler(200) << true << unknown << none << 0 << QByteArray() << none;
    QTest::newRow("no marker, exactly 150 bytes")
        << filler(150) << true << unknown << none << 0 << QByteArray() << none;
    QTest::newRow("t is byte 150, not compared")
        << filler(147) + "dat" << true << unknown << none << 0 << QByteArray() << none;
    // One byte fewer than the row with 150 turns an unknown format into a read error, since the
    // search runs out of file first.
    QTest::newRow("no marker, 149 bytes")
        << filler(149) << true << failed << eof << 0 << QByteArray() << none;
    QTest::newRow("empty file")
        << QByteArray() << true << failed << eof << 0 << QByteArray() << none;
    QTest::newRow("capitals do not count")
        << filler(5) + "DATA" + "Dat" + "dAt" + filler(10) + "data" + "12345" + "xyz"
        << true << loaded << none << 5 << QByteArray("xyz") << QStringLiteral("délka WAV: 0.00 s");
    QTest::newRow("capitals only")
        << filler(5) + "DATA" + filler(200) << true << unknown << none << 0 << QByteArray()
        << none;
    {
        // "dat" inside the word "update" of a LIST chunk in front of the data
        // chunk: the skip and the copy start there.
        QByteArray list = "LIST" + le32(12) + "INFOupdate..";
        QByteArray head = "RIFF" + le32(0) + "WAVE" + list;
        const QByteArray tail = wavHeader(4).mid(12) + "\x10\x20\x30\x40";
        // Here "update" starts at offset 24, so afterT is 29 and the copy starts at 35. Of 68
        // bytes 33 remain, and finalIndex is 35.
        const int afterT = head.indexOf("update") + 5;  // just past its "t"
        QTest::newRow("dat inside another chunk")
            << head + tail << true << loaded << none << 2 + (head.size() + tail.size() - afterT - 6)
            << (head + tail).mid(afterT + 6) << QStringLiteral("délka WAV: 0.00 s");
    }
    {
        const QByteArray s = samples(10);
        // The size field of the data chunk doesn't end the copy: 9 samples and these 12 bytes are
        // imported, so finalIndex is 23.
        const QByteArray trailer = "LIST" + le32(4) + "abcd";
        QTest::newRow("chunk behind the data chunk imported")
            << wavHeader(10) + s + trailer << true << loaded << none << 2 + 9 + 12
            << s.mid(1) + trailer << QStringLiteral("délka WAV: 0.00 s");
    }
    QTest::newRow("ends within the skipped bytes")
        << QByteArray("dat123") << true << failed << eof << 0 << QByteArray() << none;
    QTest::newRow("ends right after the skipped bytes")
        << QByteArray("dat123456") << true << failed << eof << 0 << QByteArray() << none;
    QTest::newRow("usual header without samples")
        << wavHeader(0) << true << failed << eof << 0 << QByteArray() << none;
}

void TestWavImport::import()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, afterLongSound);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(int, finalIndex);
    QFETCH(QByteArray, imported);
    QFETCH(QString, caption);

    QVERIFY(dir.isValid());
    SoundImage image;

    // Fills the image up to its last importable index with 0x11, so leftovers of a longer sound
    // would show after a short import.
    if (afterLongSound) {
        QFile previous(writeFile("dat" + QByteArray("123456") + QByteArray(33000, '\x11')));
        QVERIFY(previous.open(QIODevice::ReadOnly));
        const WavImportResult r = importWav(previous, image);
        QCOMPARE(r.status, WavImportResult::Loaded);
        QCOMPARE(image[32900], std::uint8_t{0x11});
    }
    const SoundImage before = image;

    QFile source(writeFile(file));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const WavImportResult result = importWav(source, image);

    QVERIFY(source.isOpen());
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.errorMessage, error);
    // On failure the whole image must equal the copy taken before the call, and the remaining
    // columns mean nothing.
    if (status != WavImportResult::Loaded) {
        QVERIFY(image.bytes == before.bytes);
        return;
    }

    QCOMPARE(result.finalIndex, finalIndex);
    QCOMPARE(image[0], std::uint8_t{0x80});
    QCOMPARE(image[1], std::uint8_t{0x80});
    // Checks the row itself: its expected bytes must fill indices 2 to finalIndex - 1 exactly.
    QCOMPARE(imported.size(), finalIndex - 2);
    const QByteArray got(reinterpret_cast<const char *>(image.bytes.data()) + 2, finalIndex - 2);
    QCOMPARE(got, imported);
    // Everything behind the new sound must be 0x80, including places where the earlier sound left
    // 0x11.
    for (int i = finalIndex; i < 33000; ++i) {
        if (image[i] != 0x80)
            QFAIL(qPrintable(QStringLiteral("index %1 is not silence").arg(i)));
    }
    QCOMPARE(Texts::lengthCaption(result.finalIndex, QLocale::c()), caption);
}

namespace {

// A file that claims 100 bytes, delivers a few and then fails as a broken
// disk would.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(QByteArray good) : data(std::move(good)) {}
    // Claims more than is delivered, so the failure comes before the stated end and can't be taken
    // for a normal end of file.
    qint64 size() const override { return 100; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        if (data.isEmpty()) {
            setErrorString(QStringLiteral("Disk on fire"));
            return -1;
        }
        // Hands out at most what is left; once data is empty, the next call reports the error.
        const qint64 n = qMin<qint64>(max, data.size());
        memcpy(out, data.constData(), static_cast<size_t>(n));
        data.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data;
};

} // namespace

void TestWavImport::otherReadFailureKeepsImage()
{
    SoundImage image;
    image.bytes.fill(0x11);
    // Marker, six skipped bytes and three samples: reading fails only after samples have arrived,
    // so a partial copy into the image would be noticed.
    FailingDevice source("dat123456abc");
    QVERIFY(source.open(QIODevice::ReadOnly));

    const WavImportResult result = importWav(source, image);

    QCOMPARE(result.status, WavImportResult::ReadFailed);
    // The device's own message must come through, not the end-of-file text.
    QCOMPARE(result.errorMessage, QStringLiteral("Disk on fire"));
    for (std::uint8_t b : image.bytes)
        QCOMPARE(b, std::uint8_t{0x11});
}

void TestWavImport::lengthCaption_data()
{
    QTest::addColumn<int>("finalIndex");
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("caption");

    // The expected figures are finalIndex / 22010 cut to two decimals. 22009 gives 0.99995 and
    // shows 0,99, where rounding would give 1. Exact values drop trailing zeros, as 2201 gives
    // 0,1, but tiny ones stay 0,00.
    const QString cs = QStringLiteral("cs_CZ");
    const QString c = QStringLiteral("C");
    QTest::newRow("cs whole second") << 22010 << cs << QStringLiteral("délka WAV: 1 s");
    QTest::newRow("cs limit, cut not rounded") << 32901 << cs << QStringLiteral("délka WAV: 1,49 s");
    QTest::newRow("cs tenth") << 2201 << cs << QStringLiteral("délka WAV: 0,1 s");
    QTest::newRow("cs shortest sound") << 3 << cs << QStringLiteral("délka WAV: 0,00 s");
    QTest::newRow("cs just below a second") << 22009 << cs << QStringLiteral("délka WAV: 0,99 s");
    QTest::newRow("cs below a ten-thousandth") << 1 << cs << QStringLiteral("délka WAV: 0,00 s");
    QTest::newRow("C whole second") << 22010 << c << QStringLiteral("délka WAV: 1 s");
    QTest::newRow("C limit, cut not rounded") << 32901 << c << QStringLiteral("délka WAV: 1.49 s");
    QTest::newRow("C tenth") << 2201 << c << QStringLiteral("délka WAV: 0.1 s");
    QTest::newRow("C shortest sound") << 3 << c << QStringLiteral("délka WAV: 0.00 s");
    QTest::newRow("C one and a half") << 33015 << c << QStringLiteral("délka WAV: 1.5 s");
}

void TestWavImport::lengthCaption()
{
    QFETCH(int, finalIndex);
    QFETCH(QString, localeName);
    QFETCH(QString, caption);

    const QLocale locale(localeName);
    // An unknown locale name falls back to the C locale, so this stops the row early if Czech
    // didn't load.
    QCOMPARE(locale.decimalPoint(), localeName == QLatin1String("C") ? QStringLiteral(".")
                                                                     : QStringLiteral(","));
    QCOMPARE(Texts::lengthCaption(finalIndex, locale), caption);
}

// Needs no display, as only a core application is created. The moc include has to follow because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestWavImport)
#include "tst_wavimport.moc"
