// A whole module in one step from the window ("Naprogramovat modul"),
// against kv8-sim over a pseudo-terminal: the job's values from a template
// that a read does not replace, the sound, the large result line and the
// count, a swapped module, the record's lines; and the start-up values
// that F8 and the job ask for first.

#include "E2eSupport.h"

#include "ConfigFile.h"
#include "JsonLines.h"
#include "MainWindow.h"
#include "Program.h"
#include "SpinEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace e2e;

namespace {

QString label(MainWindow &form, const char *name)
{
    return child<QLabel>(form, name)->text();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The panel's three times.
QList<int> shownTimes(MainWindow &form)
{
    return {child<SpinEdit>(form, "SEpredzvaneni")->currentValue(), child<SpinEdit>(form, "SEpoklesCas")->currentValue(),
            child<SpinEdit>(form, "SEreset1")->currentValue()};
}

// The module holds 12/7/150 s with both options off (their bits set).
const QStringList HeldConfig{QStringLiteral("--config-init"), QStringLiteral("16=0xFF,18=12,19=7,20=150")};

} // namespace

class TestE2eJob : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void templateProgramsEachModule();
    void startupValuesAsked_data();
    void startupValuesAsked();
};

void TestE2eJob::initTestCase()
{
    setUpApplication();
    QLocale::setDefault(QLocale::c());
}

// A file's values made the template; a read of the module shows its values
// beside it and leaves the template; the job and Enter write the template and
// the sound, the result line says PASS with the firmware; another module
// on the port is told by its own firmware, one that does not answer fails
// with its line, and the record has a line for each with what each told.
void TestE2eJob::templateProgramsEachModule()
{
    QTemporaryDir files;
    const QString log = files.filePath(QStringLiteral("record.jsonl"));
    WindowRig rig(HeldConfig + QStringList{QStringLiteral("--version-byte"), QStringLiteral("0x1A")});
    rig.options = "[Options]\nFastTransfer=1\nLogFile=" + log.toUtf8() + "\n";
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    // The keys reach the active window.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(label(form, "LBsource"), QStringLiteral("hodnoty: výchozí hodnoty"));

    ConfigFile::Values job;
    job.setValue(ConfigField::Predzvaneni, 9);
    job.setValue(ConfigField::PoklesZavor, 3);
    job.setValue(ConfigField::Reset, 60);
    job.setValue(ConfigField::Mechanika, 1);
    job.setValue(ConfigField::PolovinaDir, 0);
    const QString jobFile = files.filePath(QStringLiteral("prejezd.json"));
    QVERIFY(ConfigFile::save(jobFile, job).ok());
    const QString soundFile = files.filePath(QStringLiteral("zvon.wav"));
    const QByteArray samples = Noise(3000, 7);
    QVERIFY(writeFile(soundFile, WavFile(samples)));

    rig.watcher.expectAction(Answers::chooseFile(jobFile));
    child<QAction>(form, "Nastkonfiguracizesouboru1")->trigger();
    QCOMPARE(label(form, "LBsource"), QStringLiteral("hodnoty: ze souboru prejezd.json"));
    rig.watcher.expectAction(Answers::chooseFile(soundFile));
    child<QAction>(form, "Nast1")->trigger();
    child<QAction>(form, "Pouzitjakosablonu1")->trigger();
    QCOMPARE(label(form, "LBsource"), QStringLiteral("šablona: ze souboru prejezd.json"));
    QVERIFY(!child<SpinEdit>(form, "SEpredzvaneni")->isEnabled());
    QVERIFY(!child<QAction>(form, "Nastkonfiguracizesouboru1")->isEnabled());

    // F7 shows the module's values beside the template's and keeps the template.
    const int beforeRead = rig.watcher.boxes.size();
    rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Nastdatazmodulu1")->trigger();
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(beforeRead + 1); }, 20000));
    QCOMPARE(rig.watcher.boxes[beforeRead].text, QStringLiteral("Data načteny "));
    QCOMPARE(shownTimes(form), (QList<int>{9, 3, 60}));
    QVERIFY(child<QCheckBox>(form, "CBmechanika")->isChecked());
    QVERIFY(form.jobTemplate() && form.jobTemplate()->values == job);
    const QString module = label(form, "LBmodule");
    QVERIFY2(module.contains(QStringLiteral("12 s</font></b> (šablona 9 s)")), qPrintable(module));
    QVERIFY2(module.contains(QStringLiteral("150 s</font></b> (šablona 60 s)")), qPrintable(module));

    struct Module
    {
        QStringList options;
        bool passes;
        QString firmware;
    };
    // The first module, then a swapped one with other firmware, then one that does not answer.
    const QList<Module> modules = {
        {{}, true, QStringLiteral("KV 1.10")},
        {HeldConfig + QStringList{QStringLiteral("--version-byte"), QStringLiteral("0x1B")}, true,
         QStringLiteral("KV 1.11")},
        {QStringList{QStringLiteral("--drop-every"), QStringLiteral("1")}, false, QString()},
    };
    const QStringList tallies = {QStringLiteral("hotovo 1 (1 v pořádku, 0 chyb)"),
                                 QStringLiteral("hotovo 2 (2 v pořádku, 0 chyb)"),
                                 QStringLiteral("hotovo 3 (2 v pořádku, 1 chyba)")};
    std::unique_ptr<Kv8Sim> swapped;
    Kv8Sim *sim = &rig.sim;
    for (int m = 0; m < modules.size(); ++m) {
        if (m > 0) {
            // Another module on COM1: "Nastavení RS232" with OK opens the port anew.
            swapped = std::make_unique<Kv8Sim>(modules[m].options);
            const QString error = swapped->start();
            QVERIFY2(error.isEmpty(), qPrintable(error));
            sim = swapped.get();
            rig.settings->write(rig.options, {{1, sim->ptyPath()}});
            rig.watcher.expectAction(Answers::clickButton("OKBtn"));
            child<QAction>(form, "KomunikaceRS2321")->trigger();
            QVERIFY(form.port().isOpen());
            // What the window knew of the module before no longer holds.
            QCOMPARE(label(form, "LBverze1"), QStringLiteral("??"));
            QCOMPARE(label(form, "LBfirmware"), QString());
        }
        const int boxesBefore = rig.watcher.boxes.size();
        rig.watcher.expectAction(Answers::PressEnter);
        if (!modules[m].passes)
            rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
        child<QAction>(form, "Naprogramovatmodul1")->trigger();
        QCOMPARE(rig.watcher.boxes.size(), boxesBefore + 1);
        const QString question = rig.watcher.boxes[boxesBefore].text;
        // The seconds that go, as the upload's question gives them.
        QVERIFY2(question.contains(QStringLiteral("čas předzvánění 9 s"))
                     && question.contains(QDir::toNativeSeparators(soundFile) + QStringLiteral(" (0.14 s)")),
                 qPrintable(question));
        QVERIFY(form.isBusy());
        QVERIFY(WaitFor([&] { return !form.isBusy() && !QApplication::activeModalWidget(); }, 120000));
        const QString line = label(form, "LBjob");
        if (modules[m].passes) {
            QVERIFY2(line.startsWith(QStringLiteral("V POŘÁDKU  %1 na COM1").arg(modules[m].firmware)), qPrintable(line));
            QCOMPARE(rig.watcher.boxes.size(), boxesBefore + 1);
            QCOMPARE(label(form, "LBverze1"), modules[m].firmware);
            if (m == 0)
                SaveShot(form, QStringLiteral("main-window-pass"));
        } else {
            QVERIFY2(line.startsWith(QStringLiteral("CHYBA  COM1")), qPrintable(line));
            // The module's version unknown, none of the module before.
            QCOMPARE(label(form, "LBverze1"), QStringLiteral("??"));
        }
        QCOMPARE(label(form, "LBtally"), tallies[m]);
        // The template stays through every job.
        QCOMPARE(shownTimes(form), (QList<int>{9, 3, 60}));
        if (modules[m].passes) {
            QVERIFY(sim->stop());
            const QByteArray memory = sim->configDump();
            QCOMPARE(memory.mid(18, 3).toHex(' '), QByteArray("09 03 3c"));
            // Mechanical barriers on (their bit cleared), the half-automatic control off, the rest as held.
            QCOMPARE(quint8(memory[16]), quint8(0xFD));
            QCOMPARE(sim->soundDump().mid(2, samples.size() - 1).toHex(), samples.mid(1).toHex());
        }
    }

    const QList<QJsonObject> lines = jsonLinesOfFile(log);
    QList<QJsonObject> jobs;
    for (const QJsonObject &line : lines) {
        if (line.value(QStringLiteral("operation")).toString() == QLatin1String("program"))
            jobs << line;
    }
    QCOMPARE(jobs.size(), 3);
    QCOMPARE(jobs[0].value(QStringLiteral("firmware")).toString(), QStringLiteral("KV 1.10"));
    QCOMPARE(jobs[1].value(QStringLiteral("firmware")).toString(), QStringLiteral("KV 1.11"));
    QVERIFY(!jobs[2].contains(QStringLiteral("firmware")));
    QCOMPARE(jobs[0].value(QStringLiteral("outcome")).toString(), QStringLiteral("done"));
    QCOMPARE(jobs[1].value(QStringLiteral("outcome")).toString(), QStringLiteral("done"));
    QVERIFY(jobs[2].value(QStringLiteral("outcome")).toString() != QLatin1String("done"));
    for (const QJsonObject &line : jobs)
        QCOMPARE(line.value(QStringLiteral("port")).toString(), QStringLiteral("COM1"));
    QCOMPARE(rig.watcher.unexpected, 0);
}

void TestE2eJob::startupValuesAsked_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("says");
    const QString asShown = QStringLiteral("jsou to výchozí hodnoty programu.\n");
    const QString edited = QStringLiteral("jsou to výchozí hodnoty programu, ručně upravené.\n");
    QTest::newRow("F8, Uložit data do modulu") << int(Qt::Key_F8) << false << asShown;
    QTest::newRow("F10, Naprogramovat modul") << int(Qt::Key_F10) << false << asShown;
    QTest::newRow("F8 after an option changed by hand") << int(Qt::Key_F8) << true << edited;
    QTest::newRow("F10 after an option changed by hand") << int(Qt::Key_F10) << true << edited;
}

// Right after the start the values shown are the program's own, also once
// changed by hand: asked first (the question says which), Enter is No, and
// nothing reaches the module.
void TestE2eJob::startupValuesAsked()
{
    QFETCH(int, key);
    QFETCH(bool, edited);
    QFETCH(QString, says);
    WindowRig rig(HeldConfig);
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    if (edited) {
        child<QCheckBox>(form, "CBmechanika")->click();
        QCOMPARE(label(form, "LBsource"), QStringLiteral("hodnoty: výchozí hodnoty, upraveno"));
    }
    // The keys reach the active window.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    TickProbe probe(*rig.program);

    rig.watcher.expectAction(Answers::PressEnter);
    QTest::keyClick(&form, Qt::Key(key));
    QCOMPARE(rig.watcher.boxes.size(), 1);
    QCOMPARE(rig.watcher.boxes[0].title, QStringLiteral("Confirm"));
    QVERIFY2(rig.watcher.boxes[0].text.contains(says), qPrintable(rig.watcher.boxes[0].text));
    QVERIFY(!form.isBusy());
    QVERIFY(WaitFor([&] { return probe.ticks >= 6; }, 3000));
    QCOMPARE(rig.sim.received().size(), 0);
    QCOMPARE(rig.watcher.unexpected, 0);
}

QTEST_MAIN(TestE2eJob)
#include "tst_e2e_job.moc"
