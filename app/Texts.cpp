/*
 * Turns outcomes, port diagnoses, configuration errors and numbers into the texts that the window
 * and the command line show. The functions keep no state: each builds its string from its
 * arguments, mostly by filling the markers of a translated source text. Small helpers in the
 * unnamed namespaces share wording between the window's messages and those of the command line.
 * What is said about configuration keys is drawn from ConfigFile::fields(), so the help, the error
 * messages and the printed configuration follow the same table.
 */
#include "Texts.h"

#include "ConfigFile.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace Texts {

namespace {

// Every text's source is the Czech one users have always seen; lupdate
// collects them under the context "Texts".
struct T {
    // Gives the struct a static tr() with this context without making it a QObject. The lookup
    // happens at each call, so a translator has to be installed before a text is asked for.
    Q_DECLARE_TR_FUNCTIONS(Texts)
};

// The caption divides by 22010, not by the sample rate, as the module's tool
// always has; users compare it with what they know.
constexpr double CaptionRate = 22010.0;

// q in the general format with up to 15 significant digits, but always
// written out in positional form, with '.' as the separator.
QString generalFormat(double q)
{
    // One digit before the point and 14 after it make the 15 significant digits. The parsing below
    // relies on the 'e', so q must be finite.
    const QString e = QString::number(q, 'e', 14);  // d.dddddddddddddde±XX
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    const bool negative = e.startsWith(QLatin1Char('-'));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char('.'));
    // The exponent tells where the point belongs in the bare digits: 2.5 gives "250000000000000"
    // with exponent 0, so "2" goes before the point and the rest after it.
    const int exponent = e.mid(ePos + 1).toInt();

    QString intPart;
    QString fraction;
    if (exponent >= 0) {
        // Numbers with more than 15 digits before the point are filled up with zeros: exponent 16
        // needs 17 digits.
        while (digits.size() < exponent + 1)
            digits += QLatin1Char('0');
        intPart = digits.left(exponent + 1);
        fraction = digits.mid(exponent + 1);
    } else {
        intPart = QStringLiteral("0");
        // Zeros between the point and the first digit: 0.05 has exponent -2, so one zero goes
        // before the 5.
        fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    // Drops the padding that the fixed digit count brought in. If nothing is left, the point is
    // left out too, so 2 comes out as "2" and not "2.".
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
    // Not passed through tr(), so the title is the same in every language.
    return QStringLiteral("Navelo CFG");
}

QString programDescription()
{
    return T::tr("Nastavení modulu přejezdové signalizace KV8 po sériové lince RS-232.");
}

QString warningTitle()
{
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

// The source strings are the keys of the translations, trailing blanks and missing accents
// included; changing one here loses its translation until the translation files are updated. An
// empty result means that there is nothing to say for this outcome.
QString outcomeText(TransferOutcome outcome)
{
    switch (outcome) {
    case TransferOutcome::VersionUnanswered:
        return QString();
    case TransferOutcome::ConfigRead:
        return T::tr("Data načteny ");
    case TransferOutcome::ConfigReadFailed:
        return T::tr("Chyba čtení dat !");
    case TransferOutcome::ConfigWritten:
        return T::tr("Data uloženy ");
    // Configuration and sound writes fail with the same words here; cliNoAnswer() tells them
    // apart.
    case TransferOutcome::ConfigWriteFailed:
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

bool outcomeIsWarning(TransferOutcome outcome)
{
    return isFailure(outcome);
}

namespace {

// "jiný program", with its name and PID when the lock file or /proc tell them.
QString busyHolder(const PortDiagnosis &diagnosis)
{
    // From the most to the least that is known: name and PID, the PID alone, then neither. The
    // number is made a string because the arg() that fills several markers at once takes strings.
    if (!diagnosis.holderName.isEmpty())
        return T::tr("jiný program: %1 (PID %2)").arg(diagnosis.holderName, QString::number(diagnosis.holderPid));
    if (diagnosis.holderPid > 0)
        return T::tr("jiný program (PID %1)").arg(diagnosis.holderPid);
    return T::tr("jiný program");
}

} // namespace

// For a port known by its COM number alone; the overload below also explains the cause.
QString portOpenFailed(int portNumber)
{
    return T::tr("Chyba otevření  COM%1  ").arg(portNumber);
}

QString portOpenFailed(const QString &portName, const PortDiagnosis &diagnosis)
{
    using Cause = PortDiagnosis::Cause;
    // The end of a sentence that the busy case begins, hence the small first letter.
    const QString again = T::tr("zvolte port znovu v nabídce Přenos → Nastavení RS232.");
    QString text = T::tr("Chyba otevření  %1  \n").arg(portName);
    switch (diagnosis.cause) {
    case Cause::PermissionDenied:
        // Three kinds of refusal with different advice: no group is known, a group is known but
        // may not open the device either, or joining the group would help. Advising usermod in the
        // second case would send the user on a useless errand.
        if (diagnosis.group.isEmpty()) {
            text += T::tr("Přístup k zařízení %1 byl odepřen.\n"
                          "Požádejte správce systému o právo zařízení otevírat.").arg(diagnosis.device);
        } else if (!diagnosis.groupMayOpen) {
            text += T::tr("Přístup k zařízení %1 byl odepřen. Nepomůže ani členství ve skupině %2: "
                          "zařízení smí otevřít jen jeho vlastník.\n"
                          "Požádejte správce systému o úpravu práv zařízení.")
                    .arg(diagnosis.device, diagnosis.group);
        } else {
            // arg() replaces each occurrence of %2, so the group appears in both the sentence and
            // the command. $USER is no marker and stays for the user's shell to expand.
            text += T::tr("Přístup k zařízení %1 byl odepřen: otevřít ho smějí jen členové skupiny %2.\n"
                          "Přidejte svého uživatele do skupiny příkazem\n"
                          "    sudo usermod -aG %2 $USER\n"
                          "a pak se odhlaste a znovu přihlaste: členství ve skupině platí "
                          "až od nového přihlášení.")
                    .arg(diagnosis.device, diagnosis.group);
        }
        break;
    case Cause::Busy: {
        const QString holder = busyHolder(diagnosis);
        text += T::tr("Port %1 používá %2.\nUkončete ho a ").arg(diagnosis.device, holder) + again;
        break;
    }
    case Cause::NotPresent:
        text += T::tr("Zařízení %1 neexistuje: převodník není připojený, nebo je zvolené špatné "
                      "číslo portu.\nPřipojte převodník, nebo zvolte jiný port v nabídce "
                      "Přenos → Nastavení RS232.").arg(diagnosis.device);
        break;
    case Cause::Other:
        // No advice of its own fits here, so the system's own message is passed on.
        text += T::tr("Systém hlásí: %1").arg(diagnosis.systemText);
        break;
    }
    return text;
}

QString portLost(const QString &portName, const QString &device)
{
    // A port chosen by its path has the same name and device, which is then shown once; otherwise
    // both appear, as in "COM3, /dev/ttyUSB0".
    const QString which = portName == device ? portName : portName + QStringLiteral(", ") + device;
    return T::tr("Převodník sériové linky byl odpojen (%1). Připojte ho a zvolte port znovu "
                 "v nabídce Přenos → Nastavení RS232.").arg(which);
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
    // The cut name of 61 characters serves the messages that quote it; the one for a name that is
    // too long states the limit instead.
    switch (problem) {
    case DeviceNameProblem::None:
        // An empty text stands for a name with no problem.
        return QString();
    case DeviceNameProblem::Empty:
        return T::tr("Zadejte cestu k zařízení, např. /dev/ttyUSB0, nebo vyberte port ze seznamu.");
    case DeviceNameProblem::TooLong:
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
    // The high four bits are the major number and the low four the minor, printed in decimal: 0x1A
    // gives "KV 1.10", not "KV 1.A", and 0x12 gives "KV 1.2".
    return QStringLiteral("KV %1.%2").arg(version / 16).arg(version % 16);
}

QString confirmSoundUpload()
{
    return T::tr("Uložit zvuková data ? ");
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
    // The positional form matters because of the cut below: with an exponent, the first four
    // characters could lose the magnitude.
    QString number = generalFormat(seconds);
    // generalFormat() writes at most one '.' and no group separators, so this touches nothing but
    // the decimal separator.
    number.replace(QLatin1Char('.'), locale.decimalPoint());
    // The separator counts among the four characters: 3.14159 shows as 3.14 and 12.987 as 12.9.
    return T::tr("délka WAV: %1 s").arg(number.left(4));
}

} // namespace

QString lengthCaption(int finalIndex, const QLocale &locale)
{
    // The rate is a double, so the fraction survives the division: index 44020 gives 2 and 33015
    // gives 1.5.
    return secondsCaption(finalIndex / CaptionRate, locale);
}

QString decodedLengthCaption(double uploadedSeconds, double sourceSeconds, bool cut, const QLocale &locale)
{
    QString caption = secondsCaption(uploadedSeconds, locale);
    // The note needs a known source length; with zero seconds it is left out even if the sound was
    // cut.
    if (cut && sourceSeconds > 0) {
        // Rounded down to a tenth before formatting, since the 'f' format alone would round 7.98
        // up to 8.0; this way it shows 7.9.
        const QString source = locale.toString(std::floor(sourceSeconds * 10) / 10, 'f', 1);
        caption += T::tr("\n(zkráceno, zdroj %1 s)").arg(source);
    }
    return caption;
}

QString wavFilesFilter()
{
    // The file dialog takes the patterns from the parentheses, so a translation must keep that
    // part unchanged.
    return T::tr("WAV files  22050Hz, 8bit,Mono (*.wav)");
}

QString allFilesFilter()
{
    return T::tr("All files  (*.*)");
}

QString soundFilesFilter()
{
    // The patterns decide which files the dialog lists, not what the import can read; a format
    // added there needs its suffix here too.
    return T::tr("Zvukové soubory (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff *.au *.snd "
                 "*.caf *.w64 *.rf64)");
}

QString soundFileIncomplete(const QString &nativePath)
{
    return T::tr("Soubor je neúplný nebo poškozený: %1").arg(nativePath);
}

QString soundFileEmpty(const QString &nativePath)
{
    return T::tr("Soubor neobsahuje žádný zvuk: %1").arg(nativePath);
}

QString playSound()
{
    return T::tr("Přehrát zvuk");
}

QString fastTransfer()
{
    return T::tr("Rychlý přenos");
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

// What a key may hold, as the error messages and the help say it.
QString allowedValues(const ConfigFile::Error &error)
{
    // Needs expectedType, and for integers also the bounds. cliHelp() fills in just these, while
    // configFileError() passes on the error as it came.
    switch (error.expectedType) {
    case ConfigFile::Error::IntegerType:
        // A single permitted value is named by itself, since a range such as "1 až 1" would read
        // oddly.
        if (error.minimum == error.maximum)
            return QString::number(error.minimum);
        return T::tr("celé číslo %1 až %2").arg(error.minimum).arg(error.maximum);
    case ConfigFile::Error::BooleanType:
        return T::tr("true nebo false");
    case ConfigFile::Error::StringType:
        // This key takes one exact string, shown in quotes as it stands in the JSON; other string
        // keys are described just as text.
        if (error.key == QLatin1String("format"))
            return quoted(QLatin1String(ConfigFile::FormatTag));
        return T::tr("text");
    case ConfigFile::Error::NoType:
        break;
    }
    return QString();
}

QString valueKeys()
{
    QStringList keys;
    for (const ConfigFile::Field &f : ConfigFile::fields())
        keys << QLatin1String(f.key);
    return keys.join(QStringLiteral(", "));
}

QString unitOf(const ConfigFile::Field &f)
{
    // The second argument of tr() is a note that also takes part in the lookup, so changing it
    // loses the translation. The blank belongs to the unit, so callers append the result directly.
    return f.type == ConfigFile::Field::Integer ? T::tr(" s", "seconds after a value") : QString();
}

} // namespace

QString configKeyCaption(const QString &key)
{
    if (key == QLatin1String("predzvaneni"))
        return T::tr("čas předzvánění");
    if (key == QLatin1String("pokles_zavor"))
        return T::tr("čas poklesu závor");
    if (key == QLatin1String("reset"))
        return T::tr("čas resetu signalizace");
    if (key == QLatin1String("mechanicke_zavory"))
        return T::tr("mechanické závory, var. zvuk");
    if (key == QLatin1String("poloautomaticke_rizeni"))
        return T::tr("poloaut. řízení (zhlaví)");
    // A key without a caption is shown as it is, so a new field still appears in the help and the
    // listing before it gets a case here.
    return key;
}

QString configFileError(const QString &source, const ConfigFile::Error &error)
{
    using E = ConfigFile::Error;
    const QString key = quoted(error.key);
    switch (error.kind) {
    case E::None:
        break;
    case E::FileFailed:
        // Both values go into one arg() call, which fills all the markers in a single pass.
        // Chained calls would take a "%2" inside a file name for a marker.
        return T::tr("%1: chyba souboru: %2").arg(source, error.detail);
    case E::Malformed:
        // The offset becomes a string for the same single-pass arg().
        return T::tr("%1: není soubor konfigurace, chybný JSON u znaku %2").arg(source, QString::number(error.offset));
    case E::NotAnObject:
        return T::tr("%1: soubor konfigurace musí být jeden objekt JSON").arg(source);
    case E::MissingKey:
        return T::tr("%1: chybí klíč %2 (%3)").arg(source, key, allowedValues(error));
    case E::UnknownKey:
        // Lists the permitted keys, so that a misspelt one can be put right from the message
        // alone.
        return T::tr("%1: neznámý klíč %2; klíče hodnot: %3").arg(source, key, valueKeys());
    case E::WrongType:
        // allowedValues() tells what was expected, and detail what was found instead.
        return T::tr("%1: klíč %2 musí být %3, ne %4").arg(source, key, allowedValues(error), error.detail);
    case E::OutOfRange:
        return T::tr("%1: klíč %2 = %3 je mimo rozsah %4 až %5")
            .arg(source, key, error.detail, QString::number(error.minimum), QString::number(error.maximum));
    case E::WrongFormat:
    case E::WrongFormatVersion:
        return T::tr("%1: klíč %2 musí být %3, ne %4").arg(source, key, allowedValues(error), error.detail);
    case E::BadAssignment:
        // Here error.key holds the whole argument that could not be split, not the name of a key.
        return T::tr("%1: %2 není KLÍČ=HODNOTA; klíče: %3").arg(source, quoted(error.key), valueKeys());
    }
    return QString();
}

QString configFileFilter()
{
    // Two semicolons separate the filters for the file dialog; a translation has to keep them and
    // the patterns.
    return T::tr("Konfigurace KV8 (*.json);;Všechny soubory (*)");
}

QString cliUsage()
{
    // The first line and the commands appear in cliHelp() as well, so a new option or command has
    // to be added in both.
    return T::tr(
        "Použití: navelo-cli [--port COMn|ZAŘÍZENÍ] [--json] [--quiet] [--fast] PŘÍKAZ [ARGUMENTY]\n"
        "Příkazy: ports, version, read [-o SOUBOR], write SOUBOR, write --set KLÍČ=HODNOTA..., "
        "upload ZVUK, test-sound\n"
        "Nápověda: navelo-cli --help\n");
}

QString cliHelp(const QString &programVersion)
{
    QString keys;
    for (const ConfigFile::Field &f : ConfigFile::fields()) {
        // An error object filled just far enough for allowedValues(), so that the help states a
        // range in the same words as the messages. Its key stays empty, which matters only for
        // string types, and those do not occur here.
        ConfigFile::Error range;
        range.expectedType = f.type == ConfigFile::Field::Integer ? ConfigFile::Error::IntegerType
                                                                  : ConfigFile::Error::BooleanType;
        range.minimum = f.minimum;
        range.maximum = f.maximum;
        // The key is padded to 25 characters, and a longer one is not cut. The longest key with a
        // caption, poloautomaticke_rizeni, has 22, which leaves a gap of three blanks.
        keys += QStringLiteral("  %1%2, %3%4\n")
                    .arg(QString::fromLatin1(f.key).leftJustified(25), configKeyCaption(QLatin1String(f.key)),
                         allowedValues(range), unitOf(f));
    }
    // %1 is the program version and %2 the key lines built above, each ending in its own line
    // break. The exit codes are listed as plain text, so a change to them in the program has to be
    // repeated here.
    return T::tr(
        "navelo-cli %1: nastavení modulu přejezdové signalizace KV8 z příkazové řádky\n"
        "\n"
        "Použití: navelo-cli [--port COMn|ZAŘÍZENÍ] [--json] [--quiet] [--fast] PŘÍKAZ [ARGUMENTY]\n"
        "\n"
        "Příkazy:\n"
        "  ports                      vypíše sériové porty v systému, jak je ukazuje okno\n"
        "  version                    zjistí verzi firmwaru modulu\n"
        "  read [-o SOUBOR]           načte konfiguraci z modulu; vypíše ji, nebo ji uloží do SOUBORU\n"
        "  write SOUBOR               zapíše do modulu konfiguraci ze SOUBORU\n"
        "  write --set KLÍČ=HODNOTA ...\n"
        "                             načte konfiguraci z modulu, změní tyto klíče a zapíše ji zpět\n"
        "  upload ZVUK                načte zvukový soubor jako okno programu a nahraje ho do modulu\n"
        "  test-sound                 modul přehraje svůj zvuk\n"
        "\n"
        "Volby:\n"
        "  --port COMn|ZAŘÍZENÍ       port modulu; bez ní port, který otevře okno (brodelCFG.ini)\n"
        "  --json                     na standardní výstup právě jeden objekt JSON\n"
        "  --quiet                    bez průběhu a bez potvrzení; výsledky a chyby zůstávají\n"
        "  --fast                     rychlý přenos: další rámec hned, jak přijde odpověď\n"
        "  --verify                   (write) konfiguraci po zápisu načte zpět a porovná\n"
        "  --set KLÍČ=HODNOTA         (write) změní jeden klíč; lze zadat vícekrát\n"
        "  -o, --output SOUBOR        (read) uloží konfiguraci do souboru\n"
        "  -h, --help                 tento text\n"
        "  --version                  verze programu\n"
        "\n"
        "Klíče konfigurace (soubor JSON: \"format\": \"kv8-config\", \"format_version\": 1 a tyto):\n"
        "%2"
        "\n"
        "Návratové kódy:\n"
        "  0  hotovo\n"
        "  1  chybné použití, chybný soubor konfigurace nebo chybné --set\n"
        "  2  port nelze otevřít, nebo zmizel během přenosu\n"
        "  3  modul neodpověděl (ani po opakováních jako v okně)\n"
        "  4  kontrola po zápisu (--verify) našla rozdíl\n"
        "  5  zvukový soubor nelze přečíst nebo má neznámý formát\n")
        .arg(programVersion, keys);
}

QString cliUnknownCommand(const QString &name)
{
    return T::tr("Neznámý příkaz %1").arg(quoted(name));
}

QString cliUnknownOption(const QString &name)
{
    return T::tr("Neznámá volba %1").arg(quoted(name));
}

QString cliBadCommandLine(const QString &problem)
{
    return T::tr("Chybná příkazová řádka: %1").arg(problem);
}

QString cliOptionNeedsCommand(const QString &option, const QString &command)
{
    return T::tr("Volba %1 patří jen k příkazu %2").arg(option, command);
}

QString cliMissingArgument(const QString &command, const QString &argument)
{
    return T::tr("Příkaz %1 potřebuje %2").arg(command, argument);
}

QString cliExtraArgument(const QString &argument)
{
    return T::tr("Nadbytečný argument %1").arg(quoted(argument));
}

QString cliWriteNeedsOneSource()
{
    return T::tr("Příkaz write potřebuje buď SOUBOR, nebo --set KLÍČ=HODNOTA, ne obojí");
}

QString cliPortCaption(const QString &portName, const QString &device)
{
    // Avoids naming the device twice, as in "/dev/ttyUSB0 (/dev/ttyUSB0)"; a port with a name of
    // its own gives "COM3 (/dev/ttyUSB0)".
    if (portName.isEmpty() || portName == device)
        return device;
    return QStringLiteral("%1 (%2)").arg(portName, device);
}

QString cliPortReason(const PortDiagnosis &diagnosis)
{
    using Cause = PortDiagnosis::Cause;
    // The same distinctions as in portOpenFailed(), but on one line and with a small first letter,
    // because cliPortOpenFailed() puts the text after a colon. A new cause needs a case in both.
    switch (diagnosis.cause) {
    case Cause::PermissionDenied:
        if (diagnosis.group.isEmpty())
            return T::tr("přístup k zařízení %1 byl odepřen; požádejte správce systému o právo "
                         "zařízení otevírat").arg(diagnosis.device);
        if (!diagnosis.groupMayOpen)
            return T::tr("přístup k zařízení %1 byl odepřen; zařízení smí otevřít jen jeho vlastník, "
                         "nepomůže ani skupina %2").arg(diagnosis.device, diagnosis.group);
        return T::tr("přístup k zařízení %1 byl odepřen: otevřít ho smějí jen členové skupiny %2 "
                     "(sudo usermod -aG %2 $USER, pak se odhlaste a znovu přihlaste)")
            .arg(diagnosis.device, diagnosis.group);
    case Cause::Busy: {
        const QString holder = busyHolder(diagnosis);
        // The device is left out, since the caption put before the reason already names the port.
        return T::tr("port používá %1").arg(holder);
    }
    case Cause::NotPresent:
        return T::tr("zařízení %1 neexistuje: převodník není připojený, nebo je zvolený špatný port "
                     "(volba --port, seznam: navelo-cli ports)").arg(diagnosis.device);
    case Cause::Other:
        // Leads to the system's own text below.
        break;
    }
    return T::tr("systém hlásí: %1").arg(diagnosis.systemText);
}

QString cliPortOpenFailed(const QString &portCaption, const PortDiagnosis &diagnosis)
{
    return T::tr("Port %1 nelze otevřít: %2").arg(portCaption, cliPortReason(diagnosis));
}

QString cliPortLine(const QString &description, const QString &device)
{
    // Shows the device in the form in which it can be typed back as an option.
    return QStringLiteral("%1 (--port %2)").arg(description, device);
}

QString cliNoPorts()
{
    return T::tr("Žádný sériový port v systému");
}

QString cliPortLost(const QString &portCaption)
{
    return T::tr("Port %1 zmizel během přenosu (odpojený převodník?)").arg(portCaption);
}

QString cliNoAnswer(TransferOutcome outcome)
{
    QString what;
    // The failures pick the name of the unfinished step for the common sentence at the end; the
    // version query has a sentence of its own that speaks of no repeats.
    switch (outcome) {
    case TransferOutcome::VersionUnanswered:
        return cliVersionUnanswered();
    case TransferOutcome::ConfigReadFailed:
        what = T::tr("čtení konfigurace");
        break;
    case TransferOutcome::ConfigWriteFailed:
        what = T::tr("zápis konfigurace");
        break;
    case TransferOutcome::SoundEraseFailed:
        what = T::tr("mazání zvukové paměti");
        break;
    case TransferOutcome::SoundBlockFailed:
        what = T::tr("zápis zvukových dat");
        break;
    case TransferOutcome::ConfigRead:
    case TransferOutcome::ConfigWritten:
    case TransferOutcome::SoundUploaded:
    case TransferOutcome::Cancelled:
        // Nothing went unanswered in these outcomes, so the text is empty.
        return QString();
    }
    return T::tr("Modul neodpověděl ani po opakováních: %1 nedokončeno").arg(what);
}

QString cliVersionUnanswered()
{
    return T::tr("Modul neodpověděl na dotaz na verzi");
}

QString cliVersionLine(const QString &versionCaption)
{
    // The parameter hides the function versionCaption() in here; the caller passes the finished
    // caption.
    return T::tr("verze modulu: %1").arg(versionCaption);
}

QStringList cliConfigurationLines(const ConfigFile::Values &values)
{
    QStringList lines;
    for (const ConfigFile::Field &f : ConfigFile::fields()) {
        // Both kinds of field come back as an int; for a boolean, any value but zero prints as
        // "ano".
        const int v = f.get(values);
        const QString value = f.type == ConfigFile::Field::Boolean ? (v ? T::tr("ano") : T::tr("ne"))
                                                                   : QString::number(v) + unitOf(f);
        // Gives the caption, then the key as --set takes it, then the value: "čas předzvánění
        // (predzvaneni): 5 s".
        lines << QStringLiteral("%1 (%2): %3").arg(configKeyCaption(QLatin1String(f.key)), QLatin1String(f.key), value);
    }
    return lines;
}

QString cliConfigurationSaved(const QString &nativePath)
{
    return T::tr("Konfigurace uložena do souboru %1").arg(nativePath);
}

QString cliConfigurationWritten()
{
    return T::tr("Konfigurace zapsána do modulu");
}

QString cliVerified()
{
    return T::tr("Kontrola: modul drží zapsané hodnoty");
}

QString cliVerifyFailed()
{
    return T::tr("Kontrola: modul drží jiné hodnoty, než byly zapsány");
}

QString cliVerifyDifference(const QString &key, const QString &written, const QString &read)
{
    return T::tr("rozdíl %1: zapsáno %2, načteno %3").arg(key, written, read);
}

QString cliSoundFileFailed(const QString &nativePath, const QString &reason)
{
    return T::tr("Zvukový soubor %1 nelze použít: %2").arg(nativePath, reason);
}

QString cliUnknownSoundFormat()
{
    return T::tr("neznámý formát dat");
}

QString cliSoundUploaded(const QString &nativePath, const QString &lengthCaption)
{
    // The length is a finished caption, such as lengthCaption() returns, and goes in unchanged
    // with its own wording and unit.
    return T::tr("Zvuková data uložena do modulu: %1 (%2)").arg(nativePath, lengthCaption);
}

QString cliSoundTestSent()
{
    return T::tr("Test zvuku odeslán");
}

QString cliProgressReading()
{
    return T::tr("čtení");
}

QString cliProgressWriting()
{
    return T::tr("zápis");
}

QString cliProgressVerifying()
{
    return T::tr("kontrola");
}

QString cliProgressUploading()
{
    return T::tr("zvuk");
}

QString cliTimeLeft(int seconds)
{
    // Seconds are padded to two digits and minutes are not: 125 gives 2:05 and 7 gives 0:07. There
    // is no hours part, so 3725 gives 62:05.
    return T::tr("zbývá %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace Texts
