/*
 * Words the messages, captions, tooltips and file filters for the serial port, transfers,
 * configuration files and sound files, mostly through T::tr. Callers hand over an outcome, a
 * diagnosis or an error, and a switch picks the sentence; an empty string means there is nothing
 * to say. Larger texts reuse smaller ones: portStatus feeds the port lines, soundCutNote and
 * soundSilentNote extend the upload question, and allowedValues and valueKeys complete the
 * configuration errors. Nothing is stored between calls, so a text made earlier does not change
 * when a translator is installed later.
 */
#include "Texts.h"

#include "ConfigDifference.h"
#include "ConfigFile.h"
#include "NumberFormat.h"
#include "SoundImport.h"
#include "SystemReason.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace Texts {

namespace {

// Every text's source is the Czech one users have always seen; lupdate
// collects them under the context "Texts".
struct T {
    Q_DECLARE_TR_FUNCTIONS(Texts)
};

// The caption divides by 22010, not by the sample rate, as the module's tool
// always has; users compare it with what they know.
constexpr double CaptionRate = 22010.0;

} // namespace

QString applicationTitle()
{
    // Returned without tr(), so the title is the same in every language.
    return QStringLiteral("Navelo CFG");
}

QString programDescription()
{
    return T::tr("Nastavení modulu přejezdové signalizace KV8 po sériové lince RS-232.");
}

QString warningTitle()
{
    // The source text is itself English, so this title and the two after it appear in English even
    // when no translator is installed.
    return T::tr("Warning");
}

QString informationTitle()
{
    return T::tr("Information");
}

QString confirmationTitle()
{
    return T::tr("Confirm");
}

QString outcomeText(TransferOutcome outcome)
{
    switch (outcome) {
    case TransferOutcome::VersionUnanswered:
        // An unanswered version query has no message of its own here; outcomeSummary does have a
        // text for it.
        return QString();
    case TransferOutcome::ConfigRead:
        // The source text is the key of the translation, down to the trailing space and the
        // spelling. Changing a single character here loses the translated text until the
        // translation file is updated too.
        return T::tr("Data načteny ");
    case TransferOutcome::ConfigReadFailed:
        return T::tr("Chyba čtení dat !");
    case TransferOutcome::ConfigWritten:
        return T::tr("Data uloženy ");
    // Three different failures share one general message. What actually went wrong is told by
    // failureCause and, more briefly, by outcomeSummary.
    case TransferOutcome::ConfigWriteFailed:
    case TransferOutcome::ConfigWriteMismatch:
    case TransferOutcome::SoundBlockFailed:
        return T::tr("Chyba zapisu dat !");
    case TransferOutcome::SoundUploaded:
        return T::tr("Zvuková data uložena ");
    case TransferOutcome::SoundEraseFailed:
        return T::tr("Chyba mazani dat !");
    case TransferOutcome::Cancelled:
        return T::tr("Přenos přerušen");
    }
    return QString();
}

// Explains a failed transfer in one sentence. The reply causes need only the address and return at
// once; ValueNotHeld leaves the switch and lists what the module holds instead. Cause::None gives
// an empty string.
QString failureCause(const TransferFailure &failure, const QList<ConfigDifference> &differences)
{
    using Cause = TransferFailure::Cause;
    switch (failure.cause) {
    case Cause::None:
        return QString();
    case Cause::NoReply:
        return T::tr("Příčina: modul neodpověděl na adresu %1 ani na třetí pokus.").arg(failure.address);
    case Cause::RepliesSpoiled:
        return T::tr("Příčina: odpovědi modulu na adresu %1 byly i po třech pokusech poškozené.").arg(failure.address);
    case Cause::RepliesDisagree:
        return T::tr("Příčina: dvě čtení adresy %1 daly různé hodnoty.").arg(failure.address);
    case Cause::ValueNotHeld:
        break;
    }
    QStringList found;
    for (const ConfigDifference &d : differences) {
        // Words a value by the kind of the current difference, so the written and the read value
        // always get the same form: 12 and 10 of a Time become "12 s" and "10 s".
        auto shown = [&](int value) {
            switch (d.kind) {
            case ConfigDifference::Time:
                return T::tr("%1 s").arg(value);
            case ConfigDifference::Option:
                return value ? T::tr("ano") : T::tr("ne");
            // A byte has no unit, so it leaves the switch for the plain number below.
            case ConfigDifference::Byte:
                break;
            }
            return QString::number(value);
        };
        const QString what = d.kind == ConfigDifference::Byte ? T::tr("bajt %1").arg(d.address) : d.key;
        // The strings go in with one arg() call, so a percent sign inside one of them is not taken
        // for a marker.
        found << T::tr("%1 zapsáno %2, modul drží %3").arg(what, shown(d.written), shown(d.read));
    }
    // With no list of differences the failure itself still carries one address and the value found
    // there: address 20 holding 255 gives "adresa 20 drží 255".
    if (found.isEmpty())
        found << T::tr("adresa %1 drží %2").arg(failure.address).arg(failure.heldValue);
    // Each entry already contains a comma, hence the semicolon between entries.
    return T::tr("Příčina: kontrola našla v modulu jiné hodnoty: %1.").arg(found.join(QStringLiteral("; ")));
}

QString portHolder(const PortDiagnosis &diagnosis)
{
    // Falls back step by step: name with PID, PID alone, then just another program. A PID of zero
    // or less counts as unknown. The PID is turned into a string so that both values fit the arg()
    // call that takes only strings.
    if (!diagnosis.holderName.isEmpty())
        return T::tr("jiný program: %1 (PID %2)").arg(diagnosis.holderName, QString::number(diagnosis.holderPid));
    if (diagnosis.holderPid > 0)
        return T::tr("jiný program (PID %1)").arg(diagnosis.holderPid);
    return T::tr("jiný program");
}

QString portOpenFailed(const QString &portName, const PortDiagnosis &diagnosis)
{
    using Cause = PortDiagnosis::Cause;
    // Starts in lower case because it finishes the sentence "Ukončete ho a " in the Busy case.
    const QString again = T::tr("zvolte port znovu v nabídce Přenos → Nastavení RS232.");
    QString text = T::tr("Chyba otevření  %1  \n").arg(portName);
    switch (diagnosis.cause) {
    case Cause::PermissionDenied:
        // The advice depends on what the diagnosis knows about the group. With no group, only the
        // administrator can help; with a group that may not open the device, joining it would be
        // useless; only in the last case is the usermod command offered.
        if (diagnosis.group.isEmpty()) {
            text += T::tr("Přístup k zařízení %1 byl odepřen.\n"
                          "Požádejte správce systému o právo zařízení otevírat.").arg(diagnosis.device);
        } else if (!diagnosis.groupMayOpen) {
            text += T::tr("Přístup k zařízení %1 byl odepřen. Nepomůže ani členství ve skupině %2: "
                          "zařízení smí otevřít jen jeho vlastník.\n"
                          "Požádejte správce systému o úpravu práv zařízení.")
                    .arg(diagnosis.device, diagnosis.group);
        } else {
            // %2 stands twice in this text and one argument fills both places. $USER is no marker
            // and stays for the shell to expand.
            text += T::tr("Přístup k zařízení %1 byl odepřen: otevřít ho smějí jen členové skupiny %2.\n"
                          "Přidejte svého uživatele do skupiny příkazem\n"
                          "    sudo usermod -aG %2 $USER\n"
                          "a pak se odhlaste a znovu přihlaste: členství ve skupině platí "
                          "až od nového přihlášení.")
                    .arg(diagnosis.device, diagnosis.group);
        }
        break;
    case Cause::Busy: {
        const QString holder = portHolder(diagnosis);
        text += T::tr("Port %1 používá %2.\nUkončete ho a ").arg(diagnosis.device, holder) + again;
        break;
    }
    case Cause::NotPresent:
        text += T::tr("Zařízení %1 neexistuje: převodník není připojený, nebo je zvolené špatné "
                      "číslo portu.\nPřipojte převodník, nebo zvolte jiný port v nabídce "
                      "Přenos → Nastavení RS232.").arg(diagnosis.device);
        break;
    case Cause::Other:
        // An unclassified cause is passed on in the system's own words.
        text += T::tr("Systém hlásí: %1").arg(diagnosis.systemText);
        break;
    }
    return text;
}

QString portLost(const QString &portName, const QString &device)
{
    // The device is added only when it differs from the port name: "COM5" with "/dev/ttyUSB0"
    // gives "COM5, /dev/ttyUSB0", while two equal names are written once.
    const QString which = portName == device ? portName : portName + QStringLiteral(", ") + device;
    // The window opens the same device again when it is back (PortWatch).
    return T::tr("Převodník sériové linky byl odpojen (%1). Port se otevře znovu, až ho připojíte; objeví-li "
                 "se pod jiným jménem, zvolte ho v nabídce Přenos → Nastavení RS232.").arg(which);
}

QString portListLabel()
{
    return T::tr("Porty v systému:");
}

QString portPathLabel()
{
    return T::tr("Zařízení:");
}

QString portPathToolTip()
{
    return T::tr("Cesta k zařízení, např. /dev/ttyUSB0 nebo /dev/serial/by-id/…");
}

QString deviceNameRefused(DeviceNameProblem problem, const QString &device)
{
    // A very long name would make the box as wide as the screen.
    const QString shown = device.size() > 80 ? device.left(60) + QStringLiteral("…") : device;
    switch (problem) {
    case DeviceNameProblem::None:
        return QString();
    case DeviceNameProblem::Empty:
        return T::tr("Zadejte cestu k zařízení, např. /dev/ttyUSB0, nebo vyberte port ze seznamu.");
    case DeviceNameProblem::TooLong:
        // Tells the limit and leaves the name out, unlike the cases below, which quote the
        // shortened form.
        return T::tr("Cesta k zařízení je příliš dlouhá (nejvýše %1 znaků).").arg(MaxDeviceNameLength);
    case DeviceNameProblem::Malformed:
        return T::tr("„%1“ není platná cesta k zařízení. Zadejte celou cestu, např. /dev/ttyUSB0.").arg(shown);
    case DeviceNameProblem::Directory:
        return T::tr("%1 je adresář, ne sériové zařízení. Zadejte zařízení v něm, "
                     "nebo vyberte port ze seznamu.").arg(shown);
    case DeviceNameProblem::NotDevice:
        return T::tr("%1 není sériové zařízení, ale obyčejný soubor nebo jiný druh souboru. "
                     "Zadejte zařízení, nebo vyberte port ze seznamu.").arg(shown);
    }
    // The switch has no default label, so a compiler can warn when a new enumerator lacks a case;
    // this line then still returns an empty string.
    return QString();
}

QString confirmKeepDevice(const QString &device)
{
    return T::tr("Zařízení %1 se nepodařilo otevřít. Ponechat ho přesto jako port "
                 "(i pro příští spuštění)? ").arg(device);
}

QString versionUnknown()
{
    return QStringLiteral("??");
}

QString versionCaption(std::uint8_t version)
{
    // The high four bits are the major number and the low four the minor, both written in decimal:
    // 0x1A is 26, so 26 / 16 = 1 and 26 % 16 = 10 give "KV 1.10".
    return QStringLiteral("KV %1.%2").arg(version / 16).arg(version % 16);
}

QString confirmSoundUpload()
{
    return T::tr("Uložit zvuková data ? ");
}

// Extends the short question with the file, the seconds that will really be sent and any warnings.
// The length is uploadedSeconds, not the length of the source, so it agrees with the note about a
// cut.
QString confirmSoundUpload(const QString &fileName, const SoundImportResult &sound, const QLocale &locale)
{
    QString text = confirmSoundUpload() + QLatin1Char('\n')
        + T::tr("soubor: %1\nnahraje se %2 s zvuku").arg(fileName, locale.toString(sound.uploadedSeconds, 'f', 2));
    // Both notes are made before the loop starts, and each is empty when it does not apply. A
    // sound that is both cut and nearly silent gets two extra lines, the cut first.
    for (const QString &note : {soundCutNote(sound, locale), soundSilentNote(sound, locale)}) {
        if (!note.isEmpty())
            text += QLatin1Char('\n') + note;
    }
    return text;
}

QString confirmSilenceUpload()
{
    return confirmSoundUpload() + QLatin1Char('\n')
        + T::tr("Není načten žádný zvukový soubor: zvuk v modulu bude nahrazen tichem.");
}

QString confirmCloseDuringTransfer(TransferOperation operation)
{
    QString text = T::tr("Přenos s modulem ještě běží. Přerušit ho a ukončit program?");
    // Only the two operations that write to the module add a warning; interrupting the others
    // changes nothing there. moduleStateAfter draws the same line and has to stay in agreement
    // with this.
    if (operation == TransferOperation::SoundUpload)
        text += QLatin1Char('\n') + T::tr("Zvuk v modulu zůstane neúplný, dokud ho znovu nenahrajete.");
    else if (operation == TransferOperation::ConfigWrite)
        text += QLatin1Char('\n') + T::tr("Modul může zůstat s částí nové konfigurace.");
    return text;
}

QString cancelButton()
{
    return T::tr("Přerušit");
}

QString moduleStateAfter(TransferOperation operation)
{
    using Op = TransferOperation;
    switch (operation) {
    // These operations do not write, so the module is as it was however they ended.
    case Op::None:
    case Op::VersionQuery:
    case Op::ConfigRead:
        return T::tr("V modulu se nic nezměnilo.");
    case Op::ConfigWrite:
        return T::tr("Modul může držet část nové konfigurace; načtěte ji z modulu, abyste viděli, co drží.");
    case Op::SoundUpload:
        return T::tr("Zvuk v modulu je neúplný; nahrajte ho znovu.");
    }
    return QString();
}

QString progressCaption(int percent, int secondsLeft)
{
    const QString share = T::tr("%1 %").arg(percent);
    // A negative secondsLeft means that no estimate is available, and only the share is shown.
    // Zero is a valid estimate: 45 and 125 give "45 %  zbývá 2:05", 45 and 0 end in "0:00".
    return secondsLeft < 0 ? share : share + QStringLiteral("  ") + timeLeft(secondsLeft);
}

QString timeLeft(int seconds)
{
    // Seconds are padded to two digits, so 125 reads 2:05 and not 2:5. Minutes are not carried
    // into hours: 3700 reads 61:40.
    return T::tr("zbývá %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString portStatus(const QString &portName, const QString &device)
{
    // The common form of a port in the closed, gone and returned lines below; equal names are not
    // repeated.
    return portName == device ? portName : portName + QStringLiteral(" – ") + device;
}

QString portClosedStatus(const QString &portName, const QString &device, const PortDiagnosis &diagnosis)
{
    using Cause = PortDiagnosis::Cause;
    // The same causes as in portOpenFailed, but in a few words that fit one line and without
    // advice. The text from the system is used as it comes.
    QString why;
    switch (diagnosis.cause) {
    case Cause::PermissionDenied:
        why = T::tr("přístup odepřen");
        break;
    case Cause::Busy:
        why = T::tr("používá ho jiný program");
        break;
    case Cause::NotPresent:
        why = T::tr("zařízení neexistuje");
        break;
    case Cause::Other:
        why = diagnosis.systemText;
        break;
    }
    return T::tr("Žádný port není otevřen: %1 – %2").arg(portStatus(portName, device), why);
}

QString portGoneStatus(const QString &portName, const QString &device)
{
    return T::tr("Převodník odpojen: %1").arg(portStatus(portName, device));
}

QString portGoneAdvice()
{
    return T::tr("Port se otevře znovu, až převodník připojíte");
}

QString portReturned(const QString &portName, const QString &device)
{
    return T::tr("Převodník znovu připojen, port otevřen: %1").arg(portStatus(portName, device));
}

QString firmwareStatus(const QString &versionCaption)
{
    return T::tr("verze modulu: %1").arg(versionCaption);
}

QString resultStatus(const QString &result, const QString &time)
{
    // Even this bare pair goes through tr(), so a translation can change the order of result and
    // time.
    return T::tr("%1 %2").arg(result, time);
}

// The short counterpart of outcomeText. It tells a failed write from a mismatch, but gives a
// failed erase and a failed block the same words. The port and device matter only for the
// unanswered version query.
QString outcomeSummary(TransferOutcome outcome, const QString &portName, const QString &device)
{
    switch (outcome) {
    case TransferOutcome::VersionUnanswered:
        return portName == device ? T::tr("žádná odpověď na %1").arg(portName)
                                  : T::tr("žádná odpověď na %1 (%2)").arg(portName, device);
    case TransferOutcome::ConfigRead:
        return T::tr("Konfigurace načtena");
    case TransferOutcome::ConfigReadFailed:
        return T::tr("Chyba čtení konfigurace");
    case TransferOutcome::ConfigWritten:
        return T::tr("Konfigurace zapsána");
    case TransferOutcome::ConfigWriteFailed:
        return T::tr("Chyba zápisu konfigurace");
    case TransferOutcome::ConfigWriteMismatch:
        return T::tr("Modul drží jiné hodnoty, než byly zapsány");
    case TransferOutcome::SoundUploaded:
        return T::tr("Zvuk nahrán");
    case TransferOutcome::SoundEraseFailed:
    case TransferOutcome::SoundBlockFailed:
        return T::tr("Chyba nahrávání zvuku");
    case TransferOutcome::Cancelled:
        return T::tr("Přenos přerušen");
    }
    return QString();
}

QString versionSummary()
{
    return T::tr("Verze modulu zjištěna");
}

QString soundTestSent()
{
    return T::tr("Test zvuku: povel odeslán");
}

QString versionButtonToolTip(const QString &key)
{
    return T::tr("Zjistí verzi modulu (%1)").arg(key);
}

QString soundFileStatus(const QString &fileName)
{
    return T::tr("zvuk: %1").arg(fileName);
}

QString valueClamped(const QString &field, const QString &typed, int minimum, int maximum, int value)
{
    // The two strings are inserted first, then each number takes the lowest marker left, so the
    // order of the calls must stay minimum, maximum, value. A typed 99 with the range 5 to 60 and
    // the value 60 ends in "99 je mimo rozsah 5 až 60, platí 60".
    return T::tr("%1: %2 je mimo rozsah %3 až %4, platí %5").arg(field, typed).arg(minimum).arg(maximum).arg(value);
}

QString clampedStatus(const QList<ClampedValue> &clamped)
{
    QStringList values;
    for (const ClampedValue &c : clamped) {
        // Shows the value the module holds and the one the window uses instead, for example "200 s
        // → 60 s". The unit is fixed in the text, so this suits only fields measured in seconds.
        values << T::tr("%1 %2 s → %3 s")
                      .arg(configKeyCaption(QLatin1String(ConfigField::of(c.id).key)))
                      .arg(c.held)
                      .arg(c.value);
    }
    return T::tr("Modul drží hodnoty mimo rozsah, okno ukazuje nejbližší meze: %1")
        .arg(values.join(QStringLiteral(", ")));
}

QString rangeToolTip(int minimum, int maximum)
{
    return T::tr("rozsah %1 až %2 s").arg(minimum).arg(maximum);
}

QString adaptersPresent(const QStringList &ports)
{
    // One port gets the singular sentence. Any other count, an empty list included, takes the
    // plural one with the names joined.
    if (ports.size() == 1)
        return T::tr("Sériový port v systému: %1.\nZvolte ho v nabídce Přenos → Nastavení RS232.").arg(ports[0]);
    return T::tr("Sériové porty v systému: %1.\nZvolte jeden z nich v nabídce Přenos → Nastavení RS232.")
        .arg(ports.join(QStringLiteral(", ")));
}

QString fileOpenFailed(const QString &nativePath)
{
    return T::tr("Chyba otevreni souboru  dat%1").arg(nativePath);
}

QString unknownSoundFormat(const QString &nativePath)
{
    return T::tr("Neznámý format dat ! %1").arg(nativePath);
}

namespace {

// "délka WAV: " and the seconds in the general format, cut, not rounded, to
// four characters, as the caption always had.
QString secondsCaption(double seconds, const QLocale &locale)
{
    // Cutting keeps 1.999 at "1.99" where rounding would show 2.00. The separator counts as one of
    // the four characters, so 12.345 becomes "12.3".
    return T::tr("délka WAV: %1 s").arg(NumberFormat::general(seconds, locale).left(4));
}

} // namespace

QString lengthCaption(int finalIndex, const QLocale &locale)
{
    // CaptionRate is a double, so the integer index is not divided as an integer. An index of
    // 22050 gives 1.0018… and the caption shows "1.00".
    return secondsCaption(finalIndex / CaptionRate, locale);
}

QString decodedLengthCaption(double uploadedSeconds, double sourceSeconds, bool cut, const QLocale &locale)
{
    QString caption = secondsCaption(uploadedSeconds, locale);
    // The source length is added only when it is known to be positive; otherwise the caption says
    // nothing of the cut.
    if (cut && sourceSeconds > 0) {
        // Rounds down to tenths, so the source is never shown longer than it is: 12.39 becomes
        // 12.3, not 12.4.
        const QString source = locale.toString(std::floor(sourceSeconds * 10) / 10, 'f', 1);
        caption += T::tr("\n(zkráceno, zdroj %1 s)").arg(source);
    }
    return caption;
}

QString wavFilesFilter()
{
    return T::tr("WAV files  22050Hz, 8bit,Mono (*.wav)");
}

QString allFilesFilter()
{
    return T::tr("All files  (*.*)");
}

QString soundFilesFilter()
{
    return T::tr("Zvukové soubory (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff *.au *.snd "
                 "*.caf *.w64 *.rf64)");
}

QString soundFileEmpty(const QString &nativePath)
{
    return T::tr("Soubor neobsahuje žádný zvuk: %1").arg(nativePath);
}

QString soundFileDamaged(const QString &nativePath, const QString &detail)
{
    const QString text = T::tr("Zvukový soubor %1 je poškozený nebo předčasně končí.").arg(nativePath);
    // The detail goes on a line of its own, and the whole line is dropped when there is none.
    return detail.isEmpty() ? text : text + QLatin1Char('\n') + T::tr("(podrobnosti: %1)").arg(detail);
}

QString soundFileUnreadable(const QString &nativePath, const QString &reason)
{
    return T::tr("Zvukový soubor %1 nelze přečíst: %2").arg(nativePath, reason);
}

QString soundCutNote(const SoundImportResult &sound, const QLocale &locale)
{
    if (!sound.cut)
        return QString();
    auto seconds = [&](double s) { return locale.toString(s, 'f', 2); };
    const double leftOut = sound.leftOutSeconds();
    // A negative leftOutSeconds means the length of the source cannot be told, so this sentence
    // names only the part that is sent.
    if (leftOut < 0) {
        return T::tr("Soubor má víc zvuku, než pojme paměť modulu: nahraje se jeho prvních %1 s, zbytek se vynechá.")
            .arg(seconds(sound.uploadedSeconds));
    }
    // %2 appears twice and is filled by one argument. With 12.5 s in the file and 10 s sent, the
    // sentence names 12.5, 10 twice and the remaining 2.5, each with two decimals.
    return T::tr("Soubor má %1 s zvuku, paměť modulu pojme %2 s: nahraje se prvních %2 s, zbylých %3 s se vynechá.")
        .arg(seconds(sound.sourceSeconds), seconds(sound.uploadedSeconds), seconds(leftOut));
}

QString soundSilentNote(const SoundImportResult &sound, const QLocale &locale)
{
    // This test comes first, so the wording for complete silence below is reached only if a silent
    // sound also counts as nearly silent.
    if (!sound.nearlySilent())
        return QString();
    // Complete silence has no finite peak level to quote, so it must be handled before the
    // decibels are printed.
    if (sound.silent())
        return T::tr("Zvuk je úplné ticho: modul by na přejezdu nehrál nic.");
    // Levels below full scale are negative, while the sentence says how far below they lie, so
    // both signs are turned: a peak of -52 with a limit of -50 is told as 52 dB and 50 dB.
    const double limit = -SoundImportResult::quietPeakDecibels();
    return T::tr("Zvuk je téměř tichý: jeho nejhlasitější místo je %1 dB pod plným rozsahem (hranice je %2 dB); "
                 "modul by na přejezdu nebyl slyšet.")
        .arg(locale.toString(-sound.peakDecibels(), 'f', 0), locale.toString(limit, 'f', 0));
}

QString playSound()
{
    return T::tr("&Přehrát zvuk");
}

QString fastTransfer()
{
    return T::tr("&Rychlý přenos");
}

QString noAudioOutput()
{
    return T::tr("Nebylo nalezeno žádné zvukové výstupní zařízení, zvuk nelze přehrát.");
}

QString audioFormatNotSupported()
{
    return T::tr("Zvukový výstup nepodporuje přehrávání 22050 Hz mono.");
}

QString audioOutputFailed(const QString &reason)
{
    return T::tr("Zvukový výstup se nepodařilo spustit: %1").arg(reason);
}

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString valueKeys()
{
    QStringList keys;
    // Takes the keys from the field table, so a field added there appears in the error messages
    // without a change here.
    for (const ConfigField &f : ConfigField::all())
        keys << QLatin1String(f.key);
    return keys.join(QStringLiteral(", "));
}

} // namespace

// Words what a configuration value should have been, from the expected type in the error. The
// result is set into the sentences of configFileError for a missing key, a wrong type and a wrong
// format.
QString allowedValues(const ConfigFile::Error &error)
{
    switch (error.expectedType) {
    case ConfigFile::Error::IntegerType:
        // Equal bounds leave a single valid number, which is named alone instead of as a range
        // from itself to itself.
        if (error.minimum == error.maximum)
            return QString::number(error.minimum);
        return T::tr("celé číslo %1 až %2").arg(error.minimum).arg(error.maximum);
    case ConfigFile::Error::BooleanType:
        return T::tr("true nebo false");
    case ConfigFile::Error::BooleanWordType:
        return T::tr("true/false, ano/ne, yes/no nebo 1/0");
    case ConfigFile::Error::StringType:
        // The format key accepts one fixed text, so that text is quoted; for other strings only
        // the type is named.
        if (error.key == QLatin1String("format"))
            return quoted(QLatin1String(ConfigFile::FormatTag));
        return T::tr("text");
    case ConfigFile::Error::ListType:
        return T::tr("seznam");
    case ConfigFile::Error::NoType:
        break;
    }
    return QString();
}

QString configKeyCaption(const QString &key)
{
    const ConfigField *field = ConfigField::find(key);
    // An unknown key is returned as it is, so callers always have something to show. A field
    // without a case below ends the same way.
    if (!field)
        return key;
    switch (field->id) {
    case ConfigField::Predzvaneni: return T::tr("čas předzvánění");
    case ConfigField::PoklesZavor: return T::tr("čas poklesu závor");
    case ConfigField::Reset: return T::tr("čas resetu signalizace");
    case ConfigField::Mechanika: return T::tr("mechanické závory, var. zvuk");
    case ConfigField::PolovinaDir: return T::tr("poloaut. řízení (zhlaví)");
    case ConfigField::Count: break;
    }
    return key;
}

QString configFieldLabel(ConfigField::Id id)
{
    switch (id) {
    case ConfigField::Predzvaneni: return T::tr("[s]  čas  předzvánění");
    case ConfigField::PoklesZavor: return T::tr("[s]  čas  poklesu závor");
    case ConfigField::Reset: return T::tr("[s]  čas resetu signalizace");
    case ConfigField::Mechanika: return T::tr("mechanické závory, var. zvuk");
    case ConfigField::PolovinaDir: return T::tr("poloaut. řízení, (zhlaví)");
    case ConfigField::Count: break;
    }
    // Passing Count is undefined behaviour, unlike in configKeyCaption, which returns the key. A
    // new field therefore needs a case here and in configFieldDescription before it is shown.
    Q_UNREACHABLE();
}

QString configFieldDescription(ConfigField::Id id)
{
    switch (id) {
    case ConfigField::Predzvaneni:
    // These two have no further description, and the empty string says so.
    case ConfigField::PoklesZavor: return QString();
    case ConfigField::Reset: return T::tr("čas uvedení signalizace do klidu");
    case ConfigField::Mechanika:
    case ConfigField::PolovinaDir: return T::tr("aktivace proměnné periody zvuku");
    case ConfigField::Count: break;
    }
    Q_UNREACHABLE();
}

// Turns an error into one line that starts with its source, and gives an empty string when the
// kind is None. Numbers are converted to strings first, so that one arg() call fills every marker
// and a percent sign in a file name or value is left alone.
QString configFileError(const QString &source, const ConfigFile::Error &error)
{
    using E = ConfigFile::Error;
    const QString key = quoted(error.key);
    switch (error.kind) {
    case E::None:
        break;
    case E::FileFailed:
        // A classified reason is worded by systemReason; without one the detail of the error
        // stands in its place.
        return T::tr("%1: chyba souboru: %2").arg(source, error.reason.isNone() ? error.detail
                                                                               : systemReason(error.reason));
    case E::Malformed:
        return T::tr("%1: není soubor konfigurace, chybný JSON u znaku %2").arg(source, QString::number(error.offset));
    case E::NotAnObject:
        return T::tr("%1: soubor konfigurace musí být jeden objekt JSON").arg(source);
    case E::MissingKey:
        return T::tr("%1: chybí klíč %2 (%3)").arg(source, key, allowedValues(error));
    case E::UnknownKey:
        return T::tr("%1: neznámý klíč %2; klíče hodnot: %3").arg(source, key, valueKeys());
    case E::WrongType:
        return T::tr("%1: klíč %2 musí být %3, ne %4").arg(source, key, allowedValues(error), error.detail);
    case E::OutOfRange:
        return T::tr("%1: klíč %2 = %3 je mimo rozsah %4 až %5")
            .arg(source, key, error.detail, QString::number(error.minimum), QString::number(error.maximum));
    case E::WrongFormat:
    case E::WrongFormatVersion:
        return T::tr("%1: klíč %2 musí být %3, ne %4").arg(source, key, allowedValues(error), error.detail);
    case E::BadAssignment:
        // Here error.key fills the place of the text that could not be read as an assignment, not
        // the name of a known key.
        return T::tr("%1: %2 není KLÍČ=HODNOTA; klíče: %3").arg(source, quoted(error.key), valueKeys());
    }
    return QString();
}

QString configFileFilter()
{
    return T::tr("Konfigurace KV8 (*.json);;Všechny soubory (*)");
}

QString systemReason(const SystemReason &reason)
{
    switch (reason.kind()) {
    case SystemReason::NotFound:
        return T::tr("soubor nebo složka neexistuje");
    case SystemReason::PermissionDenied:
        return T::tr("přístup odepřen");
    case SystemReason::IsDirectory:
        return T::tr("je to složka, ne soubor");
    case SystemReason::NotDirectory:
        return T::tr("část cesty není složka");
    case SystemReason::Busy:
        return T::tr("používá ho jiný program");
    case SystemReason::ReadOnly:
        return T::tr("systém souborů je jen pro čtení");
    case SystemReason::NoSpace:
        return T::tr("na disku není místo");
    case SystemReason::None:
    // Reasons without a wording of their own fall through to the system's text, which need not be
    // in the language of the program.
    case SystemReason::Other:
        break;
    }
    return reason.systemText();
}

QString soundLengthCaption(const SoundImportResult &result, const QLocale &locale)
{
    // The module's own format goes byte for byte, and its caption counts as it always has.
    if (result.legacy)
        return lengthCaption(result.legacyFinalIndex, locale);
    return decodedLengthCaption(result.uploadedSeconds, result.sourceSeconds, result.cut, locale);
}

QString operationLogFailed(const QString &nativePath, const QString &reason)
{
    return T::tr("Záznam operací %1 nelze zapsat: %2").arg(nativePath, reason);
}

QString operationNotStarted()
{
    return T::tr("Přenos nebyl spuštěn.");
}

QString lineTrace()
{
    return T::tr("Záznam &komunikace…");
}

QString lineTraceFilter()
{
    return T::tr("Záznam komunikace (*.trace);;Všechny soubory (*)");
}

QString lineTraceFailed(const QString &nativePath, const QString &reason)
{
    // The message promises that the transfer goes on, so the caller must not stop it when the
    // trace cannot be written.
    return T::tr("Záznam komunikace %1 nelze zapsat: %2. Přenos pokračuje bez záznamu.").arg(nativePath, reason);
}

} // namespace Texts
