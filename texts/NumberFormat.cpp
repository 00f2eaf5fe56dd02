/*
 * Writes a double in positional notation by taking the digits and the exponent from its scientific
 * form and placing the decimal separator itself.
 */
#include "NumberFormat.h"

#include <QLocale>
#include <QString>

namespace NumberFormat {

QString general(double q, const QLocale &locale)
{
    const QString e = QString::number(q, 'e', 14);  // d.dddddddddddddde±XX
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    const bool negative = e.startsWith(QLatin1Char('-'));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();

    QString intPart;
    QString fraction;
    if (exponent >= 0) {
        // Large numbers need zeros up to the units place: 1e15 has 15 digits and exponent 15, so
        // one zero is added.
        while (digits.size() < exponent + 1)
            digits += QLatin1Char('0');
        intPart = digits.left(exponent + 1);
        fraction = digits.mid(exponent + 1);
    } else {
        intPart = QStringLiteral("0");
        // For 0.00001 the exponent is -5, so four zeros precede the digits.
        fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    QString text = negative ? QStringLiteral("-") : QString();
    text += intPart;
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    return text;
}

} // namespace NumberFormat
