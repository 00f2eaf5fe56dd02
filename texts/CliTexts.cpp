/*
 * Builds the Czech messages, help text and report lines of the command line tool as strings, and
 * leaves printing them to the caller. The functions keep no state; larger messages are put
 * together from smaller ones, so a port caption or a list of step captions is made first and then
 * passed into a sentence. Translatable text goes through one private helper that fixes the
 * translation context, while pure layouts such as "name (device)" are plain literals. Field tables
 * follow ConfigField::all(), so their keys, ranges and units come from there.
 */
#include "CliTexts.h"

#include "ConfigFile.h"
#include "SoundImport.h"
#include "Texts.h"

#include <QCoreApplication>
#include <QLocale>

namespace CliTexts {

namespace {

// The Czech source of every text; lupdate collects them under "CliTexts".
struct C {
    // Free functions have no tr of their own, so the macro supplies a static one. The context is
    // the macro's argument, not the struct's short name; changing it would cut the texts off from
    // their existing translations.
    Q_DECLARE_TR_FUNCTIONS(CliTexts)
};

// Sets off words the user typed. Quotes inside the text are not escaped, so the result is for
// reading, not for parsing.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The space belongs to the unit, so callers join number and unit directly: 150 becomes "150 s",
// and an option gets nothing added. The second argument of tr is part of the lookup key, so
// rewording it loses the translation.
QString unitOf(const ConfigField &f)
{
    return f.kind == ConfigField::Time ? C::tr(" s", "seconds after a value") : QString();
}

// "predzvaneni 0 s → 3 s, …"
QString clampedList(const QList<ClampedValue> &clamped)
{
    QStringList values;
    for (const ClampedValue &c : clamped) {
        const ConfigField &f = ConfigField::of(c.id);
        // %3, the unit, is used twice, after the held value and after its bound. For key
        // predzvaneni with held 0 and value 3, the four arguments give "predzvaneni 0 s → 3 s".
        values << QStringLiteral("%1 %2%3 → %4%3")
                      .arg(QLatin1String(f.key), QString::number(c.held), unitOf(f), QString::number(c.value));
    }
    return values.join(QStringLiteral(", "));
}

} // namespace

// The synopsis of options is written out again in help, so a new option or command has to be added
// in both places. The text ends with its own line break.
QString usage()
{
    return C::tr(
        "Použití: navelo-cli [--port COMn|ZAŘÍZENÍ] [--json] [--quiet] [--fast] [--log SOUBOR [--label TEXT]] "
        "[--trace SOUBOR] PŘÍKAZ [ARGUMENTY]\n"
        "Příkazy: ports, version, read [-o SOUBOR], write SOUBOR, write --set KLÍČ=HODNOTA..., "
        "upload ZVUK [--allow-silent], program [--config SOUBOR] [--sound ZVUK] [--allow-silent] [--watch [--count N]] "
        "[--events], test-sound, trace-info SOUBOR\n"
        "Nápověda: navelo-cli --help\n");
}

// First builds one line per configuration field, then sets that table into the long text. Only the
// table, the version and the sound level are computed; commands, options and exit codes are fixed
// text and must be kept in step with the program by hand.
QString help(const QString &programVersion)
{
    QString keys;
    for (const ConfigField &f : ConfigField::all()) {
        // Nothing has failed here: the error object only carries a type and a range, so that
        // Texts::allowedValues words the limits just as it does for a configuration file's errors.
        ConfigFile::Error range;
        range.expectedType = f.kind == ConfigField::Time ? ConfigFile::Error::IntegerType
                                                                  : ConfigFile::Error::BooleanType;
        range.minimum = f.minimum;
        range.maximum = f.maximum;
        // The key is padded to 25 characters to line up the captions: "reset" gets 20 spaces. A
        // longer key is not cut, it only pushes its caption to the right. Each line ends in a line
        // break, which is why %2 below has none.
        keys += QStringLiteral("  %1%2, %3%4\n")
                    .arg(QString::fromLatin1(f.key).leftJustified(25), Texts::configKeyCaption(QLatin1String(f.key)),
                         Texts::allowedValues(range), unitOf(f));
    }
    // %1 is the version, %2 the key table and %3 the level in decibels, used both at
    // --allow-silent and at exit code 7. The level's sign is turned because the sentence already
    // says "pod plným rozsahem": a limit of -40 would print as 40. All three go in with one call,
    // so a percent sign inside the table is not taken for a placeholder.
    return C::tr(
        "navelo-cli %1: nastavení modulu přejezdové signalizace KV8 z příkazové řádky\n"
        "\n"
        "Použití: navelo-cli [--port COMn|ZAŘÍZENÍ] [--json] [--quiet] [--fast] [--log SOUBOR [--label TEXT]] "
        "[--trace SOUBOR] PŘÍKAZ [ARGUMENTY]\n"
        "\n"
        "Příkazy:\n"
        "  ports                      vypíše sériové porty v systému, jak je ukazuje okno\n"
        "  version                    zjistí verzi firmwaru modulu\n"
        "  read [-o SOUBOR]           načte konfiguraci z modulu; vypíše ji, nebo ji uloží do SOUBORU\n"
        "  write SOUBOR [--verify]    zapíše do modulu konfiguraci ze SOUBORU\n"
        "  write --set KLÍČ=HODNOTA ... [--verify]\n"
        "                             načte konfiguraci z modulu, změní tyto klíče a zapíše ji zpět\n"
        "  upload ZVUK [--allow-silent]\n"
        "                             načte zvukový soubor jako okno programu a nahraje ho do modulu\n"
        "  program [--config SOUBOR] [--sound ZVUK] [--verify] [--allow-silent]\n"
        "                             celý modul najednou: zapíše konfiguraci, s --verify ji zkontroluje,\n"
        "                             a nahraje zvuk; první krok, který se nepodaří, vše ukončí; na více portech\n"
        "                             (--port vícekrát, --ports) všechny moduly najednou\n"
        "  test-sound                 modul přehraje svůj zvuk\n"
        "  trace-info SOUBOR          shrne záznam komunikace: zpoždění odpovědí, chyby, shluky bajtů\n"
        "\n"
        "Volby:\n"
        "  --port COMn|ZAŘÍZENÍ       port modulu; bez ní port, který otevře okno (brodelCFG.ini); program\n"
        "                             bere --port i vícekrát\n"
        "  --ports A,B,C              (program) tyto porty, každý se svým modulem\n"
        "  --watch                    (program) porty čekají na moduly: připojený modul naprogramuje,\n"
        "                             pak čeká, až ho odpojíte; konec Ctrl+C se souhrnem\n"
        "  --count N                  (program --watch) konec po N modulech\n"
        "  --events                   (program) průběh jako řádky JSON (start, progress, end)\n"
        "  --json                     na standardní výstup právě jeden objekt JSON\n"
        "  --quiet                    bez průběhu a bez potvrzení; výsledky a chyby zůstávají\n"
        "  --fast                     rychlý přenos: další rámec hned, jak přijde odpověď\n"
        "  --verify                   (write, program) konfiguraci po zápisu načte zpět a porovná\n"
        "  --set KLÍČ=HODNOTA ...     (write) změní tyto klíče; lze zadat i vícekrát\n"
        "  --config SOUBOR            (program) konfigurace, kterou zapíše\n"
        "  --sound ZVUK               (program) zvukový soubor, který nahraje\n"
        "  --allow-silent             (upload, program) nahraje i tichý zvuk (celý víc než %3 dB pod plným rozsahem)\n"
        "  -o, --output SOUBOR        (read) uloží konfiguraci do souboru\n"
        "  --log SOUBOR               připíše do SOUBORU jeden řádek JSON o každém příkazu s modulem;\n"
        "                             bez ní LogFile= v oddílu [Options] souboru brodelCFG.ini\n"
        "  --label TEXT               (se záznamem) jméno modulu v záznamu, např. přejezdu; na více portech\n"
        "                             a s --watch {n} pořadí modulu a {port} jeho port\n"
        "  --trace SOUBOR             zapíše do SOUBORU každý bajt na lince s časem (záznam komunikace)\n"
        "                             (na více portech do souboru se jménem portu: zaznam-ttyUSB0.trace)\n"
        "  -h, --help                 tento text\n"
        "  --version                  verze programu\n"
        "\n"
        "Klíče konfigurace (soubor JSON: \"format\": \"kv8-config\", \"format_version\": 1 a tyto):\n"
        "%2"
        "Volby v --set berou také ano/ne, yes/no a 1/0.\n"
        "\n"
        "Návratové kódy:\n"
        "  0    hotovo\n"
        "  1    chybné použití, chybný soubor konfigurace nebo chybné --set\n"
        "  2    port nelze otevřít, nebo zmizel během přenosu\n"
        "  3    modul neodpověděl (ani po opakováních jako v okně)\n"
        "  4    kontrola po zápisu (--verify) našla rozdíl\n"
        "  5    zvukový soubor nelze přečíst nebo má neznámý formát\n"
        "  6    záznam (--log, LogFile=) nelze zapsat\n"
        "  7    zvuk je tichý (celý víc než %3 dB pod plným rozsahem) a chybí --allow-silent\n"
        "  130  přerušeno signálem SIGINT (Ctrl+C), na hranici rámců\n"
        "  143  přerušeno signálem SIGTERM, na hranici rámců\n"
        "Na více portech a s --watch: 0, když všechny moduly prošly, jinak nejvyšší z jejich kódů.\n")
        .arg(programVersion, keys, QString::number(-SoundImportResult::quietPeakDecibels(), 'f', 0));
}

QString unknownCommand(const QString &name)
{
    return C::tr("Neznámý příkaz %1").arg(quoted(name));
}

QString unknownOption(const QString &name)
{
    return C::tr("Neznámá volba %1").arg(quoted(name));
}

QString badCommandLine(const QString &problem)
{
    return C::tr("Chybná příkazová řádka: %1").arg(problem);
}

// Czech needs a different ending for one command and for several, and the comma decides: "read"
// takes "příkazu", "upload, program" takes "příkazům". A list joined in another way would get the
// singular.
QString optionNeedsCommand(const QString &option, const QString &commands)
{
    if (commands.contains(QLatin1Char(',')))
        return C::tr("Volba %1 patří jen k příkazům %2").arg(option, commands);
    return C::tr("Volba %1 patří jen k příkazu %2").arg(option, commands);
}

QString optionNotForCommand(const QString &option, const QString &command)
{
    return C::tr("Volba %1 nepatří k příkazu %2").arg(option, command);
}

QString missingArgument(const QString &command, const QString &argument)
{
    return C::tr("Příkaz %1 potřebuje %2").arg(command, argument);
}

QString extraArgument(const QString &argument)
{
    return C::tr("Nadbytečný argument %1").arg(quoted(argument));
}

// Covers both mistakes, no source given and both given, which is why it ends in "ne obojí".
QString writeNeedsOneSource()
{
    return C::tr("Příkaz write potřebuje buď SOUBOR, nebo --set KLÍČ=HODNOTA, ne obojí");
}

QString programNeedsInput()
{
    return C::tr("Příkaz program potřebuje --config SOUBOR, --sound ZVUK, nebo obojí");
}

QString labelNeedsLog()
{
    return C::tr("Volba --label patří k záznamu: --log SOUBOR, nebo LogFile= v brodelCFG.ini");
}

// The device alone is used when the name adds nothing, which avoids captions such as "ttyUSB0
// (ttyUSB0)".
QString portCaption(const QString &portName, const QString &device)
{
    if (portName.isEmpty() || portName == device)
        return device;
    return QStringLiteral("%1 (%2)").arg(portName, device);
}

// Gives a clause without a capital or a full stop, because portOpenFailed puts it after a colon.
// Causes with their own advice return from the switch; what is left ends in the system's own
// words.
QString portReason(const PortDiagnosis &diagnosis)
{
    using Cause = PortDiagnosis::Cause;
    switch (diagnosis.cause) {
    case Cause::PermissionDenied:
        // The empty group is tested first, since both texts after it name the group. They differ
        // in the remedy: joining the group is advised only where groupMayOpen says that it would
        // help.
        if (diagnosis.group.isEmpty())
            return C::tr("přístup k zařízení %1 byl odepřen; požádejte správce systému o právo "
                         "zařízení otevírat").arg(diagnosis.device);
        if (!diagnosis.groupMayOpen)
            return C::tr("přístup k zařízení %1 byl odepřen; zařízení smí otevřít jen jeho vlastník, "
                         "nepomůže ani skupina %2").arg(diagnosis.device, diagnosis.group);
        // %2 fills both the explanation and the usermod command, so the line can be copied as it
        // stands. $USER is left for the shell to expand.
        return C::tr("přístup k zařízení %1 byl odepřen: otevřít ho smějí jen členové skupiny %2 "
                     "(sudo usermod -aG %2 $USER, pak se odhlaste a znovu přihlaste)")
            .arg(diagnosis.device, diagnosis.group);
    case Cause::Busy: {
        const QString holder = Texts::portHolder(diagnosis);
        return C::tr("port používá %1").arg(holder);
    }
    // Names the device together with the two ways out, the --port option and the ports command, so
    // this text has to change if either is renamed.
    case Cause::NotPresent:
        return C::tr("zařízení %1 neexistuje: převodník není připojený, nebo je zvolený špatný port "
                     "(volba --port, seznam: navelo-cli ports)").arg(diagnosis.device);
    case Cause::Other:
        break;
    }
    return C::tr("systém hlásí: %1").arg(diagnosis.systemText);
}

// The parameter hides the function portCaption, so a finished caption is expected here, not a bare
// port name. The same holds for the other functions with a parameter of this name.
QString portOpenFailed(const QString &portCaption, const PortDiagnosis &diagnosis)
{
    return C::tr("Port %1 nelze otevřít: %2").arg(portCaption, portReason(diagnosis));
}

// Not translated, because --port must stay exactly as the user has to type it.
QString portLine(const QString &description, const QString &device)
{
    return QStringLiteral("%1 (--port %2)").arg(description, device);
}

QString noPorts()
{
    return C::tr("Žádný sériový port v systému");
}

QString portLost(const QString &portCaption)
{
    return C::tr("Port %1 zmizel během přenosu (odpojený převodník?)").arg(portCaption);
}

// Works in two steps: the outcome names the unfinished work, then the cause chooses the sentence
// around it. ConfigReadFailed with RepliesSpoiled on COM3 gives "Odpovědi modulu na COM3 byly i po
// opakováních poškozené: čtení konfigurace nedokončeno".
QString operationFailed(TransferOutcome outcome, const QString &portCaption, TransferFailure::Cause cause)
{
    QString what;
    switch (outcome) {
    // Returns at once, as an unanswered version query leaves no work to name; the cause is not
    // looked at.
    case TransferOutcome::VersionUnanswered:
        return C::tr("Modul na %1 neodpověděl na dotaz na verzi").arg(portCaption);
    case TransferOutcome::ConfigReadFailed:
        what = C::tr("čtení konfigurace");
        break;
    case TransferOutcome::ConfigWriteFailed:
        what = C::tr("zápis konfigurace");
        break;
    case TransferOutcome::SoundEraseFailed:
        what = C::tr("mazání zvukové paměti");
        break;
    case TransferOutcome::SoundBlockFailed:
        what = C::tr("zápis zvukových dat");
        break;
    // A failed check has a full sentence of its own, shared with verifyFailed, so the cause plays
    // no part here either.
    case TransferOutcome::ConfigWriteMismatch:
        return verifyFailed(portCaption);
    // Successes and a cancelled transfer have no failure text. A caller that may pass them must be
    // ready for an empty string.
    case TransferOutcome::ConfigRead:
    case TransferOutcome::ConfigWritten:
    case TransferOutcome::SoundUploaded:
    case TransferOutcome::Cancelled:
        return QString();
    }
    switch (cause) {
    case TransferFailure::Cause::RepliesSpoiled:
        return C::tr("Odpovědi modulu na %1 byly i po opakováních poškozené: %2 nedokončeno").arg(portCaption, what);
    case TransferFailure::Cause::RepliesDisagree:
        return C::tr("Modul na %1 dal při dvou čteních téhož bajtu různé hodnoty: %2 nedokončeno").arg(portCaption, what);
    // Causes without a sentence of their own share the closing one, which says that the module did
    // not answer.
    case TransferFailure::Cause::None:
    case TransferFailure::Cause::NoReply:
    case TransferFailure::Cause::ValueNotHeld:
        break;
    }
    return C::tr("Modul na %1 neodpověděl ani po opakováních: %2 nedokončeno").arg(portCaption, what);
}

QString versionLine(const QString &versionCaption)
{
    return C::tr("verze modulu: %1").arg(versionCaption);
}

// Lines come in the order of ConfigField::all(), one for each field, whatever the values are.
QStringList configurationLines(const ConfigFile::Values &values)
{
    QStringList lines;
    for (const ConfigField &f : ConfigField::all()) {
        const int v = values.value(f.id);
        // Any value but 0 counts as "ano" for an option. Other fields print the number, so a time
        // of 150 ends its line in "150 s".
        const QString value = f.kind == ConfigField::Option ? (v ? C::tr("ano") : C::tr("ne"))
                                                                   : QString::number(v) + unitOf(f);
        lines << QStringLiteral("%1 (%2): %3")
                     .arg(Texts::configKeyCaption(QLatin1String(f.key)), QLatin1String(f.key), value);
    }
    return lines;
}

QString configurationSaved(const QString &nativePath)
{
    return C::tr("Konfigurace uložena do souboru %1").arg(nativePath);
}

// Needs at least one entry, as an empty list would leave the sentence ending at its colon.
// clampedWritten has the same need and differs in saying that the bounds were written, not just
// that they apply.
QString clampedRead(const QList<ClampedValue> &clamped)
{
    return C::tr("Modul drží hodnoty mimo rozsah, platí nejbližší meze: %1").arg(clampedList(clamped));
}

QString clampedWritten(const QList<ClampedValue> &clamped)
{
    return C::tr("Modul držel hodnoty mimo rozsah, zapsány jsou nejbližší meze: %1").arg(clampedList(clamped));
}

QString configurationWritten()
{
    return C::tr("Konfigurace zapsána do modulu");
}

QString verified()
{
    return C::tr("Kontrola: modul drží zapsané hodnoty");
}

// operationFailed returns this same text for ConfigWriteMismatch, so a change here changes both.
QString verifyFailed(const QString &portCaption)
{
    return C::tr("Kontrola: modul na %1 drží jiné hodnoty, než byly zapsány").arg(portCaption);
}

// Both values arrive as finished text, so the caller must already have added any unit or turned an
// option into a word.
QString verifyDifference(const QString &key, const QString &written, const QString &read)
{
    return C::tr("rozdíl %1: zapsáno %2, načteno %3").arg(key, written, read);
}

QString soundFileFailed(const QString &nativePath, const QString &reason)
{
    return C::tr("Zvukový soubor %1 nelze použít: %2").arg(nativePath, reason);
}

QString unknownSoundFormat()
{
    return C::tr("neznámý formát dat");
}

// The detail is added only when there is one, so that no empty brackets appear. It is a separate
// text for translators and begins with its own space.
QString soundFileDamaged(const QString &detail)
{
    const QString damaged = C::tr("soubor je poškozený nebo předčasně končí");
    return detail.isEmpty() ? damaged : damaged + C::tr(" (podrobnosti: %1)").arg(detail);
}

QString soundFileEmpty()
{
    return C::tr("soubor neobsahuje žádný zvuk");
}

QString soundNote(const QString &nativePath, const QString &note)
{
    return C::tr("Zvukový soubor %1: %2").arg(nativePath, note);
}

// The note stands in mid-text with a new sentence right after it, so it must be a whole sentence
// with its own full stop.
QString soundSilentRefused(const QString &nativePath, const QString &note)
{
    return C::tr("Zvukový soubor %1 se nenahraje: %2 Je-li to správně, nahrajte ho s volbou --allow-silent.")
        .arg(nativePath, note);
}

QString soundUploaded(const QString &nativePath, const QString &lengthCaption)
{
    return C::tr("Zvuková data uložena do modulu: %1 (%2)").arg(nativePath, lengthCaption);
}

QString soundTestSent()
{
    return C::tr("Test zvuku odeslán");
}

// Turns the fixed step names into words for people. An unknown name comes back unchanged, so a new
// step still shows something until it gets a caption here.
QString stepCaption(const QString &step)
{
    if (step == QLatin1String("config"))
        return C::tr("konfigurace");
    // The extra argument keeps this entry apart from the same word in progressVerifying, so the
    // two can be translated differently. "zvuk" below has none and shares its translation with
    // progressUploading.
    if (step == QLatin1String("verify"))
        return C::tr("kontrola", "a step of program");
    if (step == QLatin1String("sound"))
        return C::tr("zvuk");
    return step;
}

QString programDone(const QStringList &stepCaptions)
{
    return C::tr("Modul naprogramován: %1").arg(stepCaptions.join(QStringLiteral(", ")));
}

// With nothing finished, the part about completed steps is left out rather than ended at an empty
// list. Failing at "zvuk" after "konfigurace" names the first in quotes and lists the second as
// done.
QString programStepFailed(const QString &stepCaption, const QStringList &doneCaptions)
{
    if (doneCaptions.isEmpty())
        return C::tr("program: krok %1 se nepodařil").arg(quoted(stepCaption));
    return C::tr("program: krok %1 se nepodařil; hotové kroky: %2")
        .arg(quoted(stepCaption), doneCaptions.join(QStringLiteral(", ")));
}

// The state is set in after a colon, so it should be a clause that starts in lower case and has no
// full stop, as nothingSent and the functions down to soundIncomplete return.
QString interrupted(const QString &signalName, const QString &moduleState)
{
    return C::tr("Přerušeno (%1): %2").arg(signalName, moduleState);
}

QString nothingSent()
{
    return C::tr("do modulu nebylo nic odesláno");
}

QString moduleUnchanged(const QString &portCaption)
{
    return C::tr("modul na %1 zůstal beze změny").arg(portCaption);
}

// Says only that the module may hold a part, and tells the user to write again; moduleUnchanged,
// by contrast, states that nothing changed.
QString configurationPartial(const QString &portCaption)
{
    return C::tr("modul na %1 může držet jen část nové konfigurace; zapište ji znovu").arg(portCaption);
}

QString configurationNotChecked(const QString &portCaption)
{
    return C::tr("konfigurace v modulu na %1 je zapsaná, kontrola neproběhla").arg(portCaption);
}

QString configurationOnly(const QString &portCaption)
{
    return C::tr("konfigurace v modulu na %1 je zapsaná, zvuk zůstal beze změny").arg(portCaption);
}

// The flag chooses whether the text also reports the configuration as written. Its name hides the
// function configurationWritten; if the parameter were dropped or renamed alone, the condition
// would test that function's address and always be true.
QString soundIncomplete(const QString &portCaption, bool configurationWritten)
{
    if (configurationWritten)
        return C::tr("konfigurace v modulu na %1 je zapsaná, zvuk je ale neúplný; nahrajte ho znovu")
            .arg(portCaption);
    return C::tr("zvuk v modulu na %1 je neúplný; nahrajte ho znovu").arg(portCaption);
}

// This and the next four labels carry no translator's note, so they are separate entries from the
// command kinds in traceSummaryLines, even where the Czech word is the same.
QString progressReading()
{
    return C::tr("čtení");
}

QString progressWriting()
{
    return C::tr("zápis");
}

QString progressVerifying()
{
    return C::tr("kontrola");
}

QString progressUploading()
{
    return C::tr("zvuk");
}

QString progressProgramming()
{
    return C::tr("program");
}

QString traceFileFailed(const QString &nativePath, const QString &reason)
{
    return C::tr("Záznam komunikace %1 nelze přečíst: %2").arg(nativePath, reason);
}

QString traceFileInvalid(const QString &nativePath, int line)
{
    return C::tr("Soubor %1 není záznam komunikace (řádek %2)").arg(nativePath).arg(line);
}

// Builds the report in a fixed order: origin of the trace, frame count, delays, irregular replies,
// then bursts. The delays and the bursts each have a replacement line, so an empty trace still
// gives a complete report.
QStringList traceSummaryLines(const QString &nativePath, const TraceFormat::Header &header,
                              const TraceSummary &summary)
{
    // The default locale sets the decimal separator for the times in this report, which makes them
    // fit for reading and not for parsing.
    const QLocale locale;
    auto ms = [&](double value) { return locale.toString(value, 'f', 1); };
    auto kindCaption = [](const QString &kind) {
        if (kind == QLatin1String("version"))
            return C::tr("verze", "a command kind in trace-info");
        if (kind == QLatin1String("read"))
            return C::tr("čtení", "a command kind in trace-info");
        if (kind == QLatin1String("write"))
            return C::tr("zápis", "a command kind in trace-info");
        if (kind == QLatin1String("erase"))
            return C::tr("mazání", "a command kind in trace-info");
        // The last caption is also the fallback: any kind not matched above is shown as a sound
        // block, so a new kind needs its own test before this line.
        return C::tr("blok zvuku", "a command kind in trace-info");
    };
    // Only the exact word "fast" gives the quick pacing; any other value, an empty one included,
    // is shown as the classic one.
    const QString pacing = header.pacing == QLatin1String("fast") ? C::tr("rychlé", "pacing in trace-info")
                                                                  : C::tr("klasické", "pacing in trace-info");
    QStringList lines;
    lines << C::tr("záznam komunikace %1: %2, port %3, tempo %4, začátek %5")
                 .arg(nativePath, header.program, portCaption(header.port, header.device), pacing, header.start);
    // Dividing by 1000.0 keeps the fraction: 12345 ms is 12.345 s, shown with one decimal as 12.3
    // or, in a Czech locale, 12,3.
    lines << C::tr("rámců: %1 za %2 s").arg(summary.frames).arg(locale.toString(summary.durationMs / 1000.0, 'f', 1));
    if (summary.delays.isEmpty()) {
        lines << C::tr("zpoždění odpovědí: žádná odpověď nebyla přijata");
    } else {
        lines << C::tr("zpoždění odpovědí v ms (nejmenší / medián / 95 % / největší):");
        for (const TraceSummary::Delays &d : summary.delays) {
            // Each arg call fills the lowest placeholders still open: the kind takes %1, the count
            // %2, and the last call %3 to %6. Those four must keep the order announced in the
            // heading line above: smallest, median, 95 %, largest.
            lines << C::tr("  %1 (%2×): %3 / %4 / %5 / %6")
                         .arg(kindCaption(d.kind))
                         .arg(d.count)
                         .arg(ms(d.minMs), ms(d.medianMs), ms(d.p95Ms), ms(d.maxMs));
        }
    }
    lines << C::tr("pozdní odpovědi: %1, opakované odpovědi: %2, zkažené odpovědi: %3, opakované rámce: %4")
                 .arg(summary.late)
                 .arg(summary.repeated)
                 .arg(summary.spoiled)
                 .arg(summary.retries);
    // Without bursts there is no largest size or median gap worth showing, so the figures are
    // replaced by a single word.
    if (summary.bursts.count == 0) {
        lines << C::tr("shluky bajtů: žádné");
    } else {
        lines << C::tr("shluky bajtů: %1 (nejvíce %2 bajtů najednou, medián mezery před shlukem %3 ms)")
                     .arg(summary.bursts.count)
                     .arg(summary.bursts.largestBytes)
                     .arg(ms(summary.bursts.medianGapMs));
    }
    return lines;
}

QString optionsExclusive(const QString &option, const QString &other)
{
    return C::tr("Volby %1 a %2 nelze použít zároveň").arg(option, other);
}

// Takes the value as typed, not as a number, so that input such as "abc" can be shown back to the
// user.
QString countInvalid(const QString &value)
{
    return C::tr("--count chce kladné celé číslo, ne %1").arg(quoted(value));
}

QString portGivenTwice(const QString &portCaption)
{
    return C::tr("Port %1 je zadán dvakrát").arg(portCaption);
}

// The layout has no words to translate. It puts the port in front, so the text passed in need not
// name it again.
QString benchLine(const QString &portCaption, const QString &text)
{
    return QStringLiteral("%1: %2").arg(portCaption, text);
}

QString jobStarted()
{
    return C::tr("začátek programování");
}

QString moduleStarted(int number)
{
    return C::tr("modul %1: začátek programování").arg(number);
}

QString moduleNumber(int number)
{
    return C::tr("modul %1").arg(number);
}

// PASS and the FAIL of benchFailed stand at the start of the text, where they are easy to find.
// Steps "konfigurace" and "zvuk" with 12.34 seconds give "PASS (konfigurace, zvuk; 12,3 s)" in a
// Czech locale.
QString benchPassed(const QStringList &stepCaptions, double seconds)
{
    return C::tr("PASS (%1; %2 s)").arg(stepCaptions.join(QStringLiteral(", ")), QLocale().toString(seconds, 'f', 1));
}

// The code goes in before the reason, although the parameters come the other way round. The reason
// is free text, and filling it last keeps a percent sign in it from being taken for a placeholder.
QString benchFailed(const QString &reason, int exitCode)
{
    return C::tr("FAIL (kód %1): %2").arg(exitCode).arg(reason);
}

// A fragment rather than a sentence, like the two after it: none of them names the port or ends in
// a full stop.
QString failedStepShort(const QString &stepCaption)
{
    return C::tr("krok %1").arg(quoted(stepCaption));
}

QString stoppedShort()
{
    return C::tr("přerušeno");
}

QString portNotOpened()
{
    return C::tr("port nelze otevřít");
}

QString waitingForModule()
{
    return C::tr("čeká na modul");
}

QString changeModule()
{
    return C::tr("hotovo, vyměňte modul");
}

// Prints the three counts as given and does not check that they add up, so the caller must keep
// passed plus failed equal to done: 5, 4 and 1 give "Modulů: 5, v pořádku 4, s chybou 1".
QString tally(int done, int passed, int failed)
{
    return C::tr("Modulů: %1, v pořádku %2, s chybou %3").arg(done).arg(passed).arg(failed);
}

} // namespace CliTexts
