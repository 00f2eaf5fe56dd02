// The program against kv8-sim over a pseudo-terminal: version query,
// configuration read and write, lost and spoiled replies, and an adapter
// pulled out in the middle of a write.

#include "E2eSupport.h"

#include "MainWindow.h"
#include "Program.h"
#include "SpinEdit.h"
#include "StartImage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace e2e;

namespace {

// The start image with byte 16's six unused bits clear, which a write sets,
// and values beside the configuration that nothing may touch.
const QStringList ModuleConfig{QStringLiteral("--config-init"), StartInit({{15, 0x99}, {16, 0x00}, {32, 0x77}})};

void checkBox(const SeenBox &box, const QString &title, const QString &text, QMessageBox::Icon icon)
{
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

} // namespace

class TestE2e : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void versionQuery_data();
    void versionQuery();
    void configurationRoundTrip();
    void neverDoneWithWrongValues_data();
    void neverDoneWithWrongValues();
    void readRecovers_data();
    void readRecovers();
    void thirdLostReplyFails_data();
    void thirdLostReplyFails();
    void unplugDuringWrite();
    void deviceTypedByPath();
};

void TestE2e::initTestCase()
{
    setUpApplication();
}

void TestE2e::versionQuery_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QString>("caption");
    QTest::newRow("version 0x1A") << QStringList{QStringLiteral("--version-byte"), QStringLiteral("0x1A")}
                                  << QStringLiteral("KV 1.10");
    QTest::newRow("reply lost") << QStringList{QStringLiteral("--drop"), QStringLiteral("1")}
                                << QStringLiteral("??");
}

void TestE2e::versionQuery()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QString, caption);
    WindowRig rig(simOptions);
    START_WINDOW_RIG(rig);
    TickProbe probe(*rig.program);

    child<QPushButton>(*rig.form, "BTtest1")->click();
    QVERIFY(WaitFor([&] { return rig.engine().isIdle() && probe.ticks >= 4; }, 5000));
    QCOMPARE(child<QLabel>(*rig.form, "LBverze1")->text(), caption);
    // Asked once, never repeated, and silent either way.
    QCOMPARE(rig.sim.received(), QList<QByteArray>{Version});
    QCOMPARE(rig.watcher.boxes.size(), 0);
    QCOMPARE(rig.watcher.unexpected, 0);
}

void TestE2e::configurationRoundTrip()
{
    WindowRig rig(ModuleConfig);
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    TickProbe probe(*rig.program);

    bool valuesShownUnderBox = false;
    rig.watcher.expect([&](QWidget *box) {
        valuesShownUnderBox = child<QCheckBox>(form, "CBmechanika")->isChecked() && child<QCheckBox>(form, "CBpolovinaDIR")->isChecked()
            && child<SpinEdit>(form, "SEpredzvaneni")->currentValue() == 12 && child<SpinEdit>(form, "SEpoklesCas")->currentValue() == 7
            && child<SpinEdit>(form, "SEreset1")->currentValue() == 150 && child<QProgressBar>(form, "PBar1")->isHidden();
        Answers::click(QMessageBox::Ok)(box);
        return true;
    });
    child<QAction>(form, "Nastdatazmodulu1")->trigger();
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(1); }, 15000));
    checkBox(rig.watcher.boxes[0], QStringLiteral("Information"), QStringLiteral("Data načteny "),
             QMessageBox::Information);
    QVERIFY(valuesShownUnderBox);
    QList<QByteArray> reads;
    for (int a = 16; a <= 31; ++a)
        reads << Read(a);
    QCOMPARE(WithoutReadBacks(rig.sim.received()), reads);

    // The user changes one time and one option.
    child<SpinEdit>(form, "SEpoklesCas")->setFocus();
    child<SpinEdit>(form, "SEpoklesCas")->selectAll();
    QTest::keyClicks(child<SpinEdit>(form, "SEpoklesCas"), QStringLiteral("9"));
    QCOMPARE(child<SpinEdit>(form, "SEpoklesCas")->currentValue(), 9);
    child<QCheckBox>(form, "CBpolovinaDIR")->click();
    QVERIFY(!child<QCheckBox>(form, "CBpolovinaDIR")->isChecked());

    // The "Data uloženy " box stays open for five ticks; the finish frame
    // must not have left by the time it is closed.
    int ticksAtBox = -1;
    bool finishBeforeOk = true;
    bool idleUnderBox = false;
    rig.watcher.expect([&](QWidget *box) {
        if (ticksAtBox < 0)
            ticksAtBox = probe.ticks;
        if (probe.ticks < ticksAtBox + 5)
            return false;
        finishBeforeOk = rig.sim.countReceived(Finish) > 0;
        idleUnderBox = rig.engine().isIdle() && child<QProgressBar>(form, "PBar1")->isHidden();
        Answers::click(QMessageBox::Ok)(box);
        return true;
    });
    child<QAction>(form, "Uloitdatadomodulu1")->trigger();
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(2); }, 15000));
    checkBox(rig.watcher.boxes[1], QStringLiteral("Information"), QStringLiteral("Data uloženy "),
             QMessageBox::Information);
    QVERIFY(idleUnderBox);
    QVERIFY(!finishBeforeOk);
    QVERIFY(WaitFor([&] { return rig.sim.countReceived(Finish) > 0; }, 2000));
    const int ticksAfterFinish = probe.ticks;
    QVERIFY(WaitFor([&] { return probe.ticks >= ticksAfterFinish + 3; }, 2000));
    QVERIFY(rig.sim.stop());

    // The module holds what the window showed; byte 17 and 21 to 31 went
    // back as they were read, 16 has the six unused bits set.
    QByteArray expected(256, '\0');
    const unsigned char module[] = {0x99, 0xFD, 0x5A, 12,   9,    150,  0x2A, 0x40, 0x24,
                                    0x59, 0xFF, 0x30, 0x01, 0x80, 0x7F, 0xA5, 0x0D, 0x77};
    for (int i = 0; i < int(sizeof module); ++i)
        expected[15 + i] = char(module[i]);
    const QByteArray memory = rig.sim.configDump();
    QCOMPARE(memory.toHex(' '), expected.toHex(' '));
    QCOMPARE(int(quint8(memory[18])), child<SpinEdit>(form, "SEpredzvaneni")->currentValue());
    QCOMPARE(int(quint8(memory[19])), child<SpinEdit>(form, "SEpoklesCas")->currentValue());
    QCOMPARE(int(quint8(memory[20])), child<SpinEdit>(form, "SEreset1")->currentValue());

    QList<QByteArray> frames = reads;
    for (int a = 16; a <= 31; ++a)
        frames << Write(a, quint8(expected[a]));
    frames << Finish;
    QCOMPARE(WithoutReadBacks(rig.sim.received()), frames);
    QCOMPARE(rig.sim.received().last(), Finish);
    QCOMPARE(rig.sim.countReceived(Finish), 1);
    QCOMPARE(rig.watcher.unexpected, 0);
}

void TestE2e::neverDoneWithWrongValues_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<int>("command");    // 0 version, 1 read, 2 write
    QTest::addColumn<QString>("box");    // empty: none expected
    QTest::addColumn<QString>("warning"); // as right as `box`, where not empty
    QTest::addColumn<QString>("caption");

    const QStringList init{QStringLiteral("--config-init"), QStringLiteral("16=0xFD,17=0x11,18=8,19=3,20=45")};
    // Every reply comes after its try has run out: without care, each value
    // lands one address further on. A reply beyond the wait is never looked
    // for: whether a repeat's wait holds the try before's reply depends on
    // when the ticks come, so a warning is as right as the module's values.
    QTest::newRow("read, every reply 300 ms late")
        << init + QStringList{QStringLiteral("--reply-delay-ms"), QStringLiteral("300")} << 1
        << QStringLiteral("Data načteny ") << QStringLiteral("Chyba čtení dat !") << QString();
    // W19's "Y*" comes again 200 ms later, and W1A never reaches the module:
    // far later than this line answers, the copy is taken for W1A's but the
    // write is read back, and W1A written again.
    QTest::newRow("write, an acknowledgement repeated, the next frame lost")
        << init + QStringList{QStringLiteral("--repeat-reply"), QStringLiteral("10"), QStringLiteral("--lose"),
                              QStringLiteral("11")}
        << 2 << QStringLiteral("Data uloženy ") << QString() << QString();
    QTest::newRow("version, a stray zero in front of the reply")
        << QStringList{QStringLiteral("--stray-bytes"), QStringLiteral("00"), QStringLiteral("--stray-at"),
                       QStringLiteral("1")}
        << 0 << QString() << QString() << QStringLiteral("??");
}

// "Data načteny " only when the window shows what the module holds, "Data
// uloženy " only when the module holds what the window shows.
void TestE2e::neverDoneWithWrongValues()
{
    QFETCH(QStringList, simOptions);
    QFETCH(int, command);
    QFETCH(QString, box);
    QFETCH(QString, warning);
    QFETCH(QString, caption);

    WindowRig rig(simOptions);
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    TickProbe probe(*rig.program);

    if (command == 0) {
        child<QPushButton>(form, "BTtest1")->click();
        QVERIFY(WaitFor([&] { return rig.engine().isIdle() && probe.ticks >= 4; }, 5000));
        QCOMPARE(child<QLabel>(form, "LBverze1")->text(), caption);
        QCOMPARE(rig.watcher.boxes.size(), 0);
        return;
    }
    // The write of the start-up values is asked first: Yes.
    const int first = command == 2 ? 1 : 0;
    if (first)
        rig.watcher.expectAction(Answers::click(QMessageBox::Yes));
    rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, command == 1 ? "Nastdatazmodulu1" : "Uloitdatadomodulu1")->trigger();
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(first + 1); }, 90000));
    const bool success = rig.watcher.boxes[first].icon == QMessageBox::Information;
    // A failure's first line; its cause below depends on when the late replies came.
    QCOMPARE(rig.watcher.boxes[first].text.section(QLatin1Char('\n'), 0, 0), success || warning.isEmpty() ? box : warning);
    QVERIFY(WaitFor([&] { return probe.ticks >= 6; }, 2000));
    QVERIFY(rig.sim.stop());
    const QByteArray memory = rig.sim.configDump();
    if (success) {
        for (int a = 16; a <= 31; ++a)
            QCOMPARE(rig.program->configuration()[a], quint8(memory[a]));
    }
    if (command == 1 && success) {
        QVERIFY(child<QCheckBox>(form, "CBmechanika")->isChecked());
        QVERIFY(!child<QCheckBox>(form, "CBpolovinaDIR")->isChecked());
        QCOMPARE(child<SpinEdit>(form, "SEpredzvaneni")->currentValue(), 8);
        QCOMPARE(child<SpinEdit>(form, "SEpoklesCas")->currentValue(), 3);
        QCOMPARE(child<SpinEdit>(form, "SEreset1")->currentValue(), 45);
    } else {
        // No finish frame follows a failure.
        QCOMPARE(rig.sim.countReceived(Finish), success ? 1 : 0);
    }
    QCOMPARE(rig.watcher.unexpected, 0);
}

void TestE2e::readRecovers_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QList<int>>("retried");   // addresses their fault makes go out again
    QTest::addColumn<int>("sends");            // how often each of them goes out at least
    QTest::addColumn<bool>("readBack");        // then all sixteen read once more

    // Frames 1 and 2 read addresses 16 and 17; frame 3 is the first try of 18.
    // (That a repeat alone needs no read-back tst_engine holds.)
    QTest::newRow("reply lost once") << QStringList{QStringLiteral("--drop"), QStringLiteral("3")}
                                     << QList<int>{18} << 2 << false;
    QTest::newRow("two lost for each of two items")
        << QStringList{QStringLiteral("--drop"), QStringLiteral("3,4,6,7")} << QList<int>{18, 19} << 3 << false;
    // Bytes no frame asked for: the sixteen bytes are read back.
    QTest::newRow("stray byte in front")
        << QStringList{QStringLiteral("--stray-bytes"), QStringLiteral("00"), QStringLiteral("--stray-at"),
                       QStringLiteral("3")}
        << QList<int>{18} << 2 << true;
    // Burst and reply leave together, so no tick can take the burst alone:
    // the channel purges both, and the repeat is answered.
    QTest::newRow("flood in front")
        << QStringList{QStringLiteral("--flood-at"), QStringLiteral("3"), QStringLiteral("--flood-size"),
                       QStringLiteral("150"), QStringLiteral("--reply-delay-ms"), QStringLiteral("0")}
        << QList<int>{18} << 2 << false;
    // A line whose replies always come byte by byte, a tick apart.
    QTest::newRow("reply in pieces across ticks")
        << QStringList{QStringLiteral("--split-reply"), QStringLiteral("60")} << QList<int>{} << 0 << false;
}

void TestE2e::readRecovers()
{
    QFETCH(QStringList, faults);
    QFETCH(QList<int>, retried);
    QFETCH(int, sends);
    QFETCH(bool, readBack);

    WindowRig rig(ModuleConfig + faults);
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    TickProbe probe(*rig.program);

    rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Nastdatazmodulu1")->trigger();
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(1); }, 20000));
    QCOMPARE(rig.watcher.boxes.size(), 1);
    checkBox(rig.watcher.boxes[0], QStringLiteral("Information"), QStringLiteral("Data načteny "),
             QMessageBox::Information);

    QVERIFY(child<QCheckBox>(form, "CBmechanika")->isChecked());
    QVERIFY(child<QCheckBox>(form, "CBpolovinaDIR")->isChecked());
    QCOMPARE(child<SpinEdit>(form, "SEpredzvaneni")->currentValue(), 12);
    QCOMPARE(child<SpinEdit>(form, "SEpoklesCas")->currentValue(), 7);
    QCOMPARE(child<SpinEdit>(form, "SEreset1")->currentValue(), 150);
    const quint8 held[] = {0x5A, 0, 0, 0, 0x2A, 0x40, 0x24, 0x59, 0xFF, 0x30, 0x01, 0x80, 0x7F, 0xA5, 0x0D};
    for (int a = 17; a <= 31; ++a) {
        if (a < 18 || a > 20)
            QCOMPARE(rig.program->configuration()[a], held[a - 17]);
    }
    // The sixteen reads in order, each faulted address sent as often as its
    // fault forces at least, and read back before "Data načteny " where bytes
    // came that no frame asked for. A busy computer can make the program see
    // a clean reply late: it then sends that frame again or reads the sixteen
    // back carefully (WithoutReadBacks), so no count here is exact; tst_engine
    // holds the exact frames on its own clock. Address 31 is the last of a
    // pass: twice means a read-back.
    QCOMPARE(WithoutReadBacks(rig.sim.received()), Reads());
    for (int a : retried)
        QVERIFY2(rig.sim.countReceived(Read(a)) >= sends, qPrintable(QString::number(a)));
    if (readBack)
        QVERIFY(rig.sim.countReceived(Read(31)) >= 2);
    // More than 100 waiting bytes are thrown away, never taken into RxBuffer.
    QVERIFY2(probe.largestRxBuffer <= 100, qPrintable(QString::number(probe.largestRxBuffer)));
    QCOMPARE(rig.watcher.unexpected, 0);
}

void TestE2e::thirdLostReplyFails_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QByteArray>("lastFrame");
    // Frame 3 and its two repeats are the three tries of address 18.
    // The module tool's text, then why, then what the module may hold.
    const QString cause = QStringLiteral("\nPříčina: modul neodpověděl na adresu 18 ani na třetí pokus.");
    QTest::newRow("read") << false << QStringLiteral("Chyba čtení dat !") + cause << Read(18);
    QTest::newRow("write") << true
                           << QStringLiteral("Chyba zapisu dat !") + cause
                                  + QStringLiteral("\nModul může držet část nové konfigurace; "
                                                   "načtěte ji z modulu, abyste viděli, co drží.")
                           << Write(18, 6);
}

void TestE2e::thirdLostReplyFails()
{
    QFETCH(bool, write);
    QFETCH(QString, warning);
    QFETCH(QByteArray, lastFrame);

    WindowRig rig(ModuleConfig + QStringList{QStringLiteral("--drop"), QStringLiteral("3,4,5")});
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;
    TickProbe probe(*rig.program);

    bool barUnderBox = false;
    bool idleUnderBox = false;
    // The write of the start-up values is asked first: Yes.
    const int first = write ? 1 : 0;
    if (write)
        rig.watcher.expectAction(Answers::click(QMessageBox::Yes));
    rig.watcher.expect([&](QWidget *box) {
        barUnderBox = !child<QProgressBar>(form, "PBar1")->isHidden();
        idleUnderBox = rig.engine().isIdle();
        Answers::click(QMessageBox::Ok)(box);
        return true;
    });
    (write ? child<QAction>(form, "Uloitdatadomodulu1") : child<QAction>(form, "Nastdatazmodulu1"))->trigger();
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(first + 1); }, 20000));
    checkBox(rig.watcher.boxes[first], QStringLiteral("Warning"), warning, QMessageBox::Warning);
    QVERIFY(barUnderBox);
    QVERIFY(idleUnderBox);
    QVERIFY(child<QProgressBar>(form, "PBar1")->isHidden());

    // Nothing more goes out: no fourth try, no next address, no finish frame.
    const int ticksAfter = probe.ticks;
    QVERIFY(WaitFor([&] { return probe.ticks >= ticksAfter + 5; }, 3000));
    const QList<QByteArray> frames = rig.sim.received();
    QCOMPARE(rig.sim.countReceived(lastFrame), 3);
    QCOMPARE(frames.last(), lastFrame);
    QCOMPARE(rig.sim.countReceived(Finish), 0);

    if (!write) {
        // The bytes read so far are in the image, but the window keeps the
        // values it showed before.
        QCOMPARE(rig.program->configuration()[16], quint8(0x00));
        QCOMPARE(rig.program->configuration()[17], quint8(0x5A));
        QVERIFY(!child<QCheckBox>(form, "CBmechanika")->isChecked());
        QVERIFY(!child<QCheckBox>(form, "CBpolovinaDIR")->isChecked());
        QCOMPARE(child<SpinEdit>(form, "SEpredzvaneni")->currentValue(), 6);
        QCOMPARE(child<SpinEdit>(form, "SEpoklesCas")->currentValue(), 2);
        QCOMPARE(child<SpinEdit>(form, "SEreset1")->currentValue(), 40);
    }
    QCOMPARE(rig.watcher.unexpected, 0);
}

void TestE2e::unplugDuringWrite()
{
    Kv8Sim replacement({QStringLiteral("--config-init"), QStringLiteral("17=0x33,21=0x44")});
    WindowRig rig({QStringLiteral("--hangup-after"), QStringLiteral("5")});
    START_WINDOW_RIG(rig);
    MainWindow &form = *rig.form;

    // Addresses 16 to 20 are acknowledged, then the line is gone. The
    // start-up values are asked for first: Yes.
    rig.watcher.expectAction(Answers::click(QMessageBox::Yes));
    rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Uloitdatadomodulu1")->trigger();
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(2); }, 20000));
    // The module's own text first, then why: the adapter went; then what the module may now hold.
    checkBox(rig.watcher.boxes[1], QStringLiteral("Warning"),
             QStringLiteral("Chyba zapisu dat !\nPřevodník sériové linky byl odpojen (COM1, %1). Port se otevře znovu, "
                            "až ho připojíte; objeví-li se pod jiným jménem, zvolte ho v nabídce Přenos → Nastavení "
                            "RS232.\nModul může držet část nové konfigurace; "
                            "načtěte ji z modulu, abyste viděli, co drží.")
                 .arg(rig.sim.ptyPath()),
             QMessageBox::Warning);
    QVERIFY(rig.engine().isIdle());
    QVERIFY(child<QProgressBar>(form, "PBar1")->isHidden());
    QVERIFY(rig.sim.stop());
    // Frames that reach the module while its line is going down are ignored.
    QCOMPARE(rig.sim.received().mid(0, 5),
             (QList<QByteArray>{Write(16, 0xFF), Write(17, 0), Write(18, 6), Write(19, 2), Write(20, 40)}));
    int replies = 0;
    for (const LogEntry &e : rig.sim.log())
        replies += e.direction == QLatin1String("TX") ? 1 : 0;
    QCOMPARE(replies, 5);
    QCOMPARE(rig.sim.configDump().mid(16, 5).toHex(' '), QByteArray("ff 00 06 02 28"));

    // A new adapter: COM1 now leads to another module. "Nastavení RS232"
    // with OK reopens the port, and a write then completes there.
    const QString error = replacement.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    rig.settings->write(QByteArray(), {{1, replacement.ptyPath()}});
    int shownPort = 0;
    rig.watcher.expect([&](QWidget *dialog) {
        if (auto *number = dialog->findChild<SpinEdit *>(QStringLiteral("SEdit1")))
            shownPort = number->currentValue();
        Answers::clickButton("OKBtn")(dialog);
        return true;
    });
    child<QAction>(form, "KomunikaceRS2321")->trigger();
    QCOMPARE(shownPort, 1);
    QCOMPARE(rig.watcher.boxes.size(), 2);
    QVERIFY(rig.program->port().isOpen());

    rig.watcher.expectAction(Answers::click(QMessageBox::Yes));
    rig.watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Uloitdatadomodulu1")->trigger();
    QVERIFY(WaitFor([&] { return rig.boxesAnswered(4); }, 20000));
    checkBox(rig.watcher.boxes[3], QStringLiteral("Information"), QStringLiteral("Data uloženy "),
             QMessageBox::Information);
    QVERIFY(WaitFor([&] { return replacement.countReceived(Finish) == 1; }, 2000));
    QVERIFY(replacement.stop());
    // Never read, so the held bytes go out as the image holds them: 0.
    QByteArray expected(256, '\0');
    expected[16] = char(0xFF);
    expected[18] = 6;
    expected[19] = 2;
    expected[20] = 40;
    QCOMPARE(replacement.configDump().toHex(' '), expected.toHex(' '));
    QCOMPARE(rig.watcher.unexpected, 0);
}

void TestE2e::deviceTypedByPath()
{
    Kv8Sim sim;
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // COM2 leads nowhere: the simulator is reached only by its path.
    SettingsDir settings(QByteArray("[Options]\nCOMserial=2\n"));
    ModalWatcher watcher;
    watcher.expectAction(Answers::click(QMessageBox::Ok));
    std::unique_ptr<MainWindow> program = StartProgram();
    QCOMPARE(watcher.boxes.size(), 1);
    QVERIFY(watcher.boxes[0].text.startsWith(QStringLiteral("Chyba otevření  COM2  \n")));
    QVERIFY(!program->port().isOpen());

    watcher.expectAction([&](QWidget *dialog) {
        auto *path = child<QLineEdit>(*dialog, "EDpath");
        path->setFocus();
        QTest::keyClicks(path, sim.ptyPath());
        QMetaObject::invokeMethod(child<QPushButton>(*dialog, "OKBtn"), &QPushButton::click, Qt::QueuedConnection);
    });
    child<QAction>(*program, "KomunikaceRS2321")->trigger();
    QCOMPARE(watcher.boxes.size(), 1);
    QVERIFY(program->port().isOpen());
    QCOMPARE(program->chosenDevice(), sim.ptyPath());

    // A new start of the window opens the same device, with no warning.
    program->close();
    program.reset();
    program = StartProgram();
    QCOMPARE(watcher.boxes.size(), 1);
    QVERIFY(program->port().isOpen());
    QCOMPARE(program->chosenDevice(), sim.ptyPath());
    QCOMPARE(program->port().portNumber(), 2);
    QVERIFY(settings.contents().startsWith("[Options]\nCOMserial=2\nCOMdevice=" + sim.ptyPath().toLocal8Bit() + "\n["));

    child<QPushButton>(*program, "BTtest1")->click();
    QVERIFY(WaitFor([&] { return child<QLabel>(*program, "LBverze1")->text() == QLatin1String("KV 1.10"); }, 5000));
    QCOMPARE(sim.received(), QList<QByteArray>{Version});
    QCOMPARE(watcher.unexpected, 0);
    program.reset();
}

int main(int argc, char *argv[])
{
    PrepareEnvironment(120000);
    QApplication app(argc, argv);
    TestE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e.moc"
