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

QString portOpenFailed(const QString &portName, const PortDiagnosis &diagnosis)
{
    using Cause = PortDiagnosis::Cause;
    const QString again = QStringLiteral("zvolte port znovu v nabídce Přenos → Nastavení RS232.");
    QString text = QStringLiteral("Chyba otevření  ") + portName + QStringLiteral("  \n");
    switch (diagnosis.cause) {
    case Cause::PermissionDenied:
        if (diagnosis.group.isEmpty()) {
            text += QStringLiteral("Přístup k zařízení %1 byl odepřen.\n"
                                   "Požádejte správce systému o právo zařízení otevírat.").arg(diagnosis.device);
        } else if (!diagnosis.groupMayOpen) {
            text += QStringLiteral("Přístup k zařízení %1 byl odepřen. Nepomůže ani členství ve skupině %2: "
                                   "zařízení smí otevřít jen jeho vlastník.\n"
                                   "Požádejte správce systému o úpravu práv zařízení.")
                        .arg(diagnosis.device, diagnosis.group);
        } else {
            text += QStringLiteral("Přístup k zařízení %1 byl odepřen: otevřít ho smějí jen členové skupiny %2.\n"
                                   "Přidejte svého uživatele do skupiny příkazem\n"
                                   "    sudo usermod -aG %2 $USER\n"
                                   "a pak se odhlaste a znovu přihlaste: členství ve skupině platí "
                                   "až od nového přihlášení.")
                        .arg(diagnosis.device, diagnosis.group);
        }
        break;
    case Cause::Busy: {
        QString holder = QStringLiteral("jiný program");
        if (!diagnosis.holderName.isEmpty())
            holder += QStringLiteral(": ") + diagnosis.holderName + QStringLiteral(" (PID %1)").arg(diagnosis.holderPid);
        else if (diagnosis.holderPid > 0)
            holder += QStringLiteral(" (PID %1)").arg(diagnosis.holderPid);
        text += QStringLiteral("Port %1 používá %2.\nUkončete ho a ").arg(diagnosis.device, holder) + again;
        break;
    }
    case Cause::NotPresent:
        text += QStringLiteral("Zařízení %1 neexistuje: převodník není připojený, nebo je zvolené špatné "
                               "číslo portu.\nPřipojte převodník, nebo zvolte jiný port v nabídce "
                               "Přenos → Nastavení RS232.").arg(diagnosis.device);
        break;
    case Cause::Other:
        text += QStringLiteral("Systém hlásí: ") + diagnosis.systemText;
        break;
    }
    return text;
}

QString portLost(const QString &portName, const QString &device)
{
    const QString which = portName == device ? portName : portName + QStringLiteral(", ") + device;
    return QStringLiteral("Převodník sériové linky byl odpojen (%1). Připojte ho a zvolte port znovu "
                          "v nabídce Přenos → Nastavení RS232.").arg(which);
}

QString portListLabel()
{
    return QStringLiteral("Porty v systému:");
}

QString portPathLabel()
{
    return QStringLiteral("Zařízení:");
}

QString portPathToolTip()
{
    return QStringLiteral("Cesta k zařízení, např. /dev/ttyUSB0 nebo /dev/serial/by-id/…");
}

QString deviceNameRefused(DeviceNameProblem problem, const QString &device)
{
    // A very long name would make the box as wide as the screen.
    const QString shown = device.size() > 80 ? device.left(60) + QStringLiteral("…") : device;
    switch (problem) {
    case DeviceNameProblem::None:
        return QString();
    case DeviceNameProblem::Empty:
        return QStringLiteral("Zadejte cestu k zařízení, např. /dev/ttyUSB0, nebo vyberte port ze seznamu.");
    case DeviceNameProblem::TooLong:
        return QStringLiteral("Cesta k zařízení je příliš dlouhá (nejvýše %1 znaků).").arg(MaxDeviceNameLength);
    case DeviceNameProblem::Malformed:
        return QStringLiteral("„%1“ není platná cesta k zařízení. Zadejte celou cestu, např. /dev/ttyUSB0.").arg(shown);
    case DeviceNameProblem::Directory:
        return QStringLiteral("%1 je adresář, ne sériové zařízení. Zadejte zařízení v něm, "
                              "nebo vyberte port ze seznamu.").arg(shown);
    case DeviceNameProblem::NotDevice:
        return QStringLiteral("%1 není sériové zařízení, ale obyčejný soubor nebo jiný druh souboru. "
                              "Zadejte zařízení, nebo vyberte port ze seznamu.").arg(shown);
    }
    return QString();
}

QString confirmKeepDevice(const QString &device)
{
    return QStringLiteral("Zařízení %1 se nepodařilo otevřít. Ponechat ho přesto jako port "
                          "(i pro příští spuštění)? ").arg(device);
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

QString fastTransfer()
{
    return QStringLiteral("Rychlý přenos");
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
