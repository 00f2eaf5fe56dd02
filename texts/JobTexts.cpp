/*
 * Builds the Czech labels, questions and status lines about programming a module and about a bench
 * of modules, looking each one up through J::tr when it is called. No function keeps state, so a
 * text follows whatever translator is installed at the time of the call. Longer texts are put
 * together from shorter ones: fieldValue words one value, valuesLine and moduleValues join such
 * values over ConfigField::all(), and the texts naming an origin are nested into status lines.
 * Captions of the configuration keys come from Texts.
 */
#include "JobTexts.h"

#include "ConfigDifference.h"
#include "ConfigField.h"
#include "ConfigFile.h"
#include "Texts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

namespace JobTexts {

namespace {

// The Czech source of every text; lupdate collects them under "JobTexts".
struct J {
    // The functions here belong to no QObject, so the macro supplies a static tr(). Translations
    // are looked up under the context name given here; renaming it alone would cut the texts off
    // from them.
    Q_DECLARE_TR_FUNCTIONS(JobTexts)
};

// Only Time shows a number. Every other kind is worded as a switch, where any nonzero value reads
// as yes: 12 gives "12 s" for a Time and "ano" otherwise.
QString fieldValue(const ConfigField &field, int value)
{
    if (field.kind == ConfigField::Time)
        return J::tr("%1 s").arg(value);
    return value != 0 ? J::tr("ano") : J::tr("ne");
}

// Czech counts: 1 chyba, 2 až 4 chyby, 0 and 5 on chyb.
QString failures(int n)
{
    if (n == 1)
        return J::tr("%1 chyba").arg(n);
    if (n >= 2 && n <= 4)
        return J::tr("%1 chyby").arg(n);
    return J::tr("%1 chyb").arg(n);
}

} // namespace

// The letter after & becomes the keyboard shortcut, and a translation may choose another one. The
// mark is part of the source text, so this and programButton are looked up as two separate
// entries.
QString programModule() { return J::tr("Naprogramovat &modul"); }
QString programButton() { return J::tr("Naprogramovat modul"); }
QString soundTestAfterProgram() { return J::tr("Po naprogramování test z&vuku"); }
QString useAsTemplate() { return J::tr("Použít jako ša&blonu"); }
QString clearTemplate() { return J::tr("Zrušit šab&lonu"); }
QString bench() { return J::tr("&Série modulů…"); }
QString operationLog() { return J::tr("Záznam &operací…"); }
// The double semicolon separates two file dialog filters and the parentheses hold their patterns,
// so a translation must keep both.
QString operationLogFilter() { return J::tr("Záznam operací (*.jsonl);;Všechny soubory (*)"); }

QString valuesLine(const ConfigFile::Values &values)
{
    QStringList parts;
    for (const ConfigField &f : ConfigField::all())
        parts << Texts::configKeyCaption(QLatin1String(f.key)) + QLatin1Char(' ') + fieldValue(f, values.value(f.id));
    return parts.join(QStringLiteral(", "));
}

QString confirmProgram(const QString &port, const ConfigFile::Values &values, const QString &soundPath,
                       double soundSeconds, bool soundTest, const QLocale &locale)
{
    QString text = J::tr("Naprogramovat modul na %1?").arg(port) + QLatin1Char('\n')
                   + J::tr("Konfigurace: %1").arg(valuesLine(values)) + QLatin1Char('\n');
    // soundSeconds is read only when there is a sound path; without one its value does not matter.
    if (soundPath.isEmpty())
        text += J::tr("Zvuk není načten: zapíše se jen konfigurace.");
    else
        text += J::tr("Zvuk: %1 (%2 s)").arg(soundPath, locale.toString(soundSeconds, 'f', 2));
    if (soundTest)
        text += QLatin1Char('\n') + J::tr("Potom modul zahraje svůj zvuk.");
    return text;
}

QString confirmStartupValues(bool edited)
{
    if (edited) {
        return J::tr("Zobrazené hodnoty nebyly načteny z modulu ani ze souboru: jsou to výchozí hodnoty programu, "
                     "ručně upravené.\nZapsat je přesto do modulu?");
    }
    return J::tr("Zobrazené hodnoty nebyly načteny z modulu ani ze souboru: jsou to výchozí hodnoty programu.\n"
                 "Zapsat je přesto do modulu?");
}

QString valuesFromModule(const QString &firmware, const QString &time)
{
    // An empty firmware leaves the version out: "z modulu (14:05)".
    return firmware.isEmpty() ? J::tr("z modulu (%1)").arg(time) : J::tr("z modulu %1 (%2)").arg(firmware, time);
}

QString valuesFromFile(const QString &fileName) { return J::tr("ze souboru %1").arg(fileName); }
QString valuesDefault() { return J::tr("výchozí hodnoty"); }
// Wraps an origin made by one of the functions above, and the result can be wrapped again:
// valuesDefault passed through here and valuesStatus gives "hodnoty: výchozí hodnoty, upraveno".
QString valuesEdited(const QString &origin) { return J::tr("%1, upraveno").arg(origin); }
QString valuesStatus(const QString &origin) { return J::tr("hodnoty: %1").arg(origin); }
QString templateStatus(const QString &origin) { return J::tr("šablona: %1").arg(origin); }

QString moduleValues(const ConfigFile::Values &module, const ConfigFile::Values &job)
{
    QStringList parts;
    for (const ConfigField &f : ConfigField::all()) {
        const int value = module.value(f.id);
        // Plain text is escaped before any markup is put around it. Escaping the finished line
        // instead would show the tags as text.
        QString shown = fieldValue(f, value).toHtmlEscaped();
        if (value != job.value(f.id)) {
            shown = QStringLiteral("<b><font color=\"#c00000\">%1</font></b> %2")
                        .arg(shown, J::tr("(šablona %1)").arg(fieldValue(f, job.value(f.id))).toHtmlEscaped());
        }
        parts << Texts::configKeyCaption(QLatin1String(f.key)).toHtmlEscaped() + QLatin1Char(' ') + shown;
    }
    return J::tr("modul: %1").arg(parts.join(QStringLiteral(", ")));
}

QString passed() { return J::tr("V POŘÁDKU"); }
QString failed() { return J::tr("CHYBA"); }

QString jobPassed(const QString &firmware, const QString &port, const QString &time)
{
    const QString where = firmware.isEmpty() ? port : J::tr("%1 na %2").arg(firmware, port);
    return J::tr("%1  %2, %3").arg(passed(), where, time);
}

QString jobFailed(const QString &reason, const QString &port, const QString &time)
{
    // All four strings go into one arg() call, which does not look for markers in what it has just
    // inserted, so a reason containing "%1" comes out unchanged.
    return J::tr("%1  %2, %3: %4").arg(failed(), port, time, reason);
}

QString tally(int done, int passedCount, int failedCount)
{
    return J::tr("hotovo %1 (%2 v pořádku, %3)").arg(done).arg(passedCount).arg(failures(failedCount));
}

QString stepCaption(const QString &step)
{
    if (step == QLatin1String("version"))
        return J::tr("verze");
    if (step == QLatin1String("read"))
        return J::tr("čtení");
    if (step == QLatin1String("config"))
        return J::tr("konfigurace");
    if (step == QLatin1String("verify"))
        return J::tr("kontrola");
    if (step == QLatin1String("sound"))
        return J::tr("zvuk");
    if (step == QLatin1String("sound_test"))
        return J::tr("test zvuku");
    // A step without a caption is shown under its own name instead of leaving a gap in the running
    // line.
    return step;
}

QString running(const QString &step, const QString &progress)
{
    return J::tr("programuje se: %1 %2").arg(stepCaption(step), progress);
}

QString difference(const ConfigDifference &d)
{
    // A Byte difference is named by its address and never looked up by key; its values stay plain
    // decimal numbers.
    if (d.kind == ConfigDifference::Byte)
        return J::tr("bajt %1: zapsáno %2, modul drží %3").arg(d.address).arg(d.written).arg(d.read);
    const ConfigField *field = ConfigField::find(d.key);
    const QString caption = Texts::configKeyCaption(d.key);
    // Without the field its kind is unknown, so the numbers go out with no unit and no yes or no.
    // A known Time written as 12 and read as 10 reads "zapsáno 12 s, modul drží 10 s".
    if (!field)
        return J::tr("%1: zapsáno %2, modul drží %3").arg(caption).arg(d.written).arg(d.read);
    return J::tr("%1: zapsáno %2, modul drží %3").arg(caption, fieldValue(*field, d.written), fieldValue(*field, d.read));
}

QString benchTitle() { return J::tr("Série modulů"); }
QString columnName() { return J::tr("Název"); }
QString columnDevice() { return J::tr("Zařízení"); }
QString columnFirmware() { return J::tr("Firmware"); }
QString columnStep() { return J::tr("Krok"); }
QString columnProgress() { return J::tr("Průběh"); }
QString columnResult() { return J::tr("Výsledek"); }
QString columnReason() { return J::tr("Důvod poslední chyby"); }
// The four bench commands with an & use different letters (S, Z, j, V); a translation has to keep
// them distinct, or the shortcut becomes ambiguous.
QString startAll() { return J::tr("&Spustit vše"); }
QString stopAll() { return J::tr("&Zastavit vše"); }
QString startRow() { return J::tr("Spustit"); }
QString stopRow() { return J::tr("Zastavit"); }
QString startWhenAnswers() { return J::tr("Spustit, &jakmile modul odpoví"); }
QString resetCounters() { return J::tr("&Vynulovat"); }
QString namePlaceholder() { return J::tr("název místa"); }
QString benchJob(const QString &origin) { return J::tr("Úloha (jen ke čtení): %1").arg(origin); }

QString benchSound(const QString &fileName, double seconds, const QString &sha256, const QLocale &locale)
{
    return J::tr("zvuk: %1, %2 s, SHA-256 %3").arg(fileName, locale.toString(seconds, 'f', 2), sha256);
}

QString benchNoSound() { return J::tr("zvuk: žádný (jen konfigurace)"); }
QString rowIdle() { return J::tr("připraveno"); }
QString rowWaiting() { return J::tr("čeká na modul"); }
QString rowRemove() { return J::tr("vyměňte modul"); }
QString rowStopped() { return J::tr("zastaveno"); }

QString confirmCloseBench(const QStringList &rows)
{
    return J::tr("Série modulů ještě programuje: %1.\nPřerušit a zavřít? Tyto moduly zůstanou neúplné.")
        .arg(rows.join(QStringLiteral(", ")));
}

QString portLent(const QString &port) { return J::tr("%1: port má série modulů").arg(port); }

} // namespace JobTexts
