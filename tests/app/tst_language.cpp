// The program in the system's language: Czech, exactly as always, for those
// who read Czech or Slovak, and English for everyone else. CTest runs this
// program twice, under LANG=cs_CZ.UTF-8 and under LANG=en_US.UTF-8;
// NAVELO_TEST_LANGUAGE tells it which texts to expect.

#include "Language.h"
#include "LanguageEnvironment.h"
#include "MainWindow.h"
#include "ModalWatcher.h"
#include "Program.h"
#include "SettingsDir.h"
#include "TablePorts.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Checks that texts follow the system's language at three levels: the choice made from a list of
// UI languages, the texts that the main window and the command-line program show, and the check
// program run on small translation files. initTestCase() installs the language once for the
// process and sets m_english, by which window() and commandLine() pick the expected text.
// preferredLanguage() and buildCheck() take their input from their tables and expect the same
// results in both runs. Qt Test calls a test once for each row that the _data method of the same
// name adds.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void preferredLanguage_data();
    void preferredLanguage();
    void window();
    void commandLine_data();
    void commandLine();
    void buildCheck_data();
    void buildCheck();

private:
    bool m_english = false;
};

// Qt Test calls this before the other tests and runs none of them if it fails, so a missing or
// misspelt variable ends the run instead of comparing texts with the wrong language.
void TestLanguage::initTestCase()
{
    const QByteArray expected = qgetenv("NAVELO_TEST_LANGUAGE");
    QVERIFY2(expected == "cs" || expected == "en", "run through CTest, which sets NAVELO_TEST_LANGUAGE");
    m_english = expected == "en";
    // As both programs' main() does, with the system's language from LANG.
    QCOMPARE(Language::installForSystem(), m_english);
    setUpApplication();
}

// Runs after each test and each row. The variable belongs to the process, so a value left set by
// one test would still be there for the next.
void TestLanguage::cleanup()
{
    qunsetenv("XDG_CONFIG_HOME");
}

void TestLanguage::preferredLanguage_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<bool>("czech");

    QTest::newRow("Czech") << QStringList{"cs-CZ", "cs"} << true;
    QTest::newRow("Slovak") << QStringList{"sk-SK"} << true;
    QTest::newRow("underscore form") << QStringList{"cs_CZ"} << true;
    QTest::newRow("English") << QStringList{"en-US", "en"} << false;
    QTest::newRow("German") << QStringList{"de-DE", "de"} << false;
    QTest::newRow("C locale") << QStringList{"C"} << false;
    QTest::newRow("none") << QStringList{} << false;
    // German has no texts of its own, so the next language in the list decides. In the row below
    // English stands first and settles it, although Czech follows.
    QTest::newRow("German, then Czech") << QStringList{"de-DE", "cs-CZ"} << true;
    QTest::newRow("English before Czech") << QStringList{"en-GB", "cs-CZ"} << false;
}

void TestLanguage::preferredLanguage()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(bool, czech);
    QCOMPARE(Language::prefersCzech(uiLanguages), czech);
}

void TestLanguage::window()
{
    // COM1, the port opened at start, maps to a device that is not there: the
    // start shows its warning.
    SettingsDir settings;
    // Has to exist before the window: the warning comes up while the window starts, and a modal
    // box waits until something answers it.
    ModalWatcher watcher;
    auto form = std::make_unique<MainWindow>(nullptr, std::make_shared<TablePorts>());
    form->show();

    // One string for each menu: its caption, then its items, joined by bars. A separator has no
    // text, so it shows as two bars in a row, as before Exit. The blanks after a menu's name are
    // compared too.
    const QStringList czechMenus = {
        "Soubor       |Načíst zvuková data|Uložit konfiguraci do souboru|Načíst konfiguraci ze souboru|"
        "Přehrát zvuk||Exit",
        "Přenos       |Nastavení RS232||Načíst data z modulu|Uložit data do modulu||Uložit zvukový záznam|"
        "Test zvuku|Rychlý přenos|Záznam komunikace…|Záznam operací…||Naprogramovat modul|"
        "Po naprogramování test zvuku|Použít jako šablonu|Zrušit šablonu|Série modulů…",
        "Info    |O programu"};
    const QStringList englishMenus = {
        "File       |Load sound data|Save configuration to file|Load configuration from file|Play sound||Exit",
        "Transfer       |RS232 settings||Read data from module|Write data to module||Write sound recording|"
        "Sound test|Fast transfer|Line trace…|Record of operations…||Program the module|"
        "Sound test after programming|Use as template|Clear the template|Series of modules…",
        "Info    |About"};
    // As they read; tst_face checks their access letters.
    QStringList menus;
    // text() returns a copy, so taking out the ampersands leaves the window's own menus as they
    // are.
    for (QAction *top : form->menuBar()->actions()) {
        QStringList captions{top->text().remove(QLatin1Char('&'))};
        for (QAction *item : top->menu()->actions())
            captions << item->text().remove(QLatin1Char('&'));
        menus << captions.join(QLatin1Char('|'));
    }
    QCOMPARE(menus, m_english ? englishMenus : czechMenus);
    QCOMPARE(form->windowTitle(), m_english ? QStringLiteral("Level crossing signalling KV8- config")
                                            : QStringLiteral("Přejezdová signalizace KV8- konfig"));
    QCOMPARE(form->findChild<QLabel *>("Label1")->text(),
             m_english ? QStringLiteral("[s]  pre-warning time") : QStringLiteral("[s]  čas  předzvánění"));

    QCOMPARE(watcher.boxes.size(), 1);
    const QString device = settings.missingDevice(1);
    const QString text =
        m_english ? QStringLiteral("Error opening  COM1  \nThe device %1 does not exist: the adapter is not "
                                   "plugged in, or the wrong port number is chosen.\nPlug in the adapter, or "
                                   "choose another port in the menu Transfer → RS232 settings.")
                  : QStringLiteral("Chyba otevření  COM1  \nZařízení %1 neexistuje: převodník není připojený, "
                                   "nebo je zvolené špatné číslo portu.\nPřipojte převodník, nebo zvolte jiný "
                                   "port v nabídce Přenos → Nastavení RS232.");
    // The title is the same word in both languages; only the text below it is translated.
    QCOMPARE(watcher.boxes[0].title, QStringLiteral("Warning"));
    QCOMPARE(watcher.boxes[0].text, text.arg(device));
}

void TestLanguage::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("czech");
    QTest::addColumn<QString>("english");

    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "Neznámý příkaz \"frobnicate\""
                                     << "Unknown command \"frobnicate\"";
    // "{tmp}" stands for a directory that exists only once commandLine() runs. The port named in
    // it does not exist there, so the open fails on any computer, whatever is plugged in.
    QTest::newRow("missing port") << QStringList{"--port", "{tmp}/ttyUSB9", "version"}
                                  << "Port {tmp}/ttyUSB9 nelze otevřít: zařízení {tmp}/ttyUSB9 neexistuje: "
                                     "převodník není připojený, nebo je zvolený špatný port (volba --port, "
                                     "seznam: navelo-cli ports)"
                                  << "The port {tmp}/ttyUSB9 cannot be opened: the device {tmp}/ttyUSB9 does not "
                                     "exist: the adapter is not plugged in, or the wrong port is chosen (option "
                                     "--port, list: navelo-cli ports)";
}

// Starts the real program as a process of its own, because it takes its language from the
// environment it is started with, not from the language installed in this test.
void TestLanguage::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, czech);
    QFETCH(QString, english);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    for (QString &a : arguments)
        a.replace(QLatin1String("{tmp}"), tmp.path());
    QProcess cli;
    cli.setProcessEnvironment(languageEnvironment(m_english ? QStringLiteral("en_US.UTF-8")
                                                            : QStringLiteral("cs_CZ.UTF-8")));
    cli.start(QStringLiteral(NAVELO_CLI_PATH), arguments);
    QVERIFY(cli.waitForFinished(30000));
    QVERIFY(cli.exitCode() != 0);
    // Only the first line of the error output is compared; what the program prints after it is
    // left open.
    const QString firstLine = QString::fromUtf8(cli.readAllStandardError()).section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(firstLine, (m_english ? english : czech).replace(QLatin1String("{tmp}"), tmp.path()));
}

void TestLanguage::buildCheck_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("translated") << QByteArray("<source>Chyba %1</source><translation>Error %1</translation>") << 0;
    // A text marked as vanished is no longer used by the sources, so its entry does not fail the
    // check.
    QTest::newRow("gone from the sources")
        << QByteArray("<source>Stará</source><translation type=\"vanished\">Old</translation>") << 0;
    // The translation is there, but the mark alone is enough to refuse the file.
    QTest::newRow("unfinished")
        << QByteArray("<source>Nová</source><translation type=\"unfinished\">New</translation>") << 1;
    QTest::newRow("empty") << QByteArray("<source>Nová</source><translation></translation>") << 1;
    // The placeholders of both texts have to agree in both directions: one lost in translation is
    // refused here, one added in the next row.
    QTest::newRow("placeholder lost")
        << QByteArray("<source>Chyba %1</source><translation>Error</translation>") << 1;
    QTest::newRow("placeholder added")
        << QByteArray("<source>Chyba</source><translation>Error %1</translation>") << 1;
}

// Puts the row's message into an otherwise complete file, next to a finished one (Hotovo, Done),
// so that a refusal can only come from the row's message.
void TestLanguage::buildCheck()
{
    QFETCH(QByteArray, message);
    QFETCH(int, exitCode);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QFile ts(tmp.filePath(QStringLiteral("navelo_en.ts")));
    QVERIFY(ts.open(QIODevice::WriteOnly));
    ts.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
             "<TS version=\"2.1\" language=\"en\" sourcelanguage=\"cs\"><context><name>Texts</name>"
             "<message><source>Hotovo</source><translation>Done</translation></message><message>"
             + message + "</message></context></TS>\n");
    // Closing writes out what is still buffered; the check program, a separate process, would
    // otherwise read a cut or empty file.
    ts.close();
    QProcess check;
    check.start(QStringLiteral(NAVELO_TS_CHECK_PATH), {ts.fileName()});
    QVERIFY(check.waitForFinished(30000));
    // Looked at first, because the exit code means nothing after a crash.
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QCOMPARE(check.exitCode(), exitCode);
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
