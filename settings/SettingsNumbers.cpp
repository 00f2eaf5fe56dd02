/*
 * Turns setting text into an int in one pass: blanks, then one optional prefix, then digits
 * checked against a limit, with 0 as the answer to whatever does not fit.
 */
#include "SettingsFile.h"

int SettingsFile::parseInteger(const QString &text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i == size)
        return 0;

    // A sign and a hexadecimal prefix exclude each other: in "-$10" the "$" is met as a digit and
    // gives 0.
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

    // Tested after each digit, so the 64-bit value cannot overflow. "-2147483648" passes,
    // "2147483648" gives 0.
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
    // "$FFFFFFFF" is 4294967295 - 4294967296 = -1.
    const qint64 result = hex ? (value >= 0x80000000u ? static_cast<qint64>(value) - 0x100000000LL : static_cast<qint64>(value))
                              : (negative ? -static_cast<qint64>(value) : static_cast<qint64>(value));
    return static_cast<int>(result);
}
