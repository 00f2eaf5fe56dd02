#include "Texts.h"

#include <QLocale>

#include <cmath>

namespace Texts {

namespace {

// The caption divides by 22010, not by the sample rate, as the module's tool
// always has; users compare it with what they know.
constexpr double CaptionRate = 22010.0;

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

QString applicationTitle()
{
    return QStringLiteral("Navelo CFG");
}

QString outcomeText(TransferOutcome outcome)
{
    switch (outcome) {
    case TransferOutcome::VersionUnanswered:
        return QString();
    case TransferOutcome::ConfigRead:
        return QStringLiteral("Data načteny ");
    case TransferOutcome::ConfigReadFailed:
        return QStringLiteral("Chyba čtení dat !");
    case TransferOutcome::ConfigWritten:
        return QStringLiteral("Data uloženy ");
    case TransferOutcome::ConfigWriteFailed:
    case TransferOutcome::SoundBlockFailed:
        return QStringLiteral("Chyba zapisu dat !");
    case TransferOutcome::SoundUploaded:
        return QStringLiteral("Zvuková data uložena ");
    case TransferOutcome::SoundEraseFailed:
        return QStringLiteral("Chyba mazani dat !");
    }
    return QString();
}

bool outcomeIsWarning(TransferOutcome outcome)
{
    return isFailure(outcome);
}

QString portOpenFailed(int portNumber)
{
    return QStringLiteral("Chyba otevření  COM") + QString::number(portNumber) + QStringLiteral("  ");
}

QString versionUnknown()
{
    return QStringLiteral("??");
}

QString versionCaption(std::uint8_t version)
{
    return QStringLiteral("KV %1.%2").arg(version / 16).arg(version % 16);
}

QString confirmSoundUpload()
{
    return QStringLiteral("Uložit zvuková data ? ");
}

QString fileOpenFailed(const QString &nativePath)
{
    return QStringLiteral("Chyba otevreni souboru  dat") + nativePath;
}

QString unknownSoundFormat(const QString &nativePath)
{
    return QStringLiteral("Neznámý format dat ! ") + nativePath;
}

QString lengthCaption(int finalIndex, const QLocale &locale)
{
    QString number = generalFormat(finalIndex / CaptionRate);
    number.replace(QLatin1Char('.'), locale.decimalPoint());
    return QStringLiteral("délka WAV: ") + number.left(4) + QStringLiteral(" s");
}

QString decodedLengthCaption(double uploadedSeconds, double sourceSeconds, bool cut, const QLocale &locale)
{
    // Cut, not rounded, to the same four characters as the caption always had.
    QString uploaded = generalFormat(uploadedSeconds).left(4);
    uploaded.replace(QLatin1Char('.'), locale.decimalPoint());
    QString caption = QStringLiteral("délka WAV: ") + uploaded + QStringLiteral(" s");
    if (cut && sourceSeconds > 0) {
        const QString source = locale.toString(std::floor(sourceSeconds * 10) / 10, 'f', 1);
        caption += QStringLiteral("\n(zkráceno, zdroj %1 s)").arg(source);
    }
    return caption;
}

QString soundFilesFilter()
{
    return QStringLiteral("Zvukové soubory (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff *.au *.snd "
                          "*.caf *.w64 *.rf64)");
}

QString soundFileIncomplete(const QString &nativePath)
{
    return QStringLiteral("Soubor je neúplný nebo poškozený: ") + nativePath;
}

QString soundFileEmpty(const QString &nativePath)
{
    return QStringLiteral("Soubor neobsahuje žádný zvuk: ") + nativePath;
}

QString playSound()
{
    return QStringLiteral("Přehrát zvuk");
}

QString noAudioOutput()
{
    return QStringLiteral("Nebylo nalezeno žádné zvukové výstupní zařízení, zvuk nelze přehrát.");
}

QString audioFormatNotSupported()
{
    return QStringLiteral("Zvukový výstup nepodporuje přehrávání 22050 Hz mono.");
}

QString audioOutputFailed(const QString &reason)
{
    return QStringLiteral("Zvukový výstup se nepodařilo spustit: ") + reason;
}

} // namespace Texts
