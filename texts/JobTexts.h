#pragma once

#include <QString>
#include <QStringList>

class QLocale;
struct ConfigDifference;
namespace ConfigFile {
class Values;
}

// What the window says of a whole module's job ("Naprogramovat modul") and
// of the bench of ports ("Série modulů…"), each Czech source wrapped for
// translation under the context "JobTexts".
namespace JobTexts {

// The main window's commands.
QString programModule();                 // "Naprogramovat &modul"
QString programButton();                 // "Naprogramovat modul"
QString soundTestAfterProgram();         // "Po naprogramování test z&vuku"
QString useAsTemplate();                 // "Použít jako ša&blonu"
QString clearTemplate();                 // "Zrušit šab&lonu"
QString bench();                         // "&Série modulů…"
QString operationLog();                  // "Záznam &operací…"
QString operationLogFilter();

// The values as one line: "čas předzvánění 12 s, …, mechanické závory ano".
QString valuesLine(const ConfigFile::Values &values);
// The question before a job: the port, the values, the sound file with the
// seconds it sends, or that only the configuration goes.
QString confirmProgram(const QString &port, const ConfigFile::Values &values, const QString &soundPath,
                       double soundSeconds, bool soundTest, const QLocale &locale);
// Asked, No the default, before the start-up values go to a module, also
// after they were changed by hand.
QString confirmStartupValues(bool edited);

// Where the values shown came from.
QString valuesFromModule(const QString &firmware, const QString &time);  // "z modulu KV 1.10 (14:05)"
QString valuesFromFile(const QString &fileName);                        // "ze souboru prejezd.json"
QString valuesDefault();                                                 // "výchozí hodnoty"
QString valuesEdited(const QString &origin);                             // "ze souboru …, upraveno"
QString valuesStatus(const QString &origin);                             // "hodnoty: …"
QString templateStatus(const QString &origin);                           // "šablona: …"
// The module's values beside the template's, as rich text: each value that
// differs in bold red with the template's after it.
QString moduleValues(const ConfigFile::Values &module, const ConfigFile::Values &job);

// A job's end in the window, large: "V POŘÁDKU  KV 1.10  COM3  14:05".
QString passed();                        // "V POŘÁDKU"
QString failed();                        // "CHYBA"
QString jobPassed(const QString &firmware, const QString &port, const QString &time);
QString jobFailed(const QString &reason, const QString &port, const QString &time);
// Since the start, or since the counters were reset: "hotovo 7 (6 v pořádku, 1 chyba)".
QString tally(int done, int passedCount, int failedCount);
// A job's step by its name (JobSteps::name: "version", "config", …).
QString stepCaption(const QString &step);
// The running job's step and progress: "programuje se: konfigurace 45 %".
QString running(const QString &step, const QString &progress);
// The check found other values: the key, written and found.
QString difference(const ConfigDifference &difference);

// The bench.
QString benchTitle();                    // "Série modulů"
QString columnName();
QString columnDevice();
QString columnFirmware();
QString columnStep();
QString columnProgress();
QString columnResult();
QString columnReason();
QString startAll();
QString stopAll();
QString startRow();
QString stopRow();
QString startWhenAnswers();              // "Spustit, jakmile modul odpoví"
QString resetCounters();
QString namePlaceholder();
QString benchJob(const QString &origin); // "Úloha (jen ke čtení): …"
QString benchSound(const QString &fileName, double seconds, const QString &sha256, const QLocale &locale);
QString benchNoSound();
QString rowIdle();                       // "připraveno"
QString rowWaiting();                    // "čeká na modul"
QString rowRemove();                     // "vyměňte modul"
QString rowStopped();
// Asked, No the default, when the bench or the window closes while rows run.
QString confirmCloseBench(const QStringList &rows);
// The main window's port while the bench has it.
QString portLent(const QString &port);

} // namespace JobTexts
