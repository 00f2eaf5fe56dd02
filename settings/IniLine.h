#pragma once

#include <QString>
#include <QtGlobal>

// One line as the profile functions see it: "[name]" (text after the last
// "]" ignored), "name=value", ";comment", or a bare name that counts as a key.
// Positions are in code units from the line's start.
struct IniLine
{
    enum Kind { Blank, Comment, Section, Key };

    // The profile functions return values through a buffer of 2048 characters,
    // terminating NUL included.
    static constexpr qsizetype ValueLimit = 2047;
    // Enough of a value to cut it there and still see whether quotes enclose it.
    static constexpr qsizetype ValueHeadLimit = ValueLimit + 2;

    static bool isBlank(char16_t c)
    {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
    }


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
