#pragma once

#include "IniEncoding.h"
#include "IniLine.h"
#include "IniLineParser.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <cstring>

// Splits the text after the byte order mark into lines at "\r\n", "\n" or a
// lone "\r". Reads no further than the size the file had when opened: a file
// that grows meanwhile cannot keep us reading. An odd byte at the end of a
// UTF-16 file belongs to no line.
class IniLineReader
{
public:
    IniLineReader(QIODevice &device, const IniEncoding &encoding, qint64 size, qsizetype nameLimit)
        : m_device(device),
          m_unit(encoding.unitSize()),
          m_bigEndian(encoding.kind == IniEncoding::Utf16BE),
          m_nameLimit(nameLimit),
          m_bufferOffset(encoding.bomSize),
          m_end(encoding.bomSize + (size - encoding.bomSize) / m_unit * m_unit)
    {
        if (!m_device.seek(m_bufferOffset))
            m_failed = true;
    }

    bool next(IniLine &line)
    {
        if (m_at == m_count && !fill())
            return false;
        line = IniLine();
        line.offset = position();
        IniLineParser parser(m_nameLimit);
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
    // The file is read this much at a time, whatever its lines' lengths.
    static constexpr qint64 ChunkSize = 64 * 1024;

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
        const qint64 want = qMin(m_end - start, ChunkSize);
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
