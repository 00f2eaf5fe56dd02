#include "WavImport.h"

#include "SoundImage.h"

#include <QIODevice>
#include <QLocale>

#include <cstdint>

namespace {

// The "t" of the marker has to be among the first 100 bytes; the search
// itself gives up after 150.
constexpr int MarkerLimit = 100;
constexpr int SearchLength = 150;
constexpr int SkippedBytes = 6;
constexpr int FirstSampleIndex = 2;
constexpr int LastSampleIndex = 32900;
constexpr double CaptionRate = 22010.0;

enum class ByteRead { Ok, End, Failed };

ByteRead readByte(QIODevice &source, std::uint8_t &byte)
{
    char c = 0;
    const qint64 n = source.read(&c, 1);
    if (n == 1) {
        byte = static_cast<std::uint8_t>(c);
        return ByteRead::Ok;
    }
    return n == 0 ? ByteRead::End : ByteRead::Failed;
}

WavImportResult failure(ByteRead what, const QIODevice &source)
{
    WavImportResult result;
    result.status = WavImportResult::ReadFailed;
    result.errorMessage = what == ByteRead::End ? QStringLiteral("Read beyond end of file")
                                                : source.errorString();
    return result;
}

// q in the general format with up to 15 significant digits, but always
// written out in positional form, with '.' as the separator.
QString generalFormat(double q)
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
        while (digits.size() < exponent + 1)
            digits += QLatin1Char('0');
        intPart = digits.left(exponent + 1);
        fraction = digits.mid(exponent + 1);
    } else {
        intPart = QStringLiteral("0");
        fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    QString text = negative ? QStringLiteral("-") : QString();
    text += intPart;
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return text;
}

} // namespace

WavImportResult ImportWav(QIODevice &source, SoundImage &image)
{
    std::uint8_t byte = 0;
    ByteRead r = ByteRead::Ok;

    std::uint8_t last[3] = {0, 0, 0};
    int count = 0;
    for (;;) {
        r = readByte(source, byte);
        if (r != ByteRead::Ok)
            return failure(r, source);
        ++count;
        last[0] = last[1];
        last[1] = last[2];
        last[2] = byte;
        if (count >= SearchLength)
            break;
        if (last[0] == 'd' && last[1] == 'a' && last[2] == 't')
            break;
    }
    if (count > MarkerLimit) {
        WavImportResult result;
        result.status = WavImportResult::UnknownFormat;
        return result;
    }

    for (int i = 0; i < SkippedBytes; ++i) {
        r = readByte(source, byte);
        if (r != ByteRead::Ok)
            return failure(r, source);
    }

    // Built aside so that a file which fails part-way leaves the sound loaded
    // before it in place, matching the length label.
    SoundImage loaded;
    int k = FirstSampleIndex;
    for (;;) {
        r = readByte(source, byte);
        if (r != ByteRead::Ok)
            return failure(r, source);
        loaded[k] = byte;
        ++k;
        if (k > LastSampleIndex)
            break;
        if (source.atEnd())
            break;
    }

    image = loaded;
    WavImportResult result;
    result.status = WavImportResult::Loaded;
    result.finalIndex = k;
    return result;
}

QString LengthCaption(int finalIndex, const QLocale &locale)
{
    QString number = generalFormat(finalIndex / CaptionRate);
    number.replace(QLatin1Char('.'), locale.decimalPoint());
    return QStringLiteral("délka WAV: ") + number.left(4) + QStringLiteral(" s");
}
