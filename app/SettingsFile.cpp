#include "SettingsFile.h"

#include "PlatformError.h"
#include "PortCatalog.h"
#include "PortDevice.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The profile functions return values through a buffer of 2048 characters,
// terminating NUL included.
constexpr qsizetype ValueLimit = 2047;
// Enough of a value to cut it there and still see whether quotes enclose it.
constexpr qsizetype ValueHeadLimit = ValueLimit + 2;
constexpr qint64 ReadChunk = 64 * 1024;

#ifdef Q_OS_WIN
const QString NewFileLineEnding = QStringLiteral("\r\n");
#else
const QString NewFileLineEnding = QStringLiteral("\n");
#endif

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

// How the file stores its text. Windows editors save UTF-16 (and UTF-8) with
// a byte order mark, and the profile functions honour it; anything else is
// the local 8-bit encoding. The parser works on code units: bytes, or the
// 16-bit units of UTF-16, each carried in a char16_t.
struct Encoding
{
    enum Kind { Local8Bit, Utf8, Utf16LE, Utf16BE } kind = Local8Bit;
    qint64 bomSize = 0;

    qint64 unitSize() const { return kind == Utf16LE || kind == Utf16BE ? 2 : 1; }

    static Encoding detect(const QByteArray &start)
    {
        Encoding e;
        if (start.startsWith("\xff\xfe")) {
            e.kind = Utf16LE;
            e.bomSize = 2;
        } else if (start.startsWith("\xfe\xff")) {
            e.kind = Utf16BE;
            e.bomSize = 2;
        } else if (start.startsWith("\xef\xbb\xbf")) {
            e.kind = Utf8;
            e.bomSize = 3;
        }
        return e;
    }

    // A name as the units the file would hold it in.
    QString unitsOf(const QString &text) const
    {
        switch (kind) {
        case Local8Bit: return QString::fromLatin1(text.toLocal8Bit());
        case Utf8: return QString::fromLatin1(text.toUtf8());
        default: return text;
        }
    }

    QString decode(const QString &units) const
    {
        switch (kind) {
        case Local8Bit: return QString::fromLocal8Bit(units.toLatin1());
        case Utf8: return QString::fromUtf8(units.toLatin1());
        default: return units;
        }
    }

    QByteArray encode(const QString &text) const
    {
        switch (kind) {
        case Local8Bit: return text.toLocal8Bit();
        case Utf8: return text.toUtf8();
        default: break;
        }
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const char low = static_cast<char>(u & 0xFF);
            const char high = static_cast<char>(u >> 8);
            if (kind == Utf16LE) {
                bytes.append(low);
                bytes.append(high);
            } else {
                bytes.append(high);
                bytes.append(low);
            }
        }
        return bytes;
    }
};

// A name taken unit by unit, blanks around it left out. One longer than any
// name looked for can match none, so it is given up rather than kept: a line
// of any length costs no more memory than the longest name looked for.
class NameBuilder
{
public:
    explicit NameBuilder(qsizetype limit) : m_limit(limit) {}

    void add(char16_t c)
    {
        if (m_tooLong)
            return;
        if (isBlank(c)) {
            if (!m_text.isEmpty() && m_blanks.size() <= m_limit)
                m_blanks.append(QChar(c));
            return;
        }
        if (m_text.size() + m_blanks.size() >= m_limit) {
            m_tooLong = true;
            m_text.clear();
            return;
        }
        m_text += m_blanks;
        m_blanks.clear();
        m_text.append(QChar(c));
    }

    const QString &text() const { return m_text; }
    bool tooLong() const { return m_tooLong; }

private:
    qsizetype m_limit;
    QString m_text;
    QString m_blanks;
    bool m_tooLong = false;
};

// One line as the profile functions see it: "[name]" (text after the last
// "]" ignored), "name=value", ";comment", or a bare name that counts as a key.
// Positions are in code units from the line's start.
struct Line
{
    enum Kind { Blank, Comment, Section, Key };

    qint64 offset = 0;       // byte offset of its first unit in the file
    qint64 length = 0;       // in units, line ending excluded
    int endingUnits = 0;     // 0 none (last line), 1 "\n" or a lone "\r", 2 "\r\n"
    QString ending;

    Kind kind = Blank;
    QString name;
    bool nameTooLong = false;

    // Key lines: the raw value between the blanks around it, which a write
    // replaces, and what a read gives of it.
    bool hasEquals = false;
    qint64 valueStart = 0;
    qint64 valueEnd = 0;
    QString value;           // cut at the first NUL, at most ValueHeadLimit units
    qint64 valueLength = 0;  // of the value cut at the first NUL
    char16_t valueLast = 0;  // its last unit

    bool named(const QString &wanted) const
    {
        return !nameTooLong && name.size() == wanted.size() && name.compare(wanted, Qt::CaseInsensitive) == 0;
    }
};

// Builds a Line from its units, one at a time, so that a line of any length
// is judged whole without being held.
class LineParser
{
public:
    explicit LineParser(qsizetype nameLimit) : m_key(nameLimit), m_section(nameLimit) {}

    void add(char16_t c)
    {
        const qint64 i = m_length++;
        const bool blank = isBlank(c);
        if (!blank) {
            m_lastNonBlank = i;
            m_lastNonBlankUnit = c;
        }
        if (!m_started) {
            if (blank)
                return;
            m_started = true;
            m_comment = c == u';';
            m_bracket = c == u'[';
            if (m_bracket) {
                m_key.add(c);
                return;
            }
        }
        if (m_comment)
            return;
        if (m_bracket) {
            if (c == u']') {
                m_closed = true;
                m_sectionName = m_section.text();
                m_sectionTooLong = m_section.tooLong();
            }
            m_section.add(c);
        }
        switch (m_phase) {
        case Name:
            if (c == u'=')
                m_phase = Lead;
            else
                m_key.add(c);
            break;
        case Lead:
            if (blank)
                break;
            m_valueStart = i;
            m_phase = Value;
            [[fallthrough]];
        case Value:
            if (m_cut)
                break;
            // The value is a C string to the profile functions: a NUL ends it.
            if (c == 0) {
                m_cut = true;
                m_cutEnd = i;
                break;
            }
            if (m_value.size() < ValueHeadLimit)
                m_value.append(QChar(c));
            m_valueLastBeforeCut = c;
            break;
        }
    }

    // A run of units without a line end. Once the rest of a line can only
    // move its last non-blank unit (a comment, a value already cut or held
    // as far as it counts, a name too long to match before its "="), the run
    // is skipped over rather than taken unit by unit.
    template<typename Unit>
    void addSpan(const Unit *units, qsizetype count)
    {
        qsizetype i = 0;
        while (i < count) {
            if (m_comment) {
                m_length += count - i;
                return;
            }
            const bool nameRun = m_phase == Name && m_key.tooLong();
            const bool valueRun = m_phase == Value && (m_cut || m_value.size() >= ValueHeadLimit);
            if (!m_bracket && (nameRun || valueRun)) {
                // Up to the next unit that matters: the "=" after a name, the
                // NUL that cuts a value.
                qsizetype end = count;
                if (nameRun || !m_cut) {
                    const char16_t stop = nameRun ? u'=' : 0;
                    end = i;
                    while (end < count && units[end] != stop)
                        ++end;
                    if (!nameRun && end > i)
                        m_valueLastBeforeCut = units[end - 1];
                }
                skip(units + i, end - i);
                i = end;
                if (i == count)
                    return;
            }
            add(units[i++]);
        }
    }

    void finish(Line &line)
    {
        line.length = m_length;
        if (!m_started)
            return;
        if (m_comment) {
            line.kind = Line::Comment;
            return;
        }
        if (m_bracket && m_closed) {
            line.kind = Line::Section;
            line.name = m_sectionName;
            line.nameTooLong = m_sectionTooLong;
            return;
        }
        line.kind = Line::Key;
        line.name = m_key.text();
        line.nameTooLong = m_key.tooLong();
        line.hasEquals = m_phase != Name;
        const qint64 trimmedEnd = m_lastNonBlank + 1;
        if (m_phase != Value) {
            line.valueStart = line.valueEnd = trimmedEnd;
            return;
        }
        line.valueStart = m_valueStart;
        line.valueEnd = trimmedEnd;
        line.valueLength = (m_cut ? m_cutEnd : trimmedEnd) - m_valueStart;
        line.value = m_value.left(line.valueLength);
        if (line.valueLength > 0)
            line.valueLast = m_cut ? m_valueLastBeforeCut : m_lastNonBlankUnit;
    }

private:
    enum Phase { Name, Lead, Value };

    template<typename Unit>
    void skip(const Unit *units, qsizetype count)
    {
        for (qsizetype j = count - 1; j >= 0; --j) {
            if (!isBlank(units[j])) {
                m_lastNonBlank = m_length + j;
                m_lastNonBlankUnit = units[j];
                break;
            }
        }
        m_length += count;
    }

    qint64 m_length = 0;
    qint64 m_lastNonBlank = -1;
    char16_t m_lastNonBlankUnit = 0;
    bool m_started = false;
    bool m_comment = false;
    bool m_bracket = false;

    NameBuilder m_key;
    Phase m_phase = Name;
    qint64 m_valueStart = 0;
    QString m_value;
    bool m_cut = false;
    qint64 m_cutEnd = 0;
    char16_t m_valueLastBeforeCut = 0;

    NameBuilder m_section;
    bool m_closed = false;
    QString m_sectionName;
    bool m_sectionTooLong = false;
};

// Splits the text after the byte order mark into lines at "\r\n", "\n" or a
// lone "\r". Reads no further than the size the file had when opened: a file
// that grows meanwhile cannot keep us reading. An odd byte at the end of a
// UTF-16 file belongs to no line.
class LineReader
{
public:
    LineReader(QIODevice &device, const Encoding &encoding, qint64 size, qsizetype nameLimit)
        : m_device(device),
          m_unit(encoding.unitSize()),
          m_bigEndian(encoding.kind == Encoding::Utf16BE),
          m_nameLimit(nameLimit),
          m_bufferOffset(encoding.bomSize),
          m_end(encoding.bomSize + (size - encoding.bomSize) / m_unit * m_unit)
    {
        if (!m_device.seek(m_bufferOffset))
            m_failed = true;
    }

    bool next(Line &line)
    {
        if (m_at == m_count && !fill())
            return false;
        line = Line();
        line.offset = position();
        LineParser parser(m_nameLimit);
        for (;;) {
            if (m_at == m_count && !fill())
                break;
            qsizetype end = m_at;
            if (m_unit == 1) {
                end = nextByteLineEnd();
                parser.addSpan(reinterpret_cast<const uchar *>(m_bytes.constData()) + m_at, end - m_at);
            } else {
                const char16_t *units = m_wide.data();
                while (end < m_count && units[end] != u'\n' && units[end] != u'\r')
                    ++end;
                parser.addSpan(units + m_at, end - m_at);
            }
            m_at = end;
            if (end == m_count)
                continue;
            const char16_t c = unitAt(m_at++);
            line.ending = QChar(c);
            line.endingUnits = 1;
            if (c == u'\r' && (m_at < m_count || fill()) && unitAt(m_at) == u'\n') {
                ++m_at;
                line.ending += QLatin1Char('\n');
                line.endingUnits = 2;
            }
            break;
        }
        parser.finish(line);
        return true;
    }

    bool failed() const { return m_failed; }
    qint64 textEnd() const { return m_end; }

private:
    qint64 position() const { return m_bufferOffset + m_at * m_unit; }

    // The next "\n" or "\r" from m_at, or m_count. Where each of the two
    // next lies is kept, so that a buffer of short lines is searched once,
    // not once per line.
    qsizetype nextByteLineEnd()
    {
        auto find = [this](char c) {
            const char *data = m_bytes.constData();
            const void *hit = std::memchr(data + m_at, c, static_cast<size_t>(m_count - m_at));
            return hit ? static_cast<const char *>(hit) - data : m_count;
        };
        if (m_nextLf < m_at)
            m_nextLf = find('\n');
        if (m_nextCr < m_at)
            m_nextCr = find('\r');
        return qMin(m_nextLf, m_nextCr);
    }

    char16_t unitAt(qsizetype i) const
    {
        return m_unit == 1 ? char16_t(uchar(m_bytes.at(i))) : m_wide.at(i);
    }

    bool fill()
    {
        const qint64 start = position();
        if (m_failed || start >= m_end)
            return false;
        const qint64 want = qMin(m_end - start, ReadChunk);
        m_bytes.resize(static_cast<qsizetype>(want));
        qint64 got = 0;
        while (got < want) {
            const qint64 n = m_device.read(m_bytes.data() + got, want - got);
            if (n <= 0) {
                m_failed = true;
                return false;
            }
            got += n;
        }
        m_bufferOffset = start;
        m_at = 0;
        m_nextLf = m_nextCr = -1;
        m_count = static_cast<qsizetype>(want / m_unit);
        if (m_unit == 2) {
            m_wide.resize(m_count);
            const auto *data = reinterpret_cast<const uchar *>(m_bytes.constData());
            for (qsizetype i = 0; i < m_count; ++i, data += 2)
                m_wide[i] = m_bigEndian ? char16_t(data[0] << 8 | data[1]) : char16_t(data[1] << 8 | data[0]);
        }
        return true;
    }

    QIODevice &m_device;
    qint64 m_unit;
    bool m_bigEndian;
    qsizetype m_nameLimit;
    qint64 m_bufferOffset;
    qint64 m_end;
    QByteArray m_bytes;
    QList<char16_t> m_wide;
    qsizetype m_at = 0;
    qsizetype m_count = 0;
    qsizetype m_nextLf = -1;
    qsizetype m_nextCr = -1;
    bool m_failed = false;
};

struct Lookup
{
    Encoding encoding;
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine;
    // Just past the section's last header or key line: where a new key goes.
    qint64 sectionEnd = 0;
    bool sectionEndTerminated = true;
    QString lineEnding;
    bool lastLineTerminated = true;
    // Where text added at the end goes: the end of the file but for an odd
    // byte that ends a UTF-16 file.
    qint64 textEnd = 0;
    qint64 size = 0;
    bool failed = false;
};

// Only the first section of the name counts, and in it the first line of the key.
Lookup lookUp(QIODevice &file, const QString &section, const QString &key)
{
    Lookup found;
    found.size = file.size();
    if (!file.seek(0)) {
        found.failed = true;
        return found;
    }
    found.encoding = Encoding::detect(file.read(3));
    const QString sectionUnits = found.encoding.unitsOf(section);
    const QString keyUnits = found.encoding.unitsOf(key);
    LineReader reader(file, found.encoding, found.size, qMax(sectionUnits.size(), keyUnits.size()) + 1);
    found.textEnd = reader.textEnd();
    found.sectionEnd = found.textEnd;
    Line line;
    bool inSection = false;
    const qint64 unit = found.encoding.unitSize();
    while (reader.next(line)) {
        if (found.lineEnding.isEmpty() && line.endingUnits != 0)
            found.lineEnding = line.ending;
        found.lastLineTerminated = line.endingUnits != 0;
        const qint64 lineEnd = line.offset + (line.length + line.endingUnits) * unit;
        if (line.kind == Line::Section) {
            if (inSection)
                return found;
            if (!found.sectionFound && line.named(sectionUnits)) {
                found.sectionFound = true;
                inSection = true;
                found.sectionEnd = lineEnd;
                found.sectionEndTerminated = line.endingUnits != 0;
            }
        } else if (inSection && line.kind == Line::Key) {
            found.sectionEnd = lineEnd;
            found.sectionEndTerminated = line.endingUnits != 0;
            if (line.named(keyUnits)) {
                found.keyFound = true;
                found.keyLine = line;
                return found;
            }
        }
    }
    found.failed = reader.failed();
    return found;
}

enum class Presence { Missing, Opened, Unusable };

// Opens the settings file only when it is a regular file. A FIFO would block
// the open until a writer came, and opening a device can have effects of its
// own (a serial port raises DTR), so the kind is checked before opening;
// fstat afterwards covers the file being swapped in between.
Presence openRegular(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    if (::stat(native.constData(), &status) != 0)
        return errno == ENOENT ? Presence::Missing : Presence::Unusable;
    if (!S_ISREG(status.st_mode))
        return Presence::Unusable;
    const int access = mode.testFlag(QIODevice::WriteOnly) ? O_RDWR : O_RDONLY;
    const int fd = ::open(native.constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Presence::Missing : Presence::Unusable;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
        || !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Presence::Unusable;
    }
    return Presence::Opened;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return Presence::Missing;
    if (!info.isFile())
        return Presence::Unusable;
    file.setFileName(path);
    return file.open(mode) ? Presence::Opened : Presence::Unusable;
#endif
}

#ifdef Q_OS_UNIX
// Under a file size limit a write past it raises SIGXFSZ, which by default
// kills the program without a word. Ignored, the write fails with EFBIG and
// is reported like a full disk.
void ignoreFileSizeSignal()
{
    struct sigaction current;
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO)
        && current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}
#endif

bool copyBytes(QIODevice &from, QIODevice &to, qint64 count)
{
    QByteArray buffer(static_cast<qsizetype>(qMin(count, ReadChunk)), Qt::Uninitialized);
    while (count > 0) {
        const qint64 got = from.read(buffer.data(), qMin<qint64>(count, buffer.size()));
        if (got <= 0 || to.write(buffer.constData(), got) != got)
            return false;
        count -= got;
    }
    return true;
}

bool readAt(QFileDevice &file, qint64 offset, char *data, qint64 count)
{
    if (!file.seek(offset))
        return false;
    while (count > 0) {
        const qint64 got = file.read(data, count);
        if (got <= 0)
            return false;
        data += got;
        count -= got;
    }
    return true;
}

bool writeAt(QFileDevice &file, qint64 offset, const char *data, qint64 count)
{
    return file.seek(offset) && file.write(data, count) == count;
}

// The file becomes its bytes [0, at), then insert, then its bytes from
// at + removed on: the same bytes the atomic replace writes, for a file in a
// folder we may not create files in. Growth is claimed first, so that a full
// disk or a size limit fails before any old byte changes; the rest then only
// overwrites room the file already has.
bool rewriteInPlace(QFileDevice &file, qint64 oldSize, qint64 at, qint64 removed, const QByteArray &insert)
{
    const qint64 inserted = insert.size();
    const qint64 shift = inserted - removed;
    const qint64 newSize = oldSize + shift;

    // The new content's bytes [from, to), from >= at, read before they are overwritten.
    auto newBytes = [&](qint64 from, qint64 to, QByteArray &out) {
        out.resize(static_cast<qsizetype>(to - from));
        qint64 i = from;
        char *data = out.data();
        if (i < at + inserted) {
            const qint64 n = qMin(to, at + inserted) - i;
            std::copy_n(insert.constData() + (i - at), n, data);
            data += n;
            i += n;
        }
        return i >= to || readAt(file, i - shift, data, to - i);
    };

    QByteArray chunk;
    if (newSize > oldSize) {
        if (!newBytes(oldSize, newSize, chunk) || !writeAt(file, oldSize, chunk.constData(), chunk.size())) {
            file.resize(oldSize);
            return false;
        }
        // Moving the tail up goes from the end down, so that no byte is
        // overwritten before it has been moved.
        for (qint64 to = oldSize; to > at; to -= ReadChunk) {
            const qint64 from = qMax(at, to - ReadChunk);
            if (!newBytes(from, to, chunk) || !writeAt(file, from, chunk.constData(), chunk.size()))
                return false;
        }
    } else {
        for (qint64 from = at; from < newSize; from += ReadChunk) {
            const qint64 to = qMin(newSize, from + ReadChunk);
            if (!newBytes(from, to, chunk) || !writeAt(file, from, chunk.constData(), chunk.size()))
                return false;
        }
        if (newSize < oldSize && !file.resize(newSize))
            return false;
    }
#ifdef Q_OS_UNIX
    // A network file system may report a failed write only here.
    if (::fsync(file.handle()) != 0)
        return false;
#endif
    return true;
}

[[noreturn]] void failToWrite()
{
    throw PlatformError(QStringLiteral("Unable to write to ") + QLatin1String(SettingsFile::FileName));
}

} // namespace

QString SettingsFile::defaultDirectory()
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH)
        return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, static_cast<int>(length)));
    const QString root = qEnvironmentVariable("SystemRoot");
    return QDir::fromNativeSeparators(root.isEmpty() ? QStringLiteral("C:\\Windows") : root);
#else
    // Relative values of XDG_CONFIG_HOME are invalid and to be ignored.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.isEmpty() && QDir::isAbsolutePath(config))
        return QDir::cleanPath(config);
    return QDir::homePath() + QStringLiteral("/.config");
#endif
}

QString SettingsFile::defaultPath()
{
    return defaultDirectory() + QLatin1Char('/') + QLatin1String(FileName);
}

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

QString SettingsFile::readString(const QString &section, const QString &key) const
{
    QFile file;
    if (openRegular(file, m_path, QIODevice::ReadOnly) != Presence::Opened)
        return QString();
    const Lookup found = lookUp(file, section, key);
    if (!found.keyFound)
        return QString();
    const Line &line = found.keyLine;
    QString value = line.value;
    if (line.valueLength >= 2 && (value.front() == u'"' || value.front() == u'\'') && line.valueLast == value.front())
        value = value.mid(1, line.valueLength - 2);
    value.truncate(ValueLimit);
    return found.encoding.decode(value);
}

int SettingsFile::readPortNumber() const
{
    return parseInteger(readString(QStringLiteral("Options"), QStringLiteral("COMserial")));
}

void SettingsFile::writePortNumber(int portNumber) const
{
    writeString(QStringLiteral("Options"), QStringLiteral("COMserial"), QString::number(portNumber));
}

void SettingsFile::writeString(const QString &section, const QString &key, const QString &value) const
{
#ifdef Q_OS_UNIX
    ignoreFileSizeSignal();
#endif
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        failToWrite();

    QFile source;
    const Presence presence = openRegular(source, m_path, QIODevice::ReadOnly);
    if (presence == Presence::Unusable)
        failToWrite();
    const bool existing = presence == Presence::Opened;
    Lookup found;
    if (existing) {
        found = lookUp(source, section, key);
        if (found.failed)
            failToWrite();
    }
    const QString eol = found.lineEnding.isEmpty() ? NewFileLineEnding : found.lineEnding;
    const qint64 unit = found.encoding.unitSize();

    // The new file is the old one with bytes [at, at + removed) replaced by
    // insert, which is in the file's own encoding.
    qint64 at = found.textEnd;
    qint64 removed = 0;
    QString text;
    if (found.keyFound) {
        const Line &line = found.keyLine;
        at = line.offset + line.valueStart * unit;
        if (line.hasEquals)
            removed = (line.valueEnd - line.valueStart) * unit;
        else
            text = QStringLiteral("=");
        text += value;
    } else if (found.sectionFound) {
        at = found.sectionEnd;
        if (!found.sectionEndTerminated)
            text = eol;
        text += key + u'=' + value + eol;
    } else {
        if (!found.lastLineTerminated)
            text = eol;
        text += u'[' + section + u']' + eol + key + u'=' + value + eol;
    }
    const QByteArray insert = found.encoding.encode(text);

    // Unbuffered, so that a short write (disk full, size limit) shows in the
    // count write() returns: a buffered QSaveFile loses it and commits a
    // truncated file.
    QSaveFile target(m_path);
    if (target.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (existing) {
            if (!source.seek(0) || !copyBytes(source, target, at))
                failToWrite();
        }
        if (target.write(insert) != insert.size())
            failToWrite();
        if (existing) {
            const qint64 rest = found.size - at - removed;
            if (!source.seek(at + removed) || !copyBytes(source, target, rest))
                failToWrite();
        }
        // Windows cannot replace a file that is still open.
        source.close();
        if (!target.commit())
            failToWrite();
        return;
    }

    // No new file can go next to the old one (a read-only folder), but the
    // old one may still be writable itself.
    if (!existing)
        failToWrite();
    QFile inPlace;
    if (openRegular(inPlace, m_path, QIODevice::ReadWrite | QIODevice::Unbuffered) != Presence::Opened
        || inPlace.size() != found.size
        || !rewriteInPlace(inPlace, found.size, at, removed, insert))
        failToWrite();
}

QString SettingsFile::portDevice(int portNumber) const
{
    return readString(QStringLiteral("Ports"), PortDevice::portName(portNumber));
}

QString SettingsFile::deviceForPort(int portNumber) const
{
#ifdef Q_OS_WIN
    return PortDevice::defaultDevice(portNumber);
#else
    QString device = portDevice(portNumber);
    if (device.isEmpty() || checkDeviceName(device) != DeviceNameProblem::None)
        return PortDevice::defaultDevice(portNumber);
    return device;
#endif
}

int SettingsFile::startPortNumber() const
{
    const int stored = readPortNumber();
    return stored != 0 ? stored : 1;
}

QString SettingsFile::chosenDevice() const
{
    const QString device = readString(QStringLiteral("Options"), QStringLiteral("COMdevice"));
    return checkDeviceName(device) == DeviceNameProblem::None ? device : QString();
}

QString SettingsFile::optionFilePath(const QString &key) const
{
    const QString name = readString(QStringLiteral("Options"), key);
    if (name.isEmpty())
        return QString();
    return QFileInfo(m_path).absoluteDir().absoluteFilePath(name);
}

QString SettingsFile::logFilePath() const
{
    return optionFilePath(QStringLiteral("LogFile"));
}

QString SettingsFile::traceFilePath() const
{
    return optionFilePath(QStringLiteral("TraceFile"));
}

void SettingsFile::writeTraceFile(const QString &path) const
{
    if (path.isEmpty() && readString(QStringLiteral("Options"), QStringLiteral("TraceFile")).isEmpty())
        return;
    writeString(QStringLiteral("Options"), QStringLiteral("TraceFile"), path);
}

void SettingsFile::writeChosenDevice(const QString &device) const
{
    if (device.isEmpty() && readString(QStringLiteral("Options"), QStringLiteral("COMdevice")).isEmpty())
        return;
    writeString(QStringLiteral("Options"), QStringLiteral("COMdevice"), device);
}

int SettingsFile::parseInteger(const QString &text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i == size)
        return 0;

    bool hex = false;
    bool negative = false;
    const char16_t first = text.at(i).unicode();
    if (first == u'$' || first == u'x' || first == u'X') {
        hex = true;
        ++i;
    } else if (first == u'0' && i + 1 < size && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    } else if (first == u'+' || first == u'-') {
        negative = first == u'-';
        ++i;
    }
    if (i == size)
        return 0;

    const quint64 limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    quint64 value = 0;
    for (; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return 0;
        value = value * (hex ? 16 : 10) + digit;
        if (value > limit)
            return 0;
    }
    const qint64 result = hex ? (value >= 0x80000000u ? static_cast<qint64>(value) - 0x100000000LL : static_cast<qint64>(value))
                              : (negative ? -static_cast<qint64>(value) : static_cast<qint64>(value));
    return static_cast<int>(result);
}
