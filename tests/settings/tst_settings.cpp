/*
 * Checks where the settings file is found, how it is read and how it is rewritten, comparing whole
 * files byte for byte so that a write is shown to change nothing beyond its value. A test puts raw
 * bytes at a path, lets a SettingsFile read or write there, and reads the bytes back. Cases that
 * need a read-only folder, a size limit or a special file run in a child process, which hands its
 * results back as lines of text. The tests share one temporary directory and stay apart by using
 * different names in it.
 */
#include "PlatformError.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

#ifdef Q_OS_UNIX
#include "ChildCase.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The file is opened without text mode, so line endings reach the disk as given on Windows too. A
// failed check here marks the test as failed but returns from this helper alone; the caller goes
// on. The file is closed on return, before a SettingsFile looks at it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // The marker keeps a missing or locked file from passing as an empty one in a comparison.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Runs the write and returns the message of the PlatformError it throws, or
// "<no error>".
template<typename Write>
QString errorOf(Write write)
{
    // Another kind of exception is not caught here and so does not pass for the expected message.
    try {
        write();
    } catch (const PlatformError &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// The text in UTF-16 with its byte order mark, as Windows editors save it.
QByteArray utf16(const char *utf8, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xfe\xff") : QByteArray("\xff\xfe");
    // Goes through UTF-16 code units, so a character outside the basic plane would come out as its
    // two surrogates. The letter A becomes 41 00 in little endian and 00 41 in big endian.
    for (const QChar c : QString::fromUtf8(utf8)) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

#ifdef Q_OS_UNIX
// The line ending of lines added to a file that has none yet.
const QByteArray NewLine("\n");

// What stands at the settings path in a case of the situations table.
enum class Place { File, ReadOnlyFile, Nothing, Fifo, Socket, DeviceLink };

QString kindAt(const QString &path)
{
    struct stat status;
    // Uses lstat so that a symlink is reported as such and not as what it points to. Whatever
    // makes the call fail counts as nothing there.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("nothing");
    if (S_ISREG(status.st_mode))
        return QStringLiteral("file");
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("fifo");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("socket");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("symlink");
    return QStringLiteral("other");
}

// Read, write, read again, write the same number again, each result on a
// line: the second write must leave the bytes of the first.
QByteArray runCase(const QString &path, int port)
{
    // Returns four results, each ended by a line feed, in the order read, write, read, write. The
    // parent picks them by position, so an error message must not contain a line feed itself.
    const SettingsFile settings(path);
    QByteArray out = QByteArray::number(settings.readPortNumber()) + '\n';
    out += errorOf([&] { settings.writePortNumber(port); }).toUtf8() + '\n';
    out += QByteArray::number(settings.readPortNumber()) + '\n';
    out += errorOf([&] { settings.writePortNumber(port); }).toUtf8() + '\n';
    return out;
}
#endif

// Puts an environment variable back at the end of the scope, also when a failed check leaves the
// test early. Whether it was set is kept apart from its value, because an unset and an empty
// variable both read as empty. The name is kept as a pointer and must outlive the guard, as a
// literal does.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(const char *name) : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
    ~EnvironmentGuard()
    {
        if (m_was)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_was;
    QByteArray m_value;
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void parseInteger_data();
    void parseInteger();

    void reading_data();
    void reading();
    void readingMissingFileOrDirectory();

    void writing_data();
    void writing();

    void binaryGarbageKeepsItsBytes();
    void hugeLineIsCopiedNotLoaded();

    void locationFollowsXdgConfigHome();
    void locationWithoutXdgConfigHome();

    void situations_data();
    void situations();

    void unwritablePathThrows_data();
    void unwritablePathThrows();
    void replacedFileKeepsItsPermissions();

    void portsSection();

private:
    // Lives as long as the test object. A new test should pick a file name of its own here, or it
    // will find what another one left.
    QTemporaryDir m_dir;
    QString pathIn(const QString &name) const { return m_dir.filePath(name); }
};

// The accepted form is leading spaces, then either an optional sign with decimal digits or a hex
// prefix with hex digits, and nothing after them. Anything else gives 0, which therefore cannot be
// told from a real zero.
void TestSettings::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks only") << "   " << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("decimal") << "15" << 15;
    QTest::newRow("leading zeros") << "0012" << 12;
    QTest::newRow("0x") << "0x3" << 3;
    // Prefix and digits take either case: A is 10 and B is 11, so 10 * 16 + 11 = 171.
    QTest::newRow("0X mixed case") << "0XaB" << 171;
    QTest::newRow("dollar") << "$A" << 10;
    QTest::newRow("x") << "x1f" << 31;
    QTest::newRow("X") << "X1F" << 31;
    QTest::newRow("minus") << "-2" << -2;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("leading blanks") << "   3" << 3;
    QTest::newRow("leading blanks before sign") << "  -3" << -3;
    // Only the space is skipped here. A tab in front of a value in a file does no harm, because
    // the line is trimmed before the number is parsed.
    QTest::newRow("leading tab is no blank") << "\t3" << 0;
    QTest::newRow("trailing blank") << "3 " << 0;
    QTest::newRow("trailing comment") << "3 ;x" << 0;
    QTest::newRow("blank after sign") << "- 3" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("prefix alone $") << "$" << 0;
    QTest::newRow("prefix alone 0x") << "0x" << 0;
    // A sign belongs to decimal numbers alone; with any hex prefix it spoils the text.
    QTest::newRow("sign before hex") << "-0x3" << 0;
    QTest::newRow("sign before $") << "+$3" << 0;
    QTest::newRow("hex digit in decimal") << "1A" << 0;
    QTest::newRow("fraction") << "1.5" << 0;
    QTest::newRow("quotes stay characters") << "\"3\"" << 0;
    // A character that Unicode counts as a digit is still refused unless it is an ASCII one.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("\xef\xbc\x93") << 0;
    QTest::newRow("far too big") << "99999999999" << 0;
    QTest::newRow("int max") << "2147483647" << INT_MAX;
    QTest::newRow("int min") << "-2147483648" << INT_MIN;
    // One step beyond the range of int gives 0 in decimal; the value is neither clamped nor
    // wrapped.
    QTest::newRow("int max + 1") << "2147483648" << 0;
    QTest::newRow("int min - 1") << "-2147483649" << 0;
    QTest::newRow("hex int max") << "0x7FFFFFFF" << INT_MAX;
    // Hex is taken as a 32-bit pattern, unlike decimal: the top bit makes the number negative, so
    // fffffffe, which is 2 less than 2 to the 32nd, reads as -2.
    QTest::newRow("hex 80000000 wraps") << "0x80000000" << INT_MIN;
    QTest::newRow("hex FFFFFFFF wraps") << "0xFFFFFFFF" << -1;
    QTest::newRow("hex FFFFFFFE wraps") << "$fffffffe" << -2;
    // A value that needs more than 32 bits gives 0. The next row shows that it is the value that
    // counts and not the number of digits, since leading zeros are free.
    QTest::newRow("hex 33 bits") << "0x100000000" << 0;
    QTest::newRow("hex leading zeros beyond 8 digits") << "0x0000000003" << 3;
}

void TestSettings::parseInteger()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(SettingsFile::parseInteger(text), expected);
}

// A row gives the file, the text read for the key and the number made of that text. The two can
// differ in success: a text such as abc is read faithfully and still counts as port 0.
void TestSettings::reading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");   // COMserial of Options
    QTest::addColumn<int>("port");

    QTest::newRow("plain") << QByteArray("[Options]\nCOMserial=3\n") << "3" << 3;
    QTest::newRow("empty file") << QByteArray() << "" << 0;
    QTest::newRow("CRLF, no final line ending")
        << QByteArray("[Options]\r\nCOMserial=4") << "4" << 4;
    QTest::newRow("names in other case")
        << QByteArray("[oPTIONS]\ncomSERIAL=5\n") << "5" << 5;
    // Spaces and tabs are trimmed around section name, key and value alike.
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ Options ]  \r\n\t COMserial \t=  6 \t\r\n") << "6" << 6;
    QTest::newRow("hex value") << QByteArray("[Options]\nCOMserial=0x3\n") << "0x3" << 3;
    QTest::newRow("negative value") << QByteArray("[Options]\nCOMserial=-2\n") << "-2" << -2;
    QTest::newRow("text value") << QByteArray("[Options]\nCOMserial=abc\n") << "abc" << 0;
    QTest::newRow("double quotes") << QByteArray("[Options]\nCOMserial=\"7\"\n") << "7" << 7;
    QTest::newRow("single quotes") << QByteArray("[Options]\nCOMserial='8'\n") << "8" << 8;
    // Quotes protect the blanks inside them. The text keeps its leading space, which the number
    // parser skips, whereas the trailing one in the next row makes the number 0.
    QTest::newRow("quotes keep inner blanks")
        << QByteArray("[Options]\nCOMserial=\" 9\"\n") << " 9" << 9;
    QTest::newRow("quotes keep trailing inner blank")
        << QByteArray("[Options]\nCOMserial=\"9 \"\n") << "9 " << 0;
    // Just the outer pair is removed. The single quotes that are left are ordinary characters and
    // spoil the number.
    QTest::newRow("only one pair of quotes")
        << QByteArray("[Options]\nCOMserial=\"'3'\"\n") << "'3'" << 0;
    QTest::newRow("quotes that do not match")
        << QByteArray("[Options]\nCOMserial=\"3'\n") << "\"3'" << 0;
    // One character cannot be both the opening and the closing quote, so it stays.
    QTest::newRow("a lone quote") << QByteArray("[Options]\nCOMserial=\"\n") << "\"" << 0;
    QTest::newRow("semicolon inside a line is no comment")
        << QByteArray("[Options]\nCOMserial=3 ;x\n") << "3 ;x" << 0;
    QTest::newRow("commented key")
        << QByteArray("[Options]\n;COMserial=9\n  ; COMserial=8\nCOMserial=2\n") << "2" << 2;
    QTest::newRow("text after the header's bracket")
        << QByteArray("[Options] ; the port\nCOMserial=3\n") << "3" << 3;
    // Such a line opens no section, so the key below it belongs to none and is not found.
    QTest::newRow("header without closing bracket")
        << QByteArray("[Options\nCOMserial=3\n") << "" << 0;
    QTest::newRow("lines before the first section")
        << QByteArray("COMserial=9\n[Options]\nA=1\n") << "" << 0;
    QTest::newRow("key in another section")
        << QByteArray("[Other]\nCOMserial=5\n[Options]\nA=1\n[Next]\nCOMserial=6\n") << "" << 0;
    QTest::newRow("first of duplicate keys")
        << QByteArray("[Options]\nCOMserial=1\ncomserial=2\n") << "1" << 1;
    // The search ends with the first section of that name, even if the key is missing there and
    // present in a later one.
    QTest::newRow("repeated section adds nothing")
        << QByteArray("[Options]\nA=1\n[Other]\n[OPTIONS]\nCOMserial=2\n") << "" << 0;
    QTest::newRow("repeated section does not override")
        << QByteArray("[Options]\nCOMserial=1\n[Options]\nCOMserial=2\n") << "1" << 1;
    // The first matching key decides, even with an empty value. The later line with 4 is not used
    // as a fallback.
    QTest::newRow("empty value") << QByteArray("[Options]\nCOMserial=\nCOMserial=4\n") << "" << 0;
    QTest::newRow("key without equals sign counts as empty")
        << QByteArray("[Options]\nCOMserial\nCOMserial=4\n") << "" << 0;
    QTest::newRow("longer key name is another key")
        << QByteArray("[Options]\nCOMserial2=4\n") << "" << 0;
    // The text is cut to 2047 characters, and those digits are far beyond the range of int, so the
    // number is 0.
    QTest::newRow("value cut at 2047 characters")
        << (QByteArray("[Options]\nCOMserial=") + QByteArray(3000, '1') + '\n')
        << QString(2047, QLatin1Char('1')) << 0;
    // The order of the steps shows here. The NUL ends the value first, which makes the second
    // quote its last character; then the pair is removed; then the text is cut to 2047. Cutting
    // before removing the quotes would leave the opening one in the result.
    QTest::newRow("quotes judged on the value cut at its NUL")
        << ("[Options]\nCOMserial=\"" + QByteArray(3000, '1') + QByteArray("\"\0junk\n", 7))
        << QString(2047, QLatin1Char('1')) << 0;
    QTest::newRow("NUL bytes before the section")
        << (QByteArray("\0\0\xff\n", 4) + "[Options]\nCOMserial=3\n") << "3" << 3;
}

void TestSettings::reading()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(int, port);

    const QString path = pathIn(QStringLiteral("reading.ini"));
    writeBytes(path, content);
    const SettingsFile settings(path);
    QCOMPARE(settings.readString(QStringLiteral("Options"), QStringLiteral("COMserial")), expected);
    QCOMPARE(settings.readPortNumber(), port);
    // Reading must leave the file as it was, odd bytes and line endings included.
    QCOMPARE(readBytes(path), content);
}

void TestSettings::readingMissingFileOrDirectory()
{
    const SettingsFile missingFile(pathIn(QStringLiteral("absent.ini")));
    QCOMPARE(missingFile.readString(QStringLiteral("Options"), QStringLiteral("COMserial")), QString());
    QCOMPARE(missingFile.readPortNumber(), 0);

    const QString directory = pathIn(QStringLiteral("a-directory.ini"));
    // A directory at the path reads like a missing file, as 0 and without an error. The last check
    // makes sure that reading the absent file did not create it.
    QVERIFY(QDir().mkpath(directory));
    QCOMPARE(SettingsFile(directory).readPortNumber(), 0);
    QVERIFY(!QFileInfo::exists(pathIn(QStringLiteral("absent.ini"))));
}

void TestSettings::writing_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("after");

    // The byte \xed is not valid UTF-8 where it stands. It has to come out unchanged, which it
    // would not if the file were decoded and encoded again. The key of the same name in the other
    // section must stay at 1.
    QTest::newRow("comments and other sections stay")
        << QByteArray("; Nastaven\xed portu\n[Other]\nCOMserial=1\n; about options\n[Options]\n"
                      "; the port\nCOMserial=3\nFoo=bar\n[Last]\nx = y\n")
        << 7
        << QByteArray("; Nastaven\xed portu\n[Other]\nCOMserial=1\n; about options\n[Options]\n"
                      "; the port\nCOMserial=7\nFoo=bar\n[Last]\nx = y\n");
    QTest::newRow("CRLF file")
        << QByteArray("[Options]\r\nCOMserial=3\r\n[Ports]\r\nCOM1=/dev/ttyUSB0\r\n") << 7
        << QByteArray("[Options]\r\nCOMserial=7\r\n[Ports]\r\nCOM1=/dev/ttyUSB0\r\n");
    // Just the characters of the value are replaced. The spelling of the names, the blanks around
    // the equals sign and those after the value stay.
    QTest::newRow("names in other case, blanks kept")
        << QByteArray("[OPTIONS]\n  comSerial =  3  \n") << 12
        << QByteArray("[OPTIONS]\n  comSerial =  12  \n");
    QTest::newRow("negative number") << QByteArray("[Options]\nCOMserial=3\n") << -2
                                     << QByteArray("[Options]\nCOMserial=-2\n");
    // The quotes belong to the old value and go with it; the number is written bare.
    QTest::newRow("quoted value") << QByteArray("[Options]\nCOMserial=\"3\"\n") << 7
                                  << QByteArray("[Options]\nCOMserial=7\n");
    // A semicolon does not start a comment inside a line, so the whole text after the equals sign
    // is replaced.
    QTest::newRow("value with a semicolon") << QByteArray("[Options]\nCOMserial=3 ;x\n") << 7
                                            << QByteArray("[Options]\nCOMserial=7\n");
    QTest::newRow("empty value") << QByteArray("[Options]\nCOMserial=\n") << 7
                                 << QByteArray("[Options]\nCOMserial=7\n");
    // The line found for reading is completed with an equals sign, rather than a second line being
    // added that a read would never reach.
    QTest::newRow("key without equals sign") << QByteArray("[Options]\nCOMserial\n") << 7
                                             << QByteArray("[Options]\nCOMserial=7\n");
    QTest::newRow("no final line ending")
        << QByteArray("[Options]\nCOMserial=3") << 7 << QByteArray("[Options]\nCOMserial=7");
    QTest::newRow("first of duplicate keys")
        << QByteArray("[Options]\nCOMserial=3\nCOMSERIAL=4\n") << 7
        << QByteArray("[Options]\nCOMserial=7\nCOMSERIAL=4\n");
    // The new line goes right behind the last key and not to the end of the section, so the blank
    // line and the comment stay next to the section that follows.
    QTest::newRow("missing key goes after the section's last key")
        << QByteArray("[Options]\nFoo=1\n\n; next one\n[Other]\nA=2\n") << 7
        << QByteArray("[Options]\nFoo=1\nCOMserial=7\n\n; next one\n[Other]\nA=2\n");
    QTest::newRow("missing key, CRLF")
        << QByteArray("[Options]\r\nFoo=1\r\n") << 7
        << QByteArray("[Options]\r\nFoo=1\r\nCOMserial=7\r\n");
    // A commented line is no key to insert after, so the new line comes directly below the header.
    QTest::newRow("missing key, only a commented one")
        << QByteArray("[Options]\n;COMserial=3\n") << 7
        << QByteArray("[Options]\nCOMserial=7\n;COMserial=3\n");
    // The header first needs a line ending of its own, or the key would land on the same line. It
    // gets CRLF, as the first line of the file has.
    QTest::newRow("missing key, section header last without line ending")
        << QByteArray("[Other]\r\nA=1\r\n[Options]") << 7
        << QByteArray("[Other]\r\nA=1\r\n[Options]\r\nCOMserial=7\r\n");
    QTest::newRow("key only before the first section")
        << QByteArray("COMserial=3\n[Options]\n") << 7
        << QByteArray("COMserial=3\n[Options]\nCOMserial=7\n");
    // The write picks the same section that a read searches, the first one. With the key put in
    // the second, the new number would not be found again.
    QTest::newRow("repeated section: the first one gets the key")
        << QByteArray("[Options]\nFoo=1\n[Options]\nCOMserial=4\n") << 7
        << QByteArray("[Options]\nFoo=1\nCOMserial=7\n[Options]\nCOMserial=4\n");
    QTest::newRow("missing section")
        << QByteArray("[Other]\nA=1\n") << 7
        << QByteArray("[Other]\nA=1\n[Options]\nCOMserial=7\n");
    QTest::newRow("missing section, CRLF without final line ending")
        << QByteArray("[Other]\r\nA=1") << 7
        << QByteArray("[Other]\r\nA=1\r\n[Options]\r\nCOMserial=7\r\n");
    // The first line decides for mixed files: it ends in LF, so both added lines do, although the
    // line just before them ends in CRLF.
    QTest::newRow("added lines end as the first line does")
        << QByteArray("[Other]\nA=1\r\n") << 7
        << QByteArray("[Other]\nA=1\r\n[Options]\nCOMserial=7\n");
    QTest::newRow("header without closing bracket is no section")
        << QByteArray("[Options\nCOMserial=3\n") << 7
        << QByteArray("[Options\nCOMserial=3\n[Options]\nCOMserial=7\n");
#ifdef Q_OS_WIN
    // With no line ending in the file to copy, the one usual on the platform is taken.
    QTest::newRow("empty file") << QByteArray() << 7 << QByteArray("[Options]\r\nCOMserial=7\r\n");
    QTest::newRow("one line without ending")
        << QByteArray("; x") << 7 << QByteArray("; x\r\n[Options]\r\nCOMserial=7\r\n");
#else
    QTest::newRow("empty file") << QByteArray() << 7 << QByteArray("[Options]\nCOMserial=7\n");
    QTest::newRow("one line without ending")
        << QByteArray("; x") << 7 << QByteArray("; x\n[Options]\nCOMserial=7\n");
#endif
}

void TestSettings::writing()
{
    QFETCH(QByteArray, before);
    QFETCH(int, port);
    QFETCH(QByteArray, after);

    const QString path = pathIn(QStringLiteral("writing.ini"));
    writeBytes(path, before);
    const SettingsFile settings(path);
    settings.writePortNumber(port);
    QCOMPARE(readBytes(path), after);
    // Read back through the same object, which must therefore see what it has just written.
    QCOMPARE(settings.readPortNumber(), port);

    // Writing the same number again changes nothing.
    settings.writePortNumber(port);
    QCOMPARE(readBytes(path), after);
}

void TestSettings::binaryGarbageKeepsItsBytes()
{
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    auto garbage = [&random](int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &byte : bytes) {
            byte = static_cast<char>(random.bounded(256));
            // An opening bracket could start a section by chance, and a CR could become the first
            // line ending. With both replaced, the first ending in the garbage is a line feed,
            // which is what the added lines are expected to use.
            if (byte == '[' || byte == '\r')
                byte = '#';
        }
        return bytes;
    };

    const QString path = pathIn(QStringLiteral("garbage.ini"));
    const SettingsFile settings(path);

    // No section at all: the read finds nothing, the write appends.
    const QByteArray plain = garbage(200000) + QByteArray("\0tail", 5);
    writeBytes(path, plain);
    QCOMPARE(settings.readPortNumber(), 0);
    QCOMPARE(settings.portDevice(1), QString());
    settings.writePortNumber(5);
    // The garbage ends without a line ending, so one is added before the new section header. All
    // the bytes ahead of it stay.
    QCOMPARE(readBytes(path), plain + QByteArray("\n[Options]\nCOMserial=5\n"));
    QCOMPARE(settings.readPortNumber(), 5);

    // The section among garbage: only the value changes.
    const QByteArray head = garbage(100000) + '\n';
    const QByteArray tail = garbage(100000);
    // The length of 30 counts the NUL inside the value: 11 bytes of header line, 10 up to the
    // equals sign, 7 of value and 2 of line ending. The value starts with bytes that would be a
    // byte order mark at the start of a file, but here they are plain data.
    writeBytes(path, head + QByteArray("[Options]\r\nCOMserial=\xff\xfe\0junk\r\n", 30) + tail);
    QCOMPARE(settings.readPortNumber(), 0);
    settings.writePortNumber(42);
    // The replaced part runs to the end of the line, including what stood behind the NUL. The line
    // keeps its CRLF although the file's first line ends differently.
    QCOMPARE(readBytes(path), head + QByteArray("[Options]\r\nCOMserial=42\r\n") + tail);
    QCOMPARE(settings.readPortNumber(), 42);
}

void TestSettings::hugeLineIsCopiedNotLoaded()
{
    // One 24 MB line with no line ending in it, then the section.
    const QByteArray huge(24 * 1024 * 1024, 'z');
    const QString path = pathIn(QStringLiteral("huge.ini"));
    writeBytes(path, huge + QByteArray("\n[Options]\nCOMserial=7\n"));
    const SettingsFile settings(path);
    // The section is found behind the long line, and the write below has to carry that line over
    // in full.
    QCOMPARE(settings.readPortNumber(), 7);
    settings.writePortNumber(8);
    QCOMPARE(readBytes(path), huge + QByteArray("\n[Options]\nCOMserial=8\n"));

    // A huge value is cut like the profile functions' buffer cuts it.
    writeBytes(path, QByteArray("[Options]\nCOMserial=") + huge);
    QCOMPARE(settings.readString(QStringLiteral("Options"), QStringLiteral("COMserial")),
             QString(2047, QLatin1Char('z')));
    QCOMPARE(settings.readPortNumber(), 0);
    settings.writePortNumber(9);
    // The read sees 2047 characters, but the write has to remove the whole 24 MB value. Replacing
    // just the part that was read would leave the rest behind the new number.
    QCOMPARE(readBytes(path), QByteArray("[Options]\nCOMserial=9"));
}

void TestSettings::locationFollowsXdgConfigHome()
{
    // Made before the variable is changed, so that it holds the value to go back to.
    EnvironmentGuard xdg("XDG_CONFIG_HOME");
    const QString directory = pathIn(QStringLiteral("xdg/config"));
    qputenv("XDG_CONFIG_HOME", directory.toLocal8Bit());

#ifdef Q_OS_WIN
    // The Windows directory holds the file, whatever XDG_CONFIG_HOME says.
    QCOMPARE(SettingsFile::defaultDirectory().toLower(),
             QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot")).toLower());
    return;
#endif
    QCOMPARE(SettingsFile::defaultDirectory(), directory);
    QCOMPARE(SettingsFile::defaultPath(), directory + QStringLiteral("/brodelCFG.ini"));

    // Built after the variable was set, because the default path comes from the environment.
    const SettingsFile settings;
    QCOMPARE(settings.path(), directory + QStringLiteral("/brodelCFG.ini"));
    QCOMPARE(settings.readPortNumber(), 0);
    QVERIFY2(!QFileInfo::exists(directory), "reading must not create the directory");

    // Neither level of xdg/config exists yet, so the first write has to create both. The listing
    // below then shows that no temporary file was left beside the new one.
    settings.writePortNumber(1);
    QCOMPARE(readBytes(directory + QStringLiteral("/brodelCFG.ini")), QByteArray("[Options]\nCOMserial=1\n"));
    QCOMPARE(settings.readPortNumber(), 1);
    QCOMPARE(QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("brodelCFG.ini")});

    // A relative value is no valid XDG_CONFIG_HOME.
    qputenv("XDG_CONFIG_HOME", "relative/dir");
    // The relative value is ignored and the usual folder below the home directory is used, as if
    // the variable were not set.
    QCOMPARE(SettingsFile::defaultDirectory(), QDir::homePath() + QStringLiteral("/.config"));
}

void TestSettings::locationWithoutXdgConfigHome()
{
#ifdef Q_OS_WIN
    // The Windows directory, unless this user has a copy in the VirtualStore
    // (where Windows kept the earlier 32-bit tool's file).
    EnvironmentGuard localAppData("LOCALAPPDATA");
    const QString local = pathIn(QStringLiteral("local"));
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(local).toLocal8Bit());
    const QString windows = QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot"));
    // Compared in lower case, since Windows paths do not depend on case and the system may spell
    // them differently.
    QCOMPARE(SettingsFile::defaultPath().toLower(), (windows + QStringLiteral("/brodelCFG.ini")).toLower());
    // Dropping two characters removes the drive letter and its colon: C:/Windows becomes /Windows,
    // which is then appended to the VirtualStore folder.
    const QString copy = local + QStringLiteral("/VirtualStore") + windows.mid(2) + QStringLiteral("/brodelCFG.ini");
    QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
    writeBytes(copy, QByteArray("[Options]\r\nCOMserial=7\r\n"));
    // The copy takes over as soon as it exists. The read and the write that follow, each through a
    // fresh object, have to go to it as well.
    QCOMPARE(SettingsFile::defaultPath().toLower(), copy.toLower());
    QCOMPARE(SettingsFile().readPortNumber(), 7);
    SettingsFile().writePortNumber(8);
    QCOMPARE(readBytes(copy), QByteArray("[Options]\r\nCOMserial=8\r\n"));
    return;
#endif
    EnvironmentGuard xdg("XDG_CONFIG_HOME");
    // Both variables are guarded, since the fallback depends on HOME once XDG_CONFIG_HOME is gone.
    // Pointing HOME into the temporary directory also keeps the test away from the real settings
    // of whoever runs it.
    EnvironmentGuard home("HOME");
    const QString homeDir = pathIn(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(homeDir));
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", homeDir.toLocal8Bit());

    QCOMPARE(SettingsFile::defaultPath(), homeDir + QStringLiteral("/.config/brodelCFG.ini"));
    SettingsFile().writePortNumber(3);
    QCOMPARE(readBytes(homeDir + QStringLiteral("/.config/brodelCFG.ini")), QByteArray("[Options]\nCOMserial=3\n"));
}

void TestSettings::unwritablePathThrows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("untouched");   // must keep its bytes
    QTest::addColumn<QByteArray>("bytes");

    // Created while the table is built, before the first row runs. The rows name this file as the
    // one that must survive.
    const QString plainFile = pathIn(QStringLiteral("plain-file"));
    writeBytes(plainFile, QByteArray("[Options]\nCOMserial=3\n"));
    // A path below a regular file can have no folder made for it, so the write must fail without
    // turning that file into a directory.
    QTest::newRow("parent is a regular file")
        << plainFile + QStringLiteral("/brodelCFG.ini") << plainFile << QByteArray("[Options]\nCOMserial=3\n");
    QTest::newRow("grandparent is a regular file")
        << plainFile + QStringLiteral("/sub/brodelCFG.ini") << plainFile << QByteArray("[Options]\nCOMserial=3\n");

    const QString directory = pathIn(QStringLiteral("dir-as-file.ini"));
    QVERIFY(QDir().mkpath(directory));
    // Something inside the directory shows whether the failed write removed or replaced it.
    writeBytes(directory + QStringLiteral("/inside"), QByteArray("kept"));
    QTest::newRow("path is a directory") << directory << directory + QStringLiteral("/inside") << QByteArray("kept");
}

void TestSettings::unwritablePathThrows()
{
    QFETCH(QString, path);
    QFETCH(QString, untouched);
    QFETCH(QByteArray, bytes);

    const SettingsFile settings(path);
    // Both ways of writing report the same text. It has a fixed file name in it, even in the row
    // where the path ends in dir-as-file.ini.
    QCOMPARE(errorOf([&] { settings.writePortNumber(4); }), QStringLiteral("Unable to write to brodelCFG.ini"));
    QCOMPARE(errorOf([&] { settings.writeString(QStringLiteral("Ports"), QStringLiteral("COM1"), QStringLiteral("/dev/x")); }),
             QStringLiteral("Unable to write to brodelCFG.ini"));
    QCOMPARE(readBytes(untouched), bytes);
}

// Each row names what stands at the path, the state of its folder, a size limit, the bytes before
// and after, and the expected error. In the rows that fail for a regular file the bytes after
// equal those before, because a failed write must leave the old file whole.
void TestSettings::situations_data()
{
#ifdef Q_OS_UNIX
    QTest::addColumn<int>("place");             // Place
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<qint64>("sizeLimit");      // RLIMIT_FSIZE in bytes, 0 for none
    QTest::addColumn<QByteArray>("before");     // the file's bytes, for File and ReadOnlyFile
    QTest::addColumn<int>("expectedRead");
    QTest::addColumn<int>("port");              // the number written
    QTest::addColumn<QByteArray>("after");      // the file's bytes after the write
    QTest::addColumn<QString>("error");         // what the write throws, "" for nothing

    const QString failed = QStringLiteral("Unable to write to brodelCFG.ini");
    const int file = int(Place::File);
    const QByteArray eol = NewLine;

    // The digits are written as UTF-16 too, so a value one digit longer adds two bytes to the
    // file.
    QTest::newRow("UTF-16LE: the value replaced in UTF-16, the rest byte for byte")
        << file << false << qint64(0)
        << utf16("; Nastavení portu\r\n[Options]\r\nCOMserial=3\r\n[Ports]\r\nCOM1=/dev/ttyUSB0\r\n", false)
        << 3 << 12
        << utf16("; Nastavení portu\r\n[Options]\r\nCOMserial=12\r\n[Ports]\r\nCOM1=/dev/ttyUSB0\r\n", false) << "";
    QTest::newRow("UTF-16BE: a missing key added in UTF-16BE")
        << file << false << qint64(0) << utf16("[options]\r\n  Foo = ž \r\n[Other]\r\n", true)
        << 0 << 7 << utf16("[options]\r\n  Foo = ž \r\nCOMserial=7\r\n[Other]\r\n", true) << "";
    QTest::newRow("UTF-16LE: missing section after a last line without ending")
        << file << false << qint64(0) << utf16("[Other]\r\nA=1", false)
        << 0 << 7 << utf16("[Other]\r\nA=1\r\n[Options]\r\nCOMserial=7\r\n", false) << "";
    // The extra byte makes the length odd and is half a character. The new section goes in front
    // of it, since text put behind it would be shifted by one byte and become unreadable.
    QTest::newRow("UTF-16LE: an odd last byte stays last")
        << file << false << qint64(0) << utf16("[Other]\n", false) + 'x'
        << 0 << 7 << utf16("[Other]\n[Options]\nCOMserial=7\n", false) + 'x' << "";
    // The mark decides the encoding of what is added even when no text follows it. The line ending
    // is the platform's, there being none to copy.
    QTest::newRow("UTF-16LE: nothing but the byte order mark")
        << file << false << qint64(0) << QByteArray("\xff\xfe")
        << 0 << 7 << utf16("[Options]" + eol + "COMserial=7" + eol, false) << "";
    QTest::newRow("UTF-8 with byte order mark")
        << file << false << qint64(0) << QByteArray("\xef\xbb\xbf[Options]\nCOMserial=3\n")
        << 3 << 5 << QByteArray("\xef\xbb\xbf[Options]\nCOMserial=5\n") << "";
    QTest::newRow("CR-only lines")
        << file << false << qint64(0) << QByteArray("[Other]\rA=1\r[Options]\rCOMserial=3\rB=2\r")
        << 3 << 4 << QByteArray("[Other]\rA=1\r[Options]\rCOMserial=4\rB=2\r") << "";
    QTest::newRow("CR-only lines: the key added with CR")
        << file << false << qint64(0) << QByteArray("[Options]\rFoo=1\r[Other]\r")
        << 0 << 7 << QByteArray("[Options]\rFoo=1\rCOMserial=7\r[Other]\r") << "";
    // The NULs end the value for the reader and are removed with it on a write, unlike trailing
    // blanks, which the next row keeps.
    QTest::newRow("NUL bytes end the value")
        << file << false << qint64(0) << QByteArray("[Options]\nCOMserial=3\0\0\0\0\n[Next]\n", 33)
        << 3 << 5 << QByteArray("[Options]\nCOMserial=5\n[Next]\n") << "";
    // More blanks than fit in one 64 KiB chunk, so the end of the value and the end of its line
    // lie in different chunks.
    QTest::newRow("value followed by 80,000 blanks")
        << file << false << qint64(0) << "[Options]\nCOMserial=4" + QByteArray(80000, ' ') + "\n[Next]\n"
        << 4 << 6 << "[Options]\nCOMserial=6" + QByteArray(80000, ' ') + "\n[Next]\n" << "";
    // Within its line the equals sign is at offset 65527 + 9 = 65536, the first position past 64
    // KiB. A line buffer of that size would miss it and take the key for one without a value.
    QTest::newRow("the '=' past 64 KiB of leading blanks")
        << file << false << qint64(0) << "[Options]\n" + QByteArray(65527, ' ') + "COMserial=1\n"
        << 1 << 2 << "[Options]\n" + QByteArray(65527, ' ') + "COMserial=2\n" << "";
    QTest::newRow("the '=' past 70,000 blanks after the key")
        << file << false << qint64(0) << "[Options]\nCOMserial" + QByteArray(70000, '\t') + "=5\n"
        << 5 << 2 << "[Options]\nCOMserial" + QByteArray(70000, '\t') + "=2\n" << "";
    // The key starts at 65521 + 1 + 10 = 65532, so the first chunk ends after its fourth letter
    // and the name has to be matched across the border.
    QTest::newRow("the key split by the 64 KiB read chunk")
        << file << false << qint64(0) << QByteArray(65521, 'z') + "\n[Options]\nCOMserial=3\n"
        << 3 << 9 << QByteArray(65521, 'z') + "\n[Options]\nCOMserial=9\n" << "";
    // The CR is the last byte of the first chunk, at offset 65535, and its LF the first of the
    // next. Judged by one chunk alone, the file would seem to have CR lines.
    QTest::newRow("CRLF split by the 64 KiB read chunk: added lines end in CRLF")
        << file << false << qint64(0) << QByteArray(65535, 'z') + "\r\n[Options]\r\nFoo=1\r\n"
        << 0 << 9 << QByteArray(65535, 'z') + "\r\n[Options]\r\nFoo=1\r\nCOMserial=9\r\n" << "";
    QTest::newRow("UTF-16LE: the key split by the 64 KiB read chunk")
        << file << false << qint64(0) << utf16(QByteArray(32757, 'z') + "\n[Options]\nCOMserial=3\n", false)
        << 3 << 9 << utf16(QByteArray(32757, 'z') + "\n[Options]\nCOMserial=9\n", false) << "";
    // The name has to be trimmed although the blanks on either side are longer than a chunk, and
    // the header itself is left as it is.
    QTest::newRow("section name between 100,000 blanks each side")
        << file << false << qint64(0) << "[" + QByteArray(100000, ' ') + "Options" + QByteArray(100000, ' ') + "]\nCOMserial=3\n"
        << 3 << 8 << "[" + QByteArray(100000, ' ') + "Options" + QByteArray(100000, ' ') + "]\nCOMserial=8\n" << "";

    // Long enough to span several chunks, so that moving it by a few bytes in place shows whether
    // a part is overwritten before it has been copied.
    const QByteArray bigTail = QByteArray("[Big]\n") + QByteArray(150000, 'b') + "\nend\n";
    // No new file can be created in this folder, so the file itself is rewritten. The value grows
    // from one character to seven and the whole tail moves up by 6 bytes.
    QTest::newRow("read-only folder: the value grows in place")
        << file << true << qint64(0) << "[Options]\nCOMserial=3\n" + bigTail
        << 3 << -123456 << "[Options]\nCOMserial=-123456\n" + bigTail << "";
    // The tail moves down by 6 bytes here and the file must be shortened as well, or the last 6
    // bytes would appear twice.
    QTest::newRow("read-only folder: the value shrinks in place")
        << file << true << qint64(0) << "[Options]\nCOMserial=-123456\n" + bigTail
        << -123456 << 3 << "[Options]\nCOMserial=3\n" + bigTail << "";
    QTest::newRow("read-only folder: the section added at the end")
        << file << true << qint64(0) << QByteArray("[Other]\r\nA=1")
        << 0 << 7 << QByteArray("[Other]\r\nA=1\r\n[Options]\r\nCOMserial=7\r\n") << "";
    QTest::newRow("read-only folder: UTF-16 in place")
        << file << true << qint64(0) << utf16("[Options]\r\nCOMserial=3\r\n", false)
        << 3 << 10 << utf16("[Options]\r\nCOMserial=10\r\n", false) << "";
    QTest::newRow("read-only folder, read-only file")
        << int(Place::ReadOnlyFile) << true << qint64(0) << QByteArray("[Options]\nCOMserial=3\n")
        << 3 << 4 << QByteArray("[Options]\nCOMserial=3\n") << failed;
    QTest::newRow("read-only folder without the file")
        << int(Place::Nothing) << true << qint64(0) << QByteArray() << 0 << 4 << QByteArray() << failed;
    // Exactly 4096 bytes: 10 for the header, 12 for the key line, 4073 of filling and a line feed.
    // With the limit set to that size, writing 12 in place of 3 needs one byte too many.
    const QByteArray limited = "[Options]\nCOMserial=3\n" + QByteArray(4073, 'b') + '\n';
    QTest::newRow("read-only folder: growing past the size limit")
        << file << true << qint64(limited.size()) << limited << 3 << 12 << limited << failed;
    const QByteArray old = QByteArray("; comment\n[Options]\nCOMserial=3\n[Big]\n") + QByteArray(8000, 'b') + '\n';
    // The value keeps its length, but a rewritten copy of about 8000 bytes does not fit below the
    // limit of 4096, so the write fails and the old file must stay.
    QTest::newRow("size limit below the file's size")
        << file << false << qint64(4096) << old << 3 << 9 << old << failed;
    QTest::newRow("size limit: the old file stays when the write fails")
        << file << false << qint64(limited.size()) << limited << 3 << 12 << limited << failed;

    // Opening a FIFO for reading normally waits for a writer, so the read has to notice it first
    // and give 0. For this and the other special files, the write must refuse rather than put a
    // regular file in their place.
    QTest::newRow("FIFO") << int(Place::Fifo) << false << qint64(0) << QByteArray() << 0 << 4 << QByteArray() << failed;
    QTest::newRow("symlink to a device")
        << int(Place::DeviceLink) << false << qint64(0) << QByteArray() << 0 << 4 << QByteArray() << failed;
    QTest::newRow("socket") << int(Place::Socket) << false << qint64(0) << QByteArray() << 0 << 4 << QByteArray() << failed;
#endif
}

void TestSettings::situations()
{
#ifndef Q_OS_UNIX
    QSKIP("needs fork, FIFOs and a file size limit");
#else
    QFETCH(int, place);
    QFETCH(bool, readOnlyFolder);
    QFETCH(qint64, sizeLimit);
    QFETCH(QByteArray, before);
    QFETCH(int, expectedRead);
    QFETCH(int, port);
    QFETCH(QByteArray, after);
    QFETCH(QString, error);

    const bool root = ::geteuid() == 0;
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QTemporaryDir base;
    QVERIFY(base.isValid());
    // QTemporaryDir makes its folder accessible to the owner alone. Opened up to 0755, it can be
    // entered by the child when that runs as another user.
    QVERIFY(QFile::setPermissions(base.path(), open));
    const QString folder = base.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/brodelCFG.ini");
    const QByteArray native = QFile::encodeName(path);

    switch (Place(place)) {
    case Place::File:
    case Place::ReadOnlyFile:
        writeBytes(path, before);
        QCOMPARE(::chmod(native.constData(), Place(place) == Place::File ? 0644 : 0444), 0);
        break;
    case Place::Fifo:
        QCOMPARE(::mkfifo(native.constData(), 0666), 0);
        break;
    case Place::Socket: {
        // Binding creates the socket file, which stays after the descriptor is closed. The result
        // of bind is kept and checked after the close, so that a failure does not leak the
        // descriptor.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // Strictly smaller, to leave room for the terminating zero, which comes from the zeroed
        // structure.
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::close(fd);
        QCOMPARE(bound, 0);
        break;
    }
    case Place::DeviceLink:
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        break;
    case Place::Nothing:
        break;
    }
    // As root, the folder and its entry are given to the user the child can run as, so that a
    // refusal comes from the mode bits and not from ownership. lchown changes the link itself;
    // chown would follow it to /dev/null.
    if (root) {
        QCOMPARE(::chown(folder.toLocal8Bit().constData(), Nobody, Nobody), 0);
        if (Place(place) != Place::Nothing)
            QCOMPARE(::lchown(native.constData(), Nobody, Nobody), 0);
    }
    // Done last, because an ordinary user could not create the entry in a folder without write
    // permission. The mode 0555 stops files from being created, renamed or removed there, while an
    // existing file can still be written.
    QCOMPARE(::chmod(folder.toLocal8Bit().constData(), readOnlyFolder ? 0555 : 0755), 0);
    // Restores the write permission so that the temporary directory can be cleaned up, also after
    // a failed check. It is declared after that directory and therefore destroyed before it.
    struct FolderGuard
    {
        QString folder;
        ~FolderGuard() { ::chmod(folder.toLocal8Bit().constData(), 0755); }
    } guard{folder};

    // As root a wrong write could replace /dev/null: the device case runs as nobody or not at all.
    const bool needsUnprivileged = readOnlyFolder || Place(place) == Place::ReadOnlyFile || Place(place) == Place::DeviceLink;
    const ChildResult child = runInChild([&] { return runCase(path, port); }, rlim_t(sizeLimit), needsUnprivileged);
    QVERIFY2(child.died.isEmpty(), qPrintable(child.died));
    // The child can report that a case cannot run; the first five characters are the marker and
    // the rest is the reason shown.
    if (child.lines.value(0).startsWith("skip "))
        QSKIP(child.lines.value(0).mid(5).constData());
    // Four results, each ended by a line feed, leave an empty fifth piece after the split.
    QCOMPARE(child.lines.size(), 5);

    const QString noError = QStringLiteral("<no error>");
    QCOMPARE(child.lines[0].toInt(), expectedRead);
    QCOMPARE(QString::fromUtf8(child.lines[1]), error.isEmpty() ? noError : error);
    // The second read is compared where the write was expected to succeed. After a refused write,
    // the comparison of the file's bytes below takes its place.
    if (error.isEmpty())
        QCOMPARE(child.lines[2].toInt(), port);
    QCOMPARE(QString::fromUtf8(child.lines[3]), error.isEmpty() ? noError : error);

    switch (Place(place)) {
    case Place::File:
    case Place::ReadOnlyFile:
        QCOMPARE(kindAt(path), QStringLiteral("file"));
        QCOMPARE(readBytes(path), after);
        break;
    case Place::Fifo:
        QCOMPARE(kindAt(path), QStringLiteral("fifo"));
        break;
    case Place::Socket:
        QCOMPARE(kindAt(path), QStringLiteral("socket"));
        break;
    case Place::Nothing:
        QCOMPARE(kindAt(path), QStringLiteral("nothing"));
        break;
    // The link must still be there, and what it leads to must still be a character device. stat
    // follows the link target's path, unlike kindAt.
    case Place::DeviceLink: {
        QCOMPARE(kindAt(path), QStringLiteral("symlink"));
        struct stat device;
        QCOMPARE(::stat("/dev/null", &device), 0);
        QVERIFY(S_ISCHR(device.st_mode));
        break;
    }
    }
    // Nothing left behind: no temporary file of a failed replace.
    const QStringList expectedEntries = Place(place) == Place::Nothing ? QStringList() : QStringList{QStringLiteral("brodelCFG.ini")};
    // Hidden and System are needed for the listing to include dot files as well as FIFOs and
    // sockets, which QDir leaves out by default.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), expectedEntries);
#endif
}

void TestSettings::replacedFileKeepsItsPermissions()
{
#ifdef Q_OS_WIN
    QSKIP("Unix permissions");
#endif
    const QString path = pathIn(QStringLiteral("permissions.ini"));
    writeBytes(path, QByteArray("[Options]\nCOMserial=3\n"));
    // Mode 0640 differs from what new files commonly get, 0644 or 0600, so a replacement that did
    // not copy the permissions would show.
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mode));
    SettingsFile(path).writePortNumber(4);
    QCOMPARE(readBytes(path), QByteArray("[Options]\nCOMserial=4\n"));
    // Qt also reports what the current user may do, in separate flags. They are masked out because
    // the mode above has just the owner and group bits.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), mode);
}

void TestSettings::portsSection()
{
    const QString path = pathIn(QStringLiteral("ports.ini"));
    const SettingsFile settings(path);
#ifndef Q_OS_WIN
    // The file does not exist yet, so the default numbering applies. The same object is used after
    // the file has been written and has to pick up its content.
    QCOMPARE(settings.deviceForPort(1), QStringLiteral("/dev/ttyS0"));
#endif

    // Covers a section and key in lower case, a quoted value with blanks around it, an empty entry
    // and a repeated section whose COM5 must be ignored. The literal is split before "ech" because
    // the e would count as a digit of the hex escape.
    writeBytes(path, QByteArray("[Options]\nCOMserial=2\n[ports]\n com1 = \"/dev/ttyUSB0\" \nCOM2=/dev/pts/7\n"
                                "COM3=\nCOM10=/dev/ttyACM0\nCOM4=/dev/serial/by-id/usb-\xc4\x8c" "ech\n"
                                "[Ports]\nCOM5=/dev/ignored\n"));
    QCOMPARE(settings.portDevice(1), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(settings.portDevice(2), QStringLiteral("/dev/pts/7"));
    QCOMPARE(settings.portDevice(3), QString());
    QCOMPARE(settings.portDevice(10), QStringLiteral("/dev/ttyACM0"));
#ifdef Q_OS_WIN
    // Without a byte order mark Windows reads the file in its ANSI code page,
    // as its own profile functions do.
    wchar_t profile[256] = {};
    // The expected text is asked from Windows itself, since it depends on the code page of the
    // machine.
    GetPrivateProfileStringW(L"ports", L"COM4", L"", profile, 256,
                             reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
    QCOMPARE(settings.portDevice(4), QString::fromWCharArray(profile));
#else
    QCOMPARE(settings.portDevice(4), QString::fromUtf8("/dev/serial/by-id/usb-\xc4\x8c" "ech"));
#endif
    QCOMPARE(settings.portDevice(5), QString());
    QCOMPARE(settings.portDevice(6), QString());
    QCOMPARE(settings.readPortNumber(), 2);
#ifndef Q_OS_WIN
    QCOMPARE(settings.deviceForPort(1), QStringLiteral("/dev/ttyUSB0"));
    // portDevice gives an empty text for COM3, and deviceForPort then falls back to the default
    // numbering, where 3 leads to ttyS2. A port with no entry at all, such as 6, is treated the
    // same way.
    QCOMPARE(settings.deviceForPort(3), QStringLiteral("/dev/ttyS2"));
    QCOMPARE(settings.deviceForPort(6), QStringLiteral("/dev/ttyS5"));
#else
    QCOMPARE(settings.deviceForPort(1), QStringLiteral("COM1"));
#endif

#ifndef Q_OS_WIN
    // What both programs open: entries that name no usable device count as none.
    const QString folder = QFileInfo(path).absolutePath();
    // A name without a full path and a folder both count as no device, so ports 1 and 2 get their
    // defaults while port 3 keeps its entry. COMdevice follows the same rule, and a stored port
    // number of 0 makes the start number 1.
    writeBytes(path, "[Options]\nCOMserial=0\nCOMdevice=ttyUSB0\n[Ports]\nCOM1=ttyUSB0\nCOM2=" + folder.toUtf8()
                         + "\nCOM3=/dev/ttyUSB3\n");
    QCOMPARE(settings.deviceForPort(1), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(settings.deviceForPort(2), QStringLiteral("/dev/ttyS1"));
    QCOMPARE(settings.deviceForPort(3), QStringLiteral("/dev/ttyUSB3"));
    QCOMPARE(settings.chosenDevice(), QString());
    QCOMPARE(settings.startPortNumber(), 1);
    writeBytes(path, "[Options]\r\nCOMserial=4\r\nCOMdevice=/dev/ttyUSB1\r\n");
    QCOMPARE(settings.chosenDevice(), QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(settings.startPortNumber(), 4);
    // Clearing the device empties the value but keeps the key and the CRLF of its line.
    settings.writeChosenDevice(QString());
    QCOMPARE(readBytes(path), QByteArray("[Options]\r\nCOMserial=4\r\nCOMdevice=\r\n"));
    // A file that never named a device is not touched for an empty one.
    writeBytes(path, "[Options]\nCOMserial=4\n");
    settings.writeChosenDevice(QString());
    QCOMPARE(readBytes(path), QByteArray("[Options]\nCOMserial=4\n"));
#endif

    // A UTF-16 file with CR-only lines, as some Windows editors save it.
    writeBytes(path, utf16("[Ports]\rCOM1 = /dev/serial/by-id/usb-Čech-if00 \rCOM2=\"/dev/pts/7\"\r", true));
    // Without quotes the blank before the CR is trimmed, and the letter outside ASCII comes
    // through the big-endian decoding intact.
    QCOMPARE(settings.portDevice(1), QString::fromUtf8("/dev/serial/by-id/usb-Čech-if00"));
    QCOMPARE(settings.portDevice(2), QStringLiteral("/dev/pts/7"));
}

// Runs with a core application and no display. The generated moc code is included below because
// the test class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
