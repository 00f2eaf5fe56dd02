// Transfers the user follows and stops, against kv8-sim over a
// pseudo-terminal: "Přerušit" and Escape, closing during an upload, the
// upload's question, the sound an upload sends, the progress caption and the
// status line.

#include "E2eSupport.h"

#include "MainWindow.h"
#include "Program.h"
#include "TimeLeft.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTime>
#include <QtTest>

using namespace e2e;

namespace {

const QString Unchanged = QStringLiteral("V modulu se nic nezměnilo.");
const QString PartOfConfiguration =
    QStringLiteral("Modul může držet část nové konfigurace; načtěte ji z modulu, abyste viděli, co drží.");
const QString IncompleteSound = QStringLiteral("Zvuk v modulu je neúplný; nahrajte ho znovu.");

// The last result as the status line shows it, at a time within the last minute.
bool isResult(const QString &shown, const QString &result)
{
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    const QString before = QTime::currentTime().addSecs(-60).toString(QStringLiteral("HH:mm"));
    return shown == result + QLatin1Char(' ') + now || shown == result + QLatin1Char(' ') + before;
}

QString label(MainWindow &form, const char *name)
{
    return child<QLabel>(form, name)->text();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestE2eStop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stop_data();
    void stop();
    void closeDuringUpload_data();
    void closeDuringUpload();
    void uploadSendsWhatWasLoaded();
    void uploadWithNothingLoaded();
    void progressCaption();
    void statusLine_data();
    void statusLine();
};

void TestE2eStop::initTestCase()
{
    setUpApplication();
    QLocale::setDefault(QLocale::c());
}

void TestE2eStop::stop_data()
{
    QTest::addColumn<QString>("command");   // the action's or the button's name
    QTest::addColumn<bool>("byEscape");     // else "Přerušit"
    QTest::addColumn<int>("framesFirst");   // frames the module receives before the stop
    QTest::addColumn<QString>("holds");

    QTest::newRow("read, Escape") << QStringLiteral("Nastdatazmodulu1") << true << 4 << Unchanged;
    QTest::newRow("write, Přerušit") << QStringLiteral("Uloitdatadomodulu1") << false << 4 << PartOfConfiguration;
    QTest::newRow("upload, Přerušit") << QStringLiteral("Uloitzvukovzznam1") << false << 5 << IncompleteSound;
    // Stopped before its reply is taken.
    QTest::newRow("version, Escape") << QStringLiteral("BTtest1") << true << 0 << Unchanged;
}

void TestE2eStop::stop()
{
    QFETCH(QString, command);
    QFETCH(bool, byEscape);
    QFETCH(int, framesFirst);
    QFETCH(QString, holds);

    WindowRig rig({});
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *cancel = child<QPushButton>(form, "BTcancel1");
    QVERIFY(cancel->isHidden());

    // The upload of silence, and the write of the start-up values, are
    // asked with No as the default: Yes is chosen.
    if (command == QLatin1String("Uloitzvukovzznam1") || command == QLatin1String("Uloitdatadomodulu1"))
        rig.watcher.expectAction(Answers::click(QMessageBox::Yes));
    if (command == QLatin1String("BTtest1"))
        child<QPushButton>(form, "BTtest1")->click();
    else
        child<QAction>(form, qPrintable(command))->trigger();
    QVERIFY(!rig.engine().isIdle());
    QVERIFY(!cancel->isHidden());
    QVERIFY(WaitFor([&] { return rig.sim.received().size() >= framesFirst; }, 10000));

    // Under the box the engine is idle, and the frames still on the way have arrived.
    int sentBeforeStop = -1;
    bool idleUnderBox = false;
    bool itemsBackUnderBox = false;
    rig.watcher.expect([&](QWidget *box) {
        idleUnderBox = rig.engine().isIdle();
        itemsBackUnderBox = child<QPushButton>(form, "BTtest1")->isEnabled()
            && child<QAction>(form, "Nastdatazmodulu1")->isEnabled() && cancel->isHidden();
        QTest::qWait(300);
        sentBeforeStop = rig.sim.received().size();
        Answers::click(QMessageBox::Ok)(box);
        return true;
    });
    const int boxesBefore = rig.watcher.boxes.size();
    if (byEscape)
        QTest::keyClick(&form, Qt::Key_Escape);
    else
        cancel->click();
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(boxesBefore + 1); }, 5000));
    QCOMPARE(rig.watcher.boxes.last().title, QStringLiteral("Warning"));
    QCOMPARE(rig.watcher.boxes.last().text, QStringLiteral("Přenos přerušen\n") + holds);
    QVERIFY(idleUnderBox);
    QVERIFY(itemsBackUnderBox);
    QVERIFY(child<QProgressBar>(form, "PBar1")->isHidden());
    QVERIFY(isResult(label(form, "LBresult"), QStringLiteral("Přenos přerušen")));

    // No frame follows the stop, not even a write's finish frame.
    QTest::qWait(500);
    QCOMPARE(rig.sim.received().size(), sentBeforeStop);
    QCOMPARE(rig.sim.countReceived(Finish), 0);

    // The next operation works at once, and the stop's result goes as it starts.
    child<QPushButton>(form, "BTtest1")->click();
    QCOMPARE(label(form, "LBresult"), QString());
    QVERIFY(WaitFor([&] { return label(form, "LBverze1") == QLatin1String("KV 1.10"); }, 3000));
    QCOMPARE(rig.sim.received().size(), sentBeforeStop + 1);
    QCOMPARE(rig.sim.received().last(), Version);
    QCOMPARE(rig.watcher.unexpected, 0);
}

void TestE2eStop::closeDuringUpload_data()
{
    QTest::addColumn<ModalWatcher::Action>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Enter: No, the default") << Answers::PressEnter << false;
    QTest::newRow("Yes") << Answers::click(QMessageBox::Yes) << true;
}

void TestE2eStop::closeDuringUpload()
{
    QFETCH(ModalWatcher::Action, answer);
    QFETCH(bool, closes);

    WindowRig rig({});
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    rig.watcher.expectAction(Answers::click(QMessageBox::Yes));
    child<QAction>(form, "Uloitzvukovzznam1")->trigger();
    QVERIFY(WaitFor([&] { return rig.sim.received().size() >= 4; }, 10000));

    int sentAtAnswer = -1;
    bool noIsDefault = false;
    rig.watcher.expect([&](QWidget *box) {
        auto *question = qobject_cast<QMessageBox *>(box);
        noIsDefault = question && question->defaultButton() == question->button(QMessageBox::No);
        answer(box);
        sentAtAnswer = rig.sim.received().size();
        return true;
    });
    form.close();
    QCOMPARE(rig.watcher.boxes.size(), 2);
    QCOMPARE(rig.watcher.boxes[1].title, QStringLiteral("Confirm"));
    QCOMPARE(rig.watcher.boxes[1].text,
             QStringLiteral("Přenos s modulem ještě běží. Přerušit ho a ukončit program?\n"
                            "Zvuk v modulu zůstane neúplný, dokud ho znovu nenahrajete."));
    QVERIFY(noIsDefault);
    QCOMPARE(form.isVisible(), !closes);
    QTest::qWait(500);
    if (!closes) {
        // The upload goes on, and the window with it.
        QVERIFY(!rig.engine().isIdle());
        QVERIFY(rig.sim.received().size() > sentAtAnswer);
        rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
        child<QPushButton>(form, "BTcancel1")->click();
        QVERIFY(WaitFor([&] { return rig.boxesAnswered(3); }, 5000));
        QCOMPARE(rig.watcher.boxes[2].text, QStringLiteral("Přenos přerušen\n") + IncompleteSound);
        return;
    }
    // Stopped, closed with no box of the stop, and the settings saved as at any close.
    QVERIFY(rig.engine().isIdle());
    QVERIFY(!rig.program->port().isOpen());
    QVERIFY(rig.sim.received().size() <= sentAtAnswer + 1);
    const int sent = rig.sim.received().size();
    QTest::qWait(300);
    QCOMPARE(rig.sim.received().size(), sent);
    QCOMPARE(rig.watcher.boxes.size(), 2);
    QVERIFY(rig.settings->contents().contains("COMserial=1"));
    QCOMPARE(rig.watcher.unexpected, 0);
}

// A second file loaded at 30 % of the upload is shown, and the module gets
// the first file whole.
void TestE2eStop::uploadSendsWhatWasLoaded()
{
    WindowRig rig({});
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    QTemporaryDir files;
    const QString first = files.filePath(QStringLiteral("first.wav"));
    const QString second = files.filePath(QStringLiteral("second.wav"));
    const QByteArray firstSamples = Noise(28190, 1);
    QVERIFY(writeFile(first, WavFile(firstSamples)));
    QVERIFY(writeFile(second, WavFile(Noise(11000, 2))));

    rig.watcher.expectAction(Answers::chooseFile(first));
    child<QAction>(form, "Nast1")->trigger();
    QCOMPARE(child<QLabel>(form, "LBdelka")->toolTip(), QDir::toNativeSeparators(first));
    QCOMPARE(label(form, "LBsound"), QStringLiteral("zvuk: first.wav"));

    child<QAction>(form, "Rychlyprenos1")->trigger();
    rig.watcher.expectAction(Answers::PressEnter);
    child<QAction>(form, "Uloitzvukovzznam1")->trigger();
    QCOMPARE(rig.watcher.boxes.size(), 1);
    const QString question = rig.watcher.boxes[0].text;
    QVERIFY2(question.startsWith(QStringLiteral("Uložit zvuková data ? \nsoubor: %1\nnahraje se ")
                                     .arg(QDir::toNativeSeparators(first)))
                 && question.endsWith(QStringLiteral(" s zvuku")),
             qPrintable(question));
    QVERIFY(!rig.engine().isIdle());

    const int at30 = 0x1000 + 28192 * 3 / 10;
    QVERIFY(WaitFor([&] { return rig.engine().status().item.address >= at30; }, 60000));
    QVERIFY(!rig.engine().isIdle());
    rig.watcher.expectAction(Answers::chooseFile(second));
    child<QAction>(form, "Nast1")->trigger();
    QVERIFY(!rig.engine().isIdle());
    QCOMPARE(label(form, "LBsound"), QStringLiteral("zvuk: second.wav"));
    QCOMPARE(child<QLabel>(form, "LBdelka")->toolTip(), QDir::toNativeSeparators(second));

    rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(2); }, 120000));
    QCOMPARE(rig.watcher.boxes[1].text, QStringLiteral("Zvuková data uložena "));
    QVERIFY(rig.sim.stop());
    // Module address 0x1000 + i holds the first file's sample i - 1: the
    // import puts the file's second sample at index 2.
    const QByteArray memory = rig.sim.soundDump();
    QCOMPARE(memory.mid(2, 28189).toHex(), firstSamples.mid(1, 28189).toHex());
    QCOMPARE(rig.watcher.unexpected, 0);
}

void TestE2eStop::uploadWithNothingLoaded()
{
    WindowRig rig({});
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    QVERIFY(child<QLabel>(form, "LBdelka")->toolTip().isEmpty());
    rig.watcher.expectAction(Answers::PressEnter);
    child<QAction>(form, "Uloitzvukovzznam1")->trigger();
    QCOMPARE(rig.watcher.boxes.size(), 1);
    QCOMPARE(rig.watcher.boxes[0].title, QStringLiteral("Confirm"));
    QCOMPARE(rig.watcher.boxes[0].text, QStringLiteral("Uložit zvuková data ? \nNení načten žádný zvukový soubor: "
                                                       "zvuk v modulu bude nahrazen tichem."));
    // Enter gives No: nothing goes.
    QVERIFY(rig.engine().isIdle());
    QTest::qWait(300);
    QVERIFY(rig.sim.received().isEmpty());
}

// The caption beside the bar gives the share of the operation's own items,
// and the time left only once the recent pace gives one: nothing in the
// first seconds (a read is over before), then an estimate.
void TestE2eStop::progressCaption()
{
    WindowRig rig({});
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    auto *caption = child<QLabel>(form, "LBprogress");
    const QRegularExpression captionForm(QStringLiteral("^(\\d+) %(?:  zbývá (\\d+):(\\d\\d))?$"));
    QElapsedTimer clock;
    // Every caption shown, with the time since the command at the latest.
    QStringList early;
    QRegularExpressionMatch match;
    const auto look = [&] {
        match = captionForm.match(caption->text());
        if (match.hasMatch() && !match.captured(2).isEmpty() && clock.elapsed() < TimeLeft::QuietStartMs)
            early << QStringLiteral("%1 at %2 ms").arg(caption->text()).arg(clock.elapsed());
        return match.hasMatch();
    };

    clock.start();
    child<QAction>(form, "Nastdatazmodulu1")->trigger();
    QVERIFY(WaitFor([&] { return look() && rig.engine().status().item.address >= 22; }, 10000));
    QVERIFY(caption->isVisible());
    // Beside the bar and its label, the caption and "Přerušit" overlap nothing.
    const QList<QWidget *> parts = {child<QLabel>(form, "LBbar1"), caption, child<QProgressBar>(form, "PBar1"),
                                    child<QPushButton>(form, "BTcancel1"), child<QLabel>(form, "LBverze1"),
                                    child<QPushButton>(form, "BTtest1")};
    for (int i = 0; i < parts.size(); ++i) {
        for (int j = i + 1; j < parts.size(); ++j)
            QVERIFY2(!parts[i]->geometry().intersects(parts[j]->geometry()),
                     qPrintable(parts[i]->objectName() + QLatin1Char(' ') + parts[j]->objectName()));
    }
    // Six of sixteen bytes read: 38 %.
    const int percent = match.captured(1).toInt();
    const int address = rig.engine().status().item.address;
    QCOMPARE(percent, int(std::lround((address - 16) * 100.0 / 16)));
    rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
    // The module holds zeros: the read then reads each repeated value again,
    // carefully too if a busy computer made it doubt a reply.
    QVERIFY(WaitFor([&] { look(); return rig.boxesAnswered(1); }, 30000));
    QVERIFY(caption->isHidden());

    // An upload (of silence, asked with No the default) runs long enough for
    // an estimate: none before its first seconds are over, then one that the
    // share done so far bears out.
    rig.watcher.expectAction(Answers::click(QMessageBox::Yes));
    clock.start();
    child<QAction>(form, "Uloitzvukovzznam1")->trigger();
    // The question answered, the upload runs from here: its own clock, and
    // its share unrounded, so that a slow start on a busy machine is measured
    // as the estimate measures it.
    QVERIFY(!rig.engine().isIdle());
    QElapsedTimer upload;
    upload.start();
    QVERIFY(WaitFor([&] { return look() && !match.captured(2).isEmpty(); }, 20000));
    QVERIFY2(early.isEmpty(), qPrintable(early.join(QStringLiteral(", "))));
    const double elapsed = upload.elapsed() / 1000.0;
    const double share = rig.engine().answeredShare();
    const int secondsLeft = match.captured(2).toInt() * 60 + match.captured(3).toInt();
    // At a steady pace from the start (the first item's wait included).
    const double atThisPace = elapsed * (1 - share) / share;
    QVERIFY2(std::abs(secondsLeft - atThisPace) <= atThisPace / 4 + 2,
             qPrintable(QStringLiteral("%1 after %2 s").arg(caption->text()).arg(elapsed)));
    rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QPushButton>(form, "BTcancel1")->click();
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(3); }, 5000));
    QCOMPARE(rig.watcher.unexpected, 0);
}

void TestE2eStop::statusLine_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("result");     // "%1" for the port, "%2" for its device

    QTest::newRow("version known") << QStringList() << QStringLiteral("BTtest1")
                                   << QStringLiteral("verze modulu: KV 1.10") << QStringLiteral("Verze modulu zjištěna");
    QTest::newRow("no answer") << QStringList{QStringLiteral("--drop"), QStringLiteral("1")}
                               << QStringLiteral("BTtest1") << QString() << QStringLiteral("žádná odpověď na %1 (%2)");
    QTest::newRow("read failed") << QStringList{QStringLiteral("--drop"), QStringLiteral("1,2,3")}
                                 << QStringLiteral("Nastdatazmodulu1") << QString()
                                 << QStringLiteral("Chyba čtení konfigurace");
    // The simulated module holds 0 s in every time: the window shows the
    // nearest bounds and says so.
    QTest::newRow("read, times outside their ranges")
        << QStringList() << QStringLiteral("Nastdatazmodulu1") << QString()
        << QStringLiteral("Konfigurace načtena. Modul drží hodnoty mimo rozsah, okno ukazuje nejbližší meze: "
                          "čas předzvánění 0 s → 3 s, čas poklesu závor 0 s → 1 s, čas resetu signalizace 0 s → 10 s");
    QTest::newRow("read") << QStringList{QStringLiteral("--config-init"), QStringLiteral("18=12,19=7,20=150")}
                          << QStringLiteral("Nastdatazmodulu1") << QString() << QStringLiteral("Konfigurace načtena");
    // The module does not answer it: the status line is the sign that it went.
    QTest::newRow("sound test") << QStringList() << QStringLiteral("Testzvuku1") << QString()
                                << QStringLiteral("Test zvuku: povel odeslán");
}

void TestE2eStop::statusLine()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QString, command);
    QFETCH(QString, firmware);
    QFETCH(QString, result);

    WindowRig rig(simOptions);
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    const QString device = rig.sim.ptyPath();
    QCOMPARE(label(form, "LBport"), QStringLiteral("COM1 – ") + device);
    QCOMPARE(label(form, "LBfirmware"), QString());
    QCOMPARE(label(form, "LBresult"), QString());

    rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
    if (command == QLatin1String("BTtest1"))
        child<QPushButton>(form, "BTtest1")->click();
    else
        child<QAction>(form, qPrintable(command))->trigger();
    // A read of values that repeat reads those again, and a busy computer can
    // make the program read all back carefully: the end can take many times
    // its quiet machine's few seconds.
    QVERIFY(WaitFor([&] { return rig.engine().isIdle() && !label(form, "LBresult").isEmpty(); }, 60000));
    QVERIFY(WaitFor([&] { return !QApplication::activeModalWidget(); }, 5000));
    QCOMPARE(label(form, "LBfirmware"), firmware);
    QVERIFY2(isResult(label(form, "LBresult"), result.contains(QLatin1String("%1"))
                                                    ? result.arg(QStringLiteral("COM1"), device) : result),
             qPrintable(label(form, "LBresult")));
    QCOMPARE(label(form, "LBport"), QStringLiteral("COM1 – ") + device);
}

int main(int argc, char *argv[])
{
    PrepareEnvironment(180000);
    QApplication app(argc, argv);
    TestE2eStop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_stop.moc"
