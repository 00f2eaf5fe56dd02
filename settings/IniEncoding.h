#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// How the file stores its text. Windows editors save UTF-16 (and UTF-8) with
// a byte order mark, and the profile functions honour it; anything else is
// the local 8-bit encoding. The parser works on code units: bytes, or the
// 16-bit units of UTF-16, each carried in a char16_t.
struct IniEncoding
{
    enum Kind { Local8Bit, Utf8, Utf16LE, Utf16BE } kind = Local8Bit;
    qint64 bomSize = 0;

    qint64 unitSize() const { return kind == Utf16LE || kind == Utf16BE ? 2 : 1; }

    static IniEncoding detect(const QByteArray &start)
    {
        IniEncoding e;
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
