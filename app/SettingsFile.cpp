#include "SettingsFile.h"

#include "PlatformError.h"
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

#include <cstring>
#include <utility>

namespace {

// A line longer than this is judged by its first part only, so that a huge
// or binary file costs no more memory than this per line.
constexpr qsizetype LineHeadLimit = 64 * 1024;
// The profile functions return values through a buffer of 2048 characters,
// terminating NUL included.
constexpr qsizetype ValueLimit = 2047;
constexpr qint64 ReadChunk = 64 * 1024;

#ifdef Q_OS_WIN
const QByteArray NewFileLineEnding("\r\n");
#else
const QByteArray NewFileLineEnding("\n");
#endif

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArray trimmed(const char *begin, const char *end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    return QByteArray(begin, end - begin);
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Line
{
    qint64 offset = 0;   // of its first byte in the file
    QByteArray head;     // its content without the line ending, cut at LineHeadLimit
    qint64 length = 0;   // the whole content's length
    int ending = 0;      // 0 none (last line), 1 "\n", 2 "\r\n"

    bool truncated() const { return length > head.size(); }
    qint64 end() const { return offset + length + ending; }
};

class LineReader
{
public:
    // Reads no further than the size the file had when opened: a file that
    // grows meanwhile, or a device posing as the file, cannot keep us reading.
    explicit LineReader(QIODevice &device) : m_device(device), m_remaining(device.size()) {}

    bool next(Line &line)
    {
        line = Line();
        line.offset = m_offset;
        char last = 0;
        bool any = false;
        for (;;) {
            if (m_position == m_buffer.size() && !fill())
                break;
            const char *begin = m_buffer.constData() + m_position;
            const qsizetype available = m_buffer.size() - m_position;
            const char *newline = static_cast<const char *>(std::memchr(begin, '\n', static_cast<size_t>(available)));
            const qsizetype content = newline ? newline - begin : available;
            if (content > 0) {
                const qsizetype room = LineHeadLimit - line.head.size();
                if (room > 0)
                    line.head.append(begin, qMin(content, room));
                line.length += content;
                last = begin[content - 1];
            }
            any = true;
            const qsizetype consumed = content + (newline ? 1 : 0);
            m_position += consumed;
            m_offset += consumed;
            if (newline) {
                line.ending = 1;
                if (last == '\r') {
                    line.ending = 2;
                    --line.length;
                    if (line.head.size() > line.length)
                        line.head.chop(1);
                }
                break;
            }
        }
        return any;
    }

    bool failed() const { return m_failed; }

private:
    bool fill()
    {
        if (m_remaining <= 0)
            return false;
        m_buffer.resize(static_cast<qsizetype>(qMin(m_remaining, ReadChunk)));
        const qint64 got = m_device.read(m_buffer.data(), m_buffer.size());
        if (got <= 0) {
            m_failed = true;
            m_buffer.clear();
            m_position = 0;
            return false;
        }
        m_buffer.resize(static_cast<qsizetype>(got));
        m_position = 0;
        m_remaining -= got;
        return true;
    }

    QIODevice &m_device;
    qint64 m_remaining;
    qint64 m_offset = 0;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_failed = false;
};

struct ParsedLine
{
    enum Kind { Blank, Comment, Section, Key } kind = Blank;
    QByteArray name;
    // Key lines: the value's place within the head, blanks around it excluded.
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    bool hasEquals = false;
};

// The profile functions' view of a line: "[name]" (text after the last "]"
// ignored), "name=value", ";comment", or a bare name that counts as a key.
ParsedLine parse(const Line &line)
{
    ParsedLine parsed;
    const char *data = line.head.constData();
    qsizetype begin = 0;
    qsizetype end = line.head.size();
    while (begin < end && isBlank(data[begin]))
        ++begin;
    if (!line.truncated()) {
        while (end > begin && isBlank(data[end - 1]))
            --end;
    }
    if (begin >= end)
        return parsed;
    if (data[begin] == ';') {
        parsed.kind = ParsedLine::Comment;
        return parsed;
    }
    if (data[begin] == '[') {
        qsizetype close = end - 1;
        while (close > begin && data[close] != ']')
            --close;
        if (close > begin) {
            parsed.kind = ParsedLine::Section;
            parsed.name = trimmed(data + begin + 1, data + close);
            return parsed;
        }
    }
    parsed.kind = ParsedLine::Key;
    qsizetype equals = begin;
    while (equals < end && data[equals] != '=')
        ++equals;
    parsed.name = trimmed(data + begin, data + equals);
    if (equals == end) {
        parsed.valueStart = parsed.valueEnd = end;
        return parsed;
    }
    parsed.hasEquals = true;
    qsizetype valueStart = equals + 1;
    while (valueStart < end && isBlank(data[valueStart]))
        ++valueStart;
    parsed.valueStart = valueStart;
    parsed.valueEnd = qMax(valueStart, end);
    return parsed;
}

struct Lookup
{
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine;
    ParsedLine key;
    // Just past the section's last header or key line: where a new key goes.
    qint64 sectionEnd = 0;
    bool sectionEndTerminated = true;
    QByteArray lineEnding;
    bool lastLineTerminated = true;
    qint64 size = 0;
    bool failed = false;
};

// Only the first section of the name counts, and in it the first line of the key.
Lookup lookUp(QIODevice &file, const QByteArray &section, const QByteArray &key)
{
    Lookup found;
    found.size = file.size();
    LineReader reader(file);
    Line line;
    bool inSection = false;
    while (reader.next(line)) {
        if (found.lineEnding.isEmpty() && line.ending != 0)
            found.lineEnding = line.ending == 2 ? QByteArray("\r\n") : QByteArray("\n");
        found.lastLineTerminated = line.ending != 0;
        const ParsedLine parsed = parse(line);
        if (parsed.kind == ParsedLine::Section) {
            if (inSection)
                return found;
            if (!found.sectionFound && sameName(parsed.name, section)) {
                found.sectionFound = true;
                inSection = true;
                found.sectionEnd = line.end();
                found.sectionEndTerminated = line.ending != 0;
            }
        } else if (inSection && parsed.kind == ParsedLine::Key) {
            found.sectionEnd = line.end();
            found.sectionEndTerminated = line.ending != 0;
            if (sameName(parsed.name, key)) {
                found.keyFound = true;
                found.keyLine = line;
                found.key = parsed;
                return found;
            }
        }
    }
    found.failed = reader.failed();
    return found;
}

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
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const Lookup found = lookUp(file, section.toLocal8Bit(), key.toLocal8Bit());
    if (!found.keyFound)
        return QString();
    QByteArray value = found.keyLine.head.mid(found.key.valueStart, found.key.valueEnd - found.key.valueStart);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    value.truncate(ValueLimit);
    return QString::fromLocal8Bit(value);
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
    const QByteArray sectionName = section.toLocal8Bit();
    const QByteArray keyName = key.toLocal8Bit();
    const QByteArray valueText = value.toLocal8Bit();

    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        failToWrite();

    QFile source(m_path);
    const bool existing = source.exists();
    Lookup found;
    if (existing) {
        if (!source.open(QIODevice::ReadOnly))
            failToWrite();
        found = lookUp(source, sectionName, keyName);
        if (found.failed)
            failToWrite();
    }
    const QByteArray eol = found.lineEnding.isEmpty() ? NewFileLineEnding : found.lineEnding;

    // The new file is the old one with bytes [at, at + removed) replaced by insert.
    qint64 at = found.size;
    qint64 removed = 0;
    QByteArray insert;
    if (found.keyFound) {
        const Line &line = found.keyLine;
        at = line.offset + found.key.valueStart;
        if (found.key.hasEquals) {
            const qint64 valueEnd = line.truncated() ? line.length : found.key.valueEnd;
            removed = line.offset + valueEnd - at;
        } else {
            insert = "=";
        }
        insert += valueText;
    } else if (found.sectionFound) {
        at = found.sectionEnd;
        if (!found.sectionEndTerminated)
            insert = eol;
        insert += keyName + '=' + valueText + eol;
    } else {
        if (!found.lastLineTerminated)
            insert = eol;
        insert += '[' + sectionName + ']' + eol + keyName + '=' + valueText + eol;
    }

    // Unbuffered, so that a short write (disk full, size limit) shows in the
    // count write() returns: a buffered QSaveFile loses it and commits a
    // truncated file.
    QSaveFile target(m_path);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failToWrite();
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
    if (!target.commit())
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
    const QString device = portDevice(portNumber);
    return device.isEmpty() ? PortDevice::defaultDevice(portNumber) : device;
#endif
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
