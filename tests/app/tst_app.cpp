/*
 * Drives the program's main window from outside and checks what a user would meet: controls, menu,
 * message boxes, the port and settings files, sound loading and the state of the transfer engine.
 * A test usually prepares a SettingsDir, adds a Pty where a port has to open, and then builds the
 * window through start(). Modal boxes block the call that opens them, so a ModalWatcher holding
 * the answers in order must exist before that call; afterwards the test compares the boxes it
 * recorded. Engine tests also stop and restart Timer1, or play the module at the other end of the
 * pty, to decide how far a transfer gets.
 */
#include "HandlerGuard.h"
#include "MainWindow.h"
#include "MessageBoxes.h"
#include "ModalWatcher.h"
#include "NaveloVersion.h"
#include "PlatformError.h"
#include "PortDialog.h"
#include "Program.h"
#include "PseudoTerminal.h"
#include "SettingsDir.h"
#include "SpinEdit.h"
#include "TablePorts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include "Child.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

using Action = ModalWatcher::Action;
using namespace Answers;

// The tests reach menu commands by object name, so a changed caption breaks menu(), which compares
// captions, and not each test that triggers a command.
QAction *action(MainWindow &window, const char *name) { return child<QAction>(window, name); }
PortDialog &portDialog(MainWindow &window) { return *child<PortDialog>(window, "OKcommDlg"); }

// A 1 kHz tone as a 16-bit PCM WAV file, as phones and editors save one.
QByteArray toneWav(int rate, int channels, double seconds, double amplitude = 12000)
{
    // The product is cut to a whole number of frames, one frame being one sample for each channel:
    // 44100 Hz for 0.5 s gives 22050. An amplitude of 0 gives a file of the same length with
    // nothing but zero samples.
    const int frames = int(rate * seconds);
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        // The cast drops the fraction. At 44100 Hz and the default amplitude, frame 11 lies next
        // to the top of the wave: about 11999.9, stored as 11999.
        const auto v = static_cast<qint16>(amplitude * std::sin(2 * M_PI * 1000.0 * i / rate));
        // Each channel gets the same value, so a stereo file mixed down to mono keeps the tone and
        // its level.
        for (int c = 0; c < channels; ++c) {
            data.append(char(v & 0xFF));
            data.append(char((v >> 8) & 0xFF));
        }
    }
    // Writes the low n bytes of v, lowest byte first, as RIFF files want their numbers: le(16, 2)
    // gives the bytes 10 00 in hexadecimal. Bytes of v above the n-th are dropped.
    auto le = [](quint32 v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of the format chunk and
    // 8 of the data chunk's head make 36, plus the samples. The byte rate is rate * channels * 2
    // because a 16-bit sample takes 2 bytes: 44100 Hz stereo gives 176400, with 4 bytes to a
    // frame.
    return "RIFF" + le(quint32(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(quint32(channels), 2)
        + le(quint32(rate), 4) + le(quint32(rate * channels * 2), 4) + le(quint32(channels * 2), 2) + le(16, 2)
        + "data" + le(quint32(data.size()), 4) + data;
}

// Gives 40 header bytes followed by `samples` bytes of 0x40. The size and format fields are plain
// dots, so a reader that trusted them would find no usable number; the "data" marker at offset 32
// is what an import can go by.
QByteArray wavFile(int samples)
{
    QByteArray header("RIFF....WAVEfmt ................data....", 40);
    QByteArray body(samples, char(0x40));
    header.append(body.left(4));
    return header + body.mid(4);
}

// What the port warning adds below its first line when the device is missing.
QString notPresentCause(const QString &device)
{
    // Starts with a line break because startupWarning() joins it straight to the first line, and
    // adds the line naming other ports straight after it.
    return QStringLiteral("\nZařízení %1 neexistuje: převodník není připojený, nebo je zvolené špatné číslo "
                          "portu.\nPřipojte převodník, nebo zvolte jiný port v nabídce Přenos → Nastavení RS232.")
        .arg(device);
}

} // namespace

// Qt Test runs the private slots as tests, in the order of their declaration. A slot whose name
// ends in _data fills a table first, and the test of the same name then runs once for each row,
// fetching the columns by name with QFETCH. A new column therefore needs the same name and type in
// both places.
class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void controls_data();
    void controls();
    void menu();
    void windowSettings();
    void startupWarning_data();
    void startupWarning();
    void closeSteps_data();
    void closeSteps();
    void closeWithUnwritableSettings();
    void fastTransferSetting_data();
    void fastTransferSetting();
    void messageBoxes_data();
    void messageBoxes();
    void generalErrorBox_data();
    void generalErrorBox();
    void aboutBox();
    void loadData_data();
    void loadData();
    void writeCopiesControlsEvenWhenBusy();
    void soundUploadNeedsYes_data();
    void soundUploadNeedsYes();
    void uploadQuestion_data();
    void uploadQuestion();
    void ticksRunUnderEngineBoxes();

private:
    // Starts the program as main() does, answering boxes with `actions`.
    // `ports`: the serial ports present; none unless given.
    std::unique_ptr<MainWindow> start(QList<Action> actions = {}, QList<SeenBox> *seen = nullptr,
                                      QList<PortEntry> ports = {})
    {
        // The watcher must be there before the window is built, since the port warning opens
        // inside the constructor and would otherwise wait for an answer. It ends with this
        // function, so an answer not used up here can't reach a box opened later by the test.
        ModalWatcher answerer(actions);
        auto window = std::make_unique<MainWindow>(nullptr, std::make_shared<TablePorts>(ports));
        // Taken before show(), so the caller sees just the boxes that the construction raised.
        if (seen)
            *seen = answerer.boxes;
        window->show();
        return window;
    }
};

void TestApp::initTestCase()
{
    // QTEST_MAIN creates a bare QApplication, so the program's own setup is called here, once
    // before the first test. windowSettings() calls it again to undo a change of the application
    // name.
    setUpApplication();
}

void TestApp::cleanup()
{
    // Runs after each test and each data row, also when a check failed and left the test early.
    // Without it, the unusable directory set by closeWithUnwritableSettings() would stay in the
    // environment for the tests that follow.
    qunsetenv("XDG_CONFIG_HOME");
}

void TestApp::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("sizesToText");
    QTest::addColumn<QString>("toolTip");

    // The geometry is the designed one, relative to the central widget. With sizesToText the
    // designed size is only a lower bound; without it the size must match exactly. The tooltip is
    // compared for each row, so leaving it out demands an empty one.
    const auto row = [](const char *name, const char *kind, QRect g, const QString &text, bool visible,
                        bool sizesToText, const QString &toolTip = QString()) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << g << text
                            << visible << sizesToText << toolTip;
    };
    row("LBbar1", "QLabel", {304, 104, 51, 13}, QStringLiteral("přenos dat"), false, true);
    row("LBverze1", "QLabel", {112, 116, 18, 20}, QStringLiteral("??"), true, true);
    row("Label1", "QLabel", {64, 16, 100, 13}, QStringLiteral("[s]  čas  předzvánění"), true, true);
    row("Label2", "QLabel", {64, 48, 106, 13}, QStringLiteral("[s]  čas  poklesu závor"), true, true);
    row("LBdelka", "QLabel", {248, 64, 3, 13}, QStringLiteral("-"), true, true);
    row("Label6", "QLabel", {64, 80, 121, 13}, QStringLiteral("[s]  čas resetu signalizace"), true, true);
    // A button shows no key of its own: its tooltip does.
    row("BTtest1", "QPushButton", {16, 112, 89, 25}, QStringLiteral("Test comm."), true, false,
        QStringLiteral("Zjistí verzi modulu (F6)"));
    // The empty text is not compared: a progress bar is neither label, button nor spin box, the
    // kinds whose text controls() reads.
    row("PBar1", "QProgressBar", {272, 120, 145, 17}, QString(), false, false);
    row("CBmechanika", "QCheckBox", {248, 16, 169, 17}, QStringLiteral("mechanické závory, var. zvuk"), true, true);
    // The spin edits show the configuration defaults, not their design
    // values, and are as wide as their widest value needs; their ranges are
    // in their tooltips.
    row("SEpredzvaneni", "SpinEdit", {16, 8, 41, 22}, QStringLiteral("6"), true, true, QStringLiteral("rozsah 3 až 40 s"));
    row("SEpoklesCas", "SpinEdit", {16, 40, 41, 22}, QStringLiteral("2"), true, true, QStringLiteral("rozsah 1 až 20 s"));
    row("SEreset1", "SpinEdit", {16, 72, 41, 22}, QStringLiteral("40"), true, true, QStringLiteral("rozsah 10 až 200 s"));
    row("CBpolovinaDIR", "QCheckBox", {248, 48, 169, 17}, QStringLiteral("poloaut. řízení, (zhlaví)"), true, true);
}

void TestApp::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, visible);
    QFETCH(bool, sizesToText);
    QFETCH(QString, toolTip);

    Pty pty;
    QVERIFY(pty.isValid());
    // Port 1, the number used when the settings name none, leads to the pty here, so the port
    // opens and no warning interrupts the start.
    SettingsDir settings({}, {{1, pty.slavePath()}});
    auto window = start();
    QWidget *client = window->centralWidget();
    auto *w = client->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    // Compares by class name through the meta-object, so a subclass of the named kind passes too.
    QVERIFY(w->inherits(kind.toLatin1()));
    QVERIFY(client->isAncestorOf(w));
    QCOMPARE(w->isVisibleTo(client), visible);
    // The labels beside the time fields move right by as much as the widest field grew.
    int grown = 0;
    // 41 is the designed width of all three fields. If they came out 41, 41 and 49 pixels wide,
    // grown would be 8, and a label designed at x = 64 would be expected at x = 72.
    for (const char *field : {"SEpredzvaneni", "SEpoklesCas", "SEreset1"})
        grown = std::max(grown, child<SpinEdit>(*window, field)->width() - 41);
    // x = 64 picks out Label1, Label2 and Label6, the only rows with that left edge. A new control
    // placed at 64 would be taken for one of them and expected to move.
    const bool besideFields = geometry.left() == 64;
    QCOMPARE(w->mapTo(client, QPoint(0, 0)), geometry.topLeft() + QPoint(besideFields ? grown : 0, 0));
    if (sizesToText) {
        // Never smaller than designed, and large enough for the text in
        // whatever font stands in for "MS Sans Serif".
        QVERIFY(w->width() >= geometry.width() && w->height() >= geometry.height());
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(QString::number(w->sizeHint().width())));
        // A time field keeps its designed height; only its width follows the values.
        if (qobject_cast<SpinEdit *>(w))
            QCOMPARE(w->height(), geometry.height());
        else
            QVERIFY(w->height() >= w->sizeHint().height());
    } else {
        QCOMPARE(w->size(), geometry.size());
    }
    QCOMPARE(w->toolTip(), toolTip);

    // Tries the kinds in turn. Push buttons and check boxes both go through QAbstractButton; a
    // SpinEdit is compared by its displayed text, not by its number.
    if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(l->text(), text);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(b->text(), text);
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        QCOMPARE(s->text(), text);
    if (auto *c = qobject_cast<QCheckBox *>(w))
        QVERIFY(!c->isChecked());
}

void TestApp::menu()
{
    SettingsDir settings;
    auto window = start();
    MainWindow &form = *window;
    QCOMPARE(form.menuBar(), child<QMenuBar>(form, "MainMenu1"));

    // Object name, then caption; an empty caption marks a separator.
    const QList<QPair<QString, QStringList>> expected = {
        {QStringLiteral("File1|Soubor       "),
         {QStringLiteral("Nast1|Načíst zvuková data"),
          QStringLiteral("Uloitkonfiguracidosouboru1|Uložit konfiguraci do souboru"),
          QStringLiteral("Nastkonfiguracizesouboru1|Načíst konfiguraci ze souboru"),
          QStringLiteral("Prehratzvuk1|Přehrát zvuk"), QStringLiteral("N2|"), QStringLiteral("Exit1|Exit")}},
        {QStringLiteral("Transfer1|Přenos       "),
         {QStringLiteral("KomunikaceRS2321|Nastavení RS232"), QStringLiteral("N3|"),
          QStringLiteral("Nastdatazmodulu1|Načíst data z modulu"),
          QStringLiteral("Uloitdatadomodulu1|Uložit data do modulu"), QStringLiteral("N4|"),
          QStringLiteral("Uloitzvukovzznam1|Uložit zvukový záznam"), QStringLiteral("Testzvuku1|Test zvuku"),
          QStringLiteral("Rychlyprenos1|Rychlý přenos"), QStringLiteral("Zaznamkomunikace1|Záznam komunikace…"),
          QStringLiteral("Zaznamoperaci1|Záznam operací…"), QStringLiteral("N5|"),
          QStringLiteral("Naprogramovatmodul1|Naprogramovat modul"),
          QStringLiteral("Testzvukupoprogramovani1|Po naprogramování test zvuku"),
          QStringLiteral("Pouzitjakosablonu1|Použít jako šablonu"), QStringLiteral("Zrusitsablonu1|Zrušit šablonu"),
          QStringLiteral("Seriemodulu1|Série modulů…")}},
        {QStringLiteral("Info1|Info    "), {QStringLiteral("Oprogramu1|O programu")}},
    };
    const QList<QAction *> top = child<QMenuBar>(form, "MainMenu1")->actions();
    // A failed QCOMPARE returns from the test, so this check and the one on the entries keep the
    // loops from indexing past the end of the expected lists.
    QCOMPARE(top.size(), expected.size());
    for (int m = 0; m < top.size(); ++m) {
        const QStringList head = expected[m].first.split(QLatin1Char('|'));
        QMenu *menu = top[m]->menu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), head[0]);
        // The captions as they read; the access letters are underlined in them.
        QCOMPARE(menu->title().remove(QLatin1Char('&')), head[1]);
        QCOMPARE(top[m]->text().remove(QLatin1Char('&')), head[1]);
        const QList<QAction *> items = menu->actions();
        QCOMPARE(items.size(), expected[m].second.size());
        for (int i = 0; i < items.size(); ++i) {
            // "N2|" splits into "N2" and an empty string, and the empty caption is what demands a
            // separator; "Exit1|Exit" demands a normal entry reading "Exit".
            const QStringList want = expected[m].second[i].split(QLatin1Char('|'));
            QCOMPARE(items[i]->objectName(), want[0]);
            QCOMPARE(items[i]->isSeparator(), want[1].isEmpty());
            if (!want[1].isEmpty())
                QCOMPARE(items[i]->text().remove(QLatin1Char('&')), want[1]);
            // No template to clear at the start.
            QCOMPARE(items[i]->isEnabled(), want[0] != QLatin1String("Zrusitsablonu1"));
        }
    }
}

void TestApp::windowSettings()
{
    SettingsDir settings;
    auto window = start();
    MainWindow &form = *window;
    QCOMPARE(form.objectName(), QStringLiteral("MainForm1"));
    QVERIFY(!portDialog(form).isVisible());

    QCOMPARE(form.windowTitle(), QStringLiteral("Přejezdová signalizace KV8- konfig"));
    // The window's icon is the installed icons' drawing.
    QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
    // The offscreen platform draws no frame: the window's size is its outer
    // size, grown by the status line below the controls.
    QCOMPARE(form.frameGeometry(), QRect(289, 212, 475, 207 + form.statusBar()->height()));
    QCOMPARE(form.statusBar()->objectName(), QStringLiteral("StatusBar1"));
    // The controls' area has to begin right below the menu bar, with no gap or toolbar between;
    // the positions compared in controls() are relative to that area.
    QCOMPARE(form.centralWidget()->mapTo(&form, QPoint(0, 0)).y(), child<QMenuBar>(form, "MainMenu1")->height());

    // The application title must not reach window titles: a display name of
    // its own would have Qt append " — Navelo CFG" to them on X11 and Windows.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Navelo CFG"));
    // Qt lets the display name follow the application name only while no display name has been
    // set. Changing the application name and reading the display name back shows which of the two
    // is the case.
    QGuiApplication::setApplicationName(QStringLiteral("probe"));
    const QString followed = QGuiApplication::applicationDisplayName();
    // The real name is restored before the comparison, because a failing QCOMPARE returns at once
    // and would leave "probe" behind for the tests after this one.
    setUpApplication();
    QCOMPARE(followed, QStringLiteral("probe"));

    QCOMPARE(child<QLabel>(form, "Label1")->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(child<QLabel>(form, "Label1")->font().pointSize(), 8);
    QCOMPARE(child<QLabel>(form, "LBverze1")->font().pointSize(), 12);
    // A label's buddy receives the focus when the label's access key is pressed, so each of these
    // labels has to point to the field it stands beside.
    QCOMPARE(child<QLabel>(form, "Label1")->buddy(), child<SpinEdit>(form, "SEpredzvaneni"));
    QCOMPARE(child<QLabel>(form, "Label2")->buddy(), child<SpinEdit>(form, "SEpoklesCas"));
    QCOMPARE(child<QLabel>(form, "Label6")->buddy(), child<SpinEdit>(form, "SEreset1"));

    QCOMPARE(child<QProgressBar>(form, "PBar1")->minimum(), 0);
    QCOMPARE(child<QProgressBar>(form, "PBar1")->maximum(), 100);
    QCOMPARE(child<QProgressBar>(form, "PBar1")->value(), 45);
    QVERIFY(!child<QProgressBar>(form, "PBar1")->isTextVisible());

    // Top to bottom, left to right; the focus starts on "Test comm.".
    QList<QWidget *> chain;
    // The focus chain is a ring, so the walk starts at BTtest1 and ends when it comes round to it
    // again. The filter keeps widgets that Tab can reach and that would show with the window. Line
    // edits are left out because a spin box has one inside, which would otherwise be listed beside
    // its field.
    QWidget *w = child<QPushButton>(form, "BTtest1");
    do {
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(&form) && !w->inherits("QLineEdit"))
            chain.append(w);
        w = w->nextInFocusChain();
    } while (w != child<QPushButton>(form, "BTtest1"));
    const QList<QWidget *> order = {child<QPushButton>(form, "BTtest1"), child<QPushButton>(form, "BTprogram1"),
                                    child<SpinEdit>(form, "SEpredzvaneni"), child<QCheckBox>(form, "CBmechanika"),
                                    child<SpinEdit>(form, "SEpoklesCas"), child<QCheckBox>(form, "CBpolovinaDIR"),
                                    child<SpinEdit>(form, "SEreset1")};
    QCOMPARE(chain, order);

    // This timer moves the transfers along, which is why other tests stop it to hold an operation
    // still. Qt's default coarse timers may fire up to 5 percent early or late; the precise type
    // keeps the 70 ms.
    QCOMPARE(child<QTimer>(form, "Timer1")->interval(), 70);
    QCOMPARE(child<QTimer>(form, "Timer1")->timerType(), Qt::PreciseTimer);
    QVERIFY(child<QTimer>(form, "Timer1")->isActive());

    QFileDialog *open = child<QFileDialog>(form, "OpenDialog1");
    // An open dialog that takes a typed name, existing or not: a missing
    // file then gets the program's own warning.
    QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(open->fileMode(), QFileDialog::AnyFile);
    const QStringList captions = {QStringLiteral("WAV files  22050Hz, 8bit,Mono (*.wav)"),
                                  QStringLiteral("All files  (*.*)")};
    // "fileTypeCombo" is the object name inside Qt's own file dialog. A native system dialog has
    // no such child widget, so this lookup also requires that the Qt one is used.
    auto *types = open->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    // The two filters the tool always had, then every sound file the import reads.
    QCOMPARE(types->count(), 3);
    QCOMPARE(types->itemText(0), captions[0]);
    QCOMPARE(types->itemText(1), captions[1]);
    QVERIFY(types->itemText(2).startsWith(QStringLiteral("Zvukové soubory (*.wav *.flac *.ogg")));
    // The first time every format the import reads is offered.
    QCOMPARE(types->currentIndex(), 2);
    QCOMPARE(open->nameFilters().size(), 3);
    QVERIFY(open->nameFilters().at(0).endsWith(QStringLiteral("(*.wav)")));
    QVERIFY(open->nameFilters().at(1).endsWith(QStringLiteral("(*.*)")));
    QVERIFY(open->nameFilters().at(2).contains(QStringLiteral("*.mp3")));
    QCOMPARE(open->defaultSuffix(), QStringLiteral("wav"));
    QCOMPARE(open->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
}

void TestApp::startupWarning_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<QStringList>("adapters");   // the serial ports present; "{device}": the one that failed
    QTest::addColumn<QString>("named");          // the line that names them

    const QStringList none;
    const QStringList two{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyACM0")};
    // A null string adds nothing to the expected text: these rows want the warning to end after
    // the cause.
    const QString nameNone;
    const QString nameTwo = QStringLiteral("\nSériové porty v systému: /dev/ttyUSB0, /dev/ttyACM0.\nZvolte jeden z nich "
                                           "v nabídce Přenos → Nastavení RS232.");
    // With a single candidate the sentence is in the singular and needs no choice among several.
    // The failed port doesn't count as a candidate, so two ports present can still lead to this
    // text.
    const QString nameOne = QStringLiteral("\nSériový port v systému: /dev/ttyUSB0.\nZvolte ho v nabídce Přenos → "
                                           "Nastavení RS232.");
    QTest::newRow("no number") << QByteArray() << QStringLiteral("Chyba otevření  COM1  ") << 1 << none << nameNone;
    // A first start names the other ports present and where to choose one.
    QTest::newRow("first start, adapters present")
        << QByteArray() << QStringLiteral("Chyba otevření  COM1  ") << 1 << two << nameTwo;
    QTest::newRow("first start, one adapter present")
        << QByteArray() << QStringLiteral("Chyba otevření  COM1  ") << 1 << QStringList{"/dev/ttyUSB0"} << nameOne;
    QTest::newRow("first start, the port that failed and one other")
        << QByteArray() << QStringLiteral("Chyba otevření  COM1  ") << 1
        << QStringList{"{device}", "/dev/ttyUSB0"} << nameOne;
    QTest::newRow("first start, only the port that failed")
        << QByteArray() << QStringLiteral("Chyba otevření  COM1  ") << 1 << QStringList{"{device}"} << nameNone;
    // Once a port was stored, the warning is as it always was.
    QTest::newRow("stored port, adapters present") << QByteArray("[Options]\nCOMserial=1\n")
                                                   << QStringLiteral("Chyba otevření  COM1  ") << 1 << two << nameNone;
    // 0 counts like a missing number and gives port 1, while -2 and 15 in the next rows are taken
    // as they stand and fail under their own names.
    QTest::newRow("0 keeps 1") << QByteArray("[Options]\nCOMserial=0\n")
                               << QStringLiteral("Chyba otevření  COM1  ") << 1 << none << nameNone;
    QTest::newRow("-2") << QByteArray("[Options]\nCOMserial=-2\n")
                        << QStringLiteral("Chyba otevření  COM-2  ") << -2 << none << nameNone;
    QTest::newRow("15 unchanged") << QByteArray("[Options]\nCOMserial=15\n")
                                  << QStringLiteral("Chyba otevření  COM15  ") << 15 << none << nameNone;
    // The hexadecimal 0x3 is read as 3, the one number startupWarning() connects to a pty, so this
    // row expects an open port and no box, even with other adapters present.
    QTest::newRow("port opens") << QByteArray("[Options]\nCOMserial=0x3\n") << QString() << 3 << two << nameNone;
}

void TestApp::startupWarning()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, warning);
    QFETCH(int, portNumber);
    QFETCH(QStringList, adapters);
    QFETCH(QString, named);

    Pty pty;
    QVERIFY(pty.isValid());
    SettingsDir settings(options, {{3, pty.slavePath()}});
    // The path that the settings give a port without a device. It appears in the warning and in
    // the status line, and it replaces "{device}" in the rows where the failed port is itself
    // among those present.
    const QString device = settings.missingDevice(portNumber);
    QList<SeenBox> seen;
    QList<PortEntry> present;
    // The loop takes a copy of each path because the replacement changes it. The system name is
    // the part after the last slash: "/dev/ttyUSB0" gives "ttyUSB0".
    for (QString path : adapters) {
        path.replace(QLatin1String("{device}"), device);
        PortEntry e;
        e.systemName = path.section(QLatin1Char('/'), -1);
        e.path = path;
        present << e;
    }
    // The answer is passed for each row; where the port opens, no box comes and it goes unused.
    auto window = start({PressEnter}, &seen, present);
    const QString portLine = window->findChild<QLabel *>(QStringLiteral("LBport"))->text();

    QCOMPARE(window->port().portNumber(), portNumber);
    if (warning.isEmpty()) {
        QVERIFY(seen.isEmpty());
        QVERIFY(window->port().isOpen());
        QVERIFY(pty.slaveOpen());
        QCOMPARE(portLine, QStringLiteral("COM3 – ") + pty.slavePath());
        return;
    }
    QCOMPARE(seen.size(), 1);
    // The whole text is compared in its three parts: first line, cause, and the line naming other
    // ports. An unwanted hint after the cause therefore fails too, which is what the rows with a
    // stored port check.
    QCOMPARE(seen[0].text, warning + notPresentCause(device) + named);
    // The status line says that no port is open, and why.
    QCOMPARE(portLine, QStringLiteral("Žádný port není otevřen: COM%1 – %2 – zařízení neexistuje")
                           .arg(portNumber).arg(device));
    QCOMPARE(seen[0].title, QStringLiteral("Warning"));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The warning comes up while the window is still being built. start() shows the window only
    // afterwards, so once the box is answered the window must be visible although no port is open.
    QVERIFY(!seen[0].mainWindowVisible);
    QVERIFY(!window->port().isOpen());
    QVERIFY(window->isVisible());
}

void TestApp::closeSteps_data()
{
    QTest::addColumn<bool>("byExit");
    QTest::addColumn<bool>("portOpens");

    QTest::newRow("Exit") << true << true;
    QTest::newRow("close box") << false << true;
    QTest::newRow("Exit, no port") << true << false;
}

void TestApp::closeSteps()
{
    QFETCH(bool, byExit);
    QFETCH(bool, portOpens);

    Pty pty;
    QVERIFY(pty.isValid());
    // Both numbers lead to the same pty, so changing from COM2 to COM7 closes and reopens one
    // device and slaveOpen() can be compared after either step. Without an entry both ports fail
    // to open, which brings one warning at the start and another after the choice.
    QMap<int, QString> ports;
    if (portOpens) {
        ports.insert(2, pty.slavePath());
        ports.insert(7, pty.slavePath());
    }
    // The comment line ahead of the section is there to show that writing the number leaves the
    // rest of the file as it was.
    SettingsDir settings("; kept\n[Options]\nCOMserial=2\n", ports);
    auto window = start({PressEnter});
    MainWindow &form = *window;
    QCOMPARE(pty.slaveOpen(), portOpens);
    QCOMPARE(window->port().isOpen(), portOpens);
    // Read back from the file, not built from the text above, so that whatever else the file holds
    // must also survive the close byte for byte.
    const QByteArray before = settings.contents();
    // The number in use is written, whatever the file held: COM7, chosen in
    // the dialog, leads to the same line.
    ModalWatcher chooser({[](QWidget *w) {
        // Fills in the port dialog from within, while trigger() below is still waiting for it. The
        // PressEnter after this action answers the warning that COM7 brings when no port opens;
        // with a working port it goes unused.
        child<SpinEdit>(*w, "SEdit1")->setValue(7);
        child<QPushButton>(*w, "OKBtn")->click();
    }, PressEnter});
    action(form, "KomunikaceRS2321")->trigger();
    QCOMPARE(window->port().portNumber(), 7);
    QCOMPARE(pty.slaveOpen(), portOpens);

    if (byExit)
        action(form, "Exit1")->trigger();
    else
        form.close();

    QVERIFY(!form.isVisible());
    QVERIFY(!pty.slaveOpen());
    QVERIFY(!window->port().isOpen());
    // The new number is expected in the place of the old one: one digit differs and nothing else,
    // neither the order of lines nor the comment.
    QByteArray expected = before;
    expected.replace("COMserial=2", "COMserial=7");
    QCOMPARE(settings.contents(), expected);

    // Once per close: nothing runs the close steps again afterwards.
    QVERIFY(QFile::remove(settings.path()));
    // The wait lets the event loop run, so that a second pass of the close steps, queued or timed,
    // would get its chance to write the file anew.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(settings.path()));
}

void TestApp::closeWithUnwritableSettings()
{
    Pty pty;
    QVERIFY(pty.isValid());
    SettingsDir settings({}, {{1, pty.slavePath()}});
    auto window = start();
    QVERIFY(pty.slaveOpen());

    // A settings directory below a plain file can be neither made nor written.
    QFile blocker(settings.dir() + QStringLiteral("/plain"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Changed only after the start, so the settings were read from the good directory and just the
    // writing at close fails. cleanup() removes the variable again.
    qputenv("XDG_CONFIG_HOME", (blocker.fileName() + QStringLiteral("/sub")).toLocal8Bit());

    ModalWatcher answerer({PressEnter});
    window->close();

    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes[0].text, QStringLiteral("Unable to write to brodelCFG.ini."));
    QCOMPARE(answerer.boxes[0].title, QStringLiteral("Navelo CFG"));
    QCOMPARE(answerer.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // A failed write is reported but must not keep the program open: the window is gone and the
    // port released as in a normal close.
    QVERIFY(!window->isVisible());
    QVERIFY(!pty.slaveOpen());
    QVERIFY(!window->port().isOpen());
}

void TestApp::fastTransferSetting_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("checkedAtStart");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<QByteArray>("optionsAfter");

    QTest::newRow("off, untouched: the file gains nothing")
        << QByteArray("[Options]\r\nCOMserial=1\r\n") << false << false << QByteArray("[Options]\r\nCOMserial=1\r\n");
    // The new key goes to the end of the section and takes over the file's line ends, here CR LF.
    QTest::newRow("turned on")
        << QByteArray("[Options]\r\nCOMserial=1\r\n") << false << true
        << QByteArray("[Options]\r\nCOMserial=1\r\nFastTransfer=1\r\n");
    QTest::newRow("on, kept as it was")
        << QByteArray("[Options]\nFastTransfer=1\nCOMserial=1\n") << true << false
        << QByteArray("[Options]\nFastTransfer=1\nCOMserial=1\n");
    // A key that is already there changes in its place, ahead of COMserial, and is set to 0
    // instead of being removed.
    QTest::newRow("on, turned off")
        << QByteArray("[Options]\nFastTransfer=1\nCOMserial=1\n") << true << true
        << QByteArray("[Options]\nFastTransfer=0\nCOMserial=1\n");
    QTest::newRow("written as 0, kept")
        << QByteArray("[Options]\nCOMserial=1\nFastTransfer=0\n") << false << false
        << QByteArray("[Options]\nCOMserial=1\nFastTransfer=0\n");
    // A value other than 0 and 1, left untouched, is written back as what the
    // window showed, so that the file says what the program did.
    QTest::newRow("odd value, untouched: off, written as 0")
        << QByteArray("[Options]\nFastTransfer=2\nCOMserial=1\n") << false << false
        << QByteArray("[Options]\nFastTransfer=0\nCOMserial=1\n");
    QTest::newRow("hexadecimal 1, untouched: on, written as 1")
        << QByteArray("[Options]\nFastTransfer=0x1\nCOMserial=1\n") << true << false
        << QByteArray("[Options]\nFastTransfer=1\nCOMserial=1\n");
}

// "Rychlý přenos" is kept as FastTransfer in [Options], written at close only
// when the user changed it or the file had it. "Záznam komunikace…" beside it
// is off by default.
void TestApp::fastTransferSetting()
{
    QFETCH(QByteArray, options);
    QFETCH(bool, checkedAtStart);
    QFETCH(bool, toggle);
    QFETCH(QByteArray, optionsAfter);

    Pty pty;
    QVERIFY(pty.isValid());
    SettingsDir settings(options, {{1, pty.slavePath()}});
    const QByteArray before = settings.contents();
    auto window = start();
    QAction *fast = action(*window, "Rychlyprenos1");
    QVERIFY(fast->isCheckable());
    QCOMPARE(fast->isChecked(), checkedAtStart);
    QCOMPARE(window->engine().fastMode(), checkedAtStart);
    // The line trace is off unless TraceFile= names a file, and leaves the file alone.
    QAction *trace = action(*window, "Zaznamkomunikace1");
    QVERIFY(trace->isCheckable());
    QVERIFY(!trace->isChecked());
    if (toggle) {
        // The engine's mode follows the menu entry at once; the file is compared only after the
        // close, when the setting is written.
        fast->trigger();
        QCOMPARE(window->engine().fastMode(), !checkedAtStart);
    }
    window->close();
    // Only the options text is exchanged within what the file held at the start, so the rest of it
    // has to come through the close unchanged.
    QByteArray expected = before;
    expected.replace(options, optionsAfter);
    QCOMPARE(settings.contents(), expected);
}

void TestApp::messageBoxes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");

    using A = MessageBoxes::Answer;
    // The order must agree with the switch in messageBoxes(), which knows the kinds only as 0, 1
    // and 2 and takes anything else for a plain box.
    enum { Warning, Information, Confirmation, Plain };
    const int ok = QMessageBox::Ok;
    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    const QString app = QStringLiteral("Navelo CFG");
    const QString w = QStringLiteral("Warning"), i = QStringLiteral("Information"), c = QStringLiteral("Confirm");
    QTest::newRow("warning Enter") << int(Warning) << PressEnter << int(A::Ok) << w << int(QMessageBox::Warning) << ok;
    QTest::newRow("warning Escape") << int(Warning) << PressEscape << int(A::Ok) << w << int(QMessageBox::Warning) << ok;
    // Escape and the close box are told apart. Escape acts as a button, OK here and No in a
    // confirmation, while the close box gives Cancel, although no box has such a button. A caller
    // that asks a question must therefore test for Yes, not for the absence of No.
    QTest::newRow("warning close box") << int(Warning) << CloseBox << int(A::Cancel) << w << int(QMessageBox::Warning) << ok;
    QTest::newRow("information Enter") << int(Information) << PressEnter << int(A::Ok) << i << int(QMessageBox::Information) << ok;
    QTest::newRow("information close box") << int(Information) << CloseBox << int(A::Cancel) << i << int(QMessageBox::Information) << ok;
    QTest::newRow("confirm Enter") << int(Confirmation) << PressEnter << int(A::Yes) << c << int(QMessageBox::Question) << yesNo;
    QTest::newRow("confirm Escape") << int(Confirmation) << PressEscape << int(A::No) << c << int(QMessageBox::Question) << yesNo;
    QTest::newRow("confirm close box") << int(Confirmation) << CloseBox << int(A::Cancel) << c << int(QMessageBox::Question) << yesNo;
    // The letters are pressed alone, so Y and N have to work without Alt in a confirmation.
    QTest::newRow("confirm key Y") << int(Confirmation) << pressKey(Qt::Key_Y)
                                   << int(A::Yes) << c << int(QMessageBox::Question) << yesNo;
    QTest::newRow("confirm key N") << int(Confirmation) << pressKey(Qt::Key_N)
                                   << int(A::No) << c << int(QMessageBox::Question) << yesNo;
    QTest::newRow("plain Escape") << int(Plain) << PressEscape << int(A::Ok) << app << int(QMessageBox::NoIcon) << ok;
    QTest::newRow("plain close box") << int(Plain) << CloseBox << int(A::Cancel) << app << int(QMessageBox::NoIcon) << ok;
}

void TestApp::messageBoxes()
{
    QFETCH(int, kind);
    QFETCH(Action, action);
    QFETCH(int, answer);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(int, buttons);

    // Markup in a text is shown as it stands.
    const QString text = QStringLiteral("<b>Uložit</b> ? ");
    ModalWatcher answerer({action});
    MessageBoxes::Answer got = MessageBoxes::Answer::Ok;
    switch (kind) {
    case 0: got = MessageBoxes::showWarning(text); break;
    case 1: got = MessageBoxes::showInformation(text); break;
    case 2: got = MessageBoxes::showConfirmation(text); break;
    default: got = MessageBoxes::showPlain(text); break;
    }
    QCOMPARE(int(got), answer);
    QCOMPARE(answerer.boxes.size(), 1);
    const SeenBox &box = answerer.boxes[0];
    QCOMPARE(box.title, title);
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(int(box.buttons), buttons);
    QCOMPARE(box.text, text);
    // One pixel of difference is allowed because centres are whole numbers: a box and a screen
    // whose widths are one even and one odd can't share the same centre.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(box.frame.center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(box.frame.center().y() - screen.center().y()) <= 1);
}

void TestApp::generalErrorBox_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("platformError");
    QTest::addColumn<QString>("shown");

    // The rows pin down when a full stop is added: when the last character sorts above it. The
    // full stop is 2E in hexadecimal, so letters, digits and "/" (2F) get one, while "!" (21) and
    // the full stop itself are left as they are.
    QTest::newRow("letter") << QStringLiteral("Read beyond end of file") << true
                            << QStringLiteral("Read beyond end of file.");
    QTest::newRow("digit") << QStringLiteral("I/O error 5") << true << QStringLiteral("I/O error 5.");
    QTest::newRow("full stop") << QStringLiteral("Disk full.") << true << QStringLiteral("Disk full.");
    QTest::newRow("below full stop") << QStringLiteral("Chyba!") << true << QStringLiteral("Chyba!");
    QTest::newRow("slash sorts above") << QStringLiteral("a/") << true << QStringLiteral("a/.");
    QTest::newRow("non-ASCII letter") << QStringLiteral("Chyba čtení") << true << QStringLiteral("Chyba čtení.");
    QTest::newRow("std::exception") << QStringLiteral("bad thing") << false << QStringLiteral("bad thing.");
}

void TestApp::generalErrorBox()
{
    QFETCH(QString, message);
    QFETCH(bool, platformError);
    QFETCH(QString, shown);

    ModalWatcher answerer({PressEnter});
    // Both kinds of exception have to end inside runGuarded() as the same critical box. One that
    // got through would leave the test function before any comparison.
    runGuarded([&] {
        if (platformError)
            throw PlatformError(message);
        throw std::runtime_error(message.toStdString());
    });
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes[0].text, shown);
    QCOMPARE(answerer.boxes[0].title, QStringLiteral("Navelo CFG"));
    QCOMPARE(answerer.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestApp::aboutBox()
{
    SettingsDir settings;
    auto window = start();
    ModalWatcher answerer({PressEnter});
    action(*window, "Oprogramu1")->trigger();
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes[0].title, QStringLiteral("Navelo CFG"));
    QCOMPARE(answerer.boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(answerer.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The version as the package and navelo-cli --version give it.
    QVERIFY2(answerer.boxes[0].text.startsWith(QStringLiteral("verze " NAVELO_VERSION "\n\n")),
             qPrintable(answerer.boxes[0].text));
    QVERIFY(answerer.boxes[0].text.contains(QStringLiteral("KV8")));
    QVERIFY(answerer.boxes[0].text.endsWith(QStringLiteral("© 2026 Navelo")));
}

void TestApp::loadData_data()
{
    QTest::addColumn<QByteArray>("content");     // empty: no file at all
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("boxText");        // "%1" stands for the full path
    QTest::addColumn<int>("boxIcon");
    QTest::addColumn<QString>("caption");

    const QString noBox;
    // 22009 bytes of 8-bit sound are just under a second at 22050 Hz, and the label shows the
    // length rounded to 1 s.
    QTest::newRow("loaded") << wavFile(22009) << QStringLiteral("a.wav") << noBox << 0
                            << QStringLiteral("délka WAV: 1 s");
    // A file that is too long still loads without a box; the label alone tells of the cut, giving
    // the kept length first and the length of the source on a second line.
    QTest::newRow("44.1 kHz 16-bit stereo, longer than the memory")
        << toneWav(44100, 2, 3.0) << QStringLiteral("phone.wav") << noBox << 0
        << QStringLiteral("délka WAV: 1.27 s\n(zkráceno, zdroj 3.0 s)");
    QTest::newRow("44.1 kHz 16-bit stereo, half a second")
        << toneWav(44100, 2, 0.5) << QStringLiteral("short.wav") << noBox << 0 << QStringLiteral("délka WAV: 0.5 s");
    QTest::newRow("default suffix added") << wavFile(22009) << QStringLiteral("b") << noBox << 0
                                          << QStringLiteral("délka WAV: 1 s");
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("nosuch")
                                  << QStringLiteral("Chyba otevreni souboru  dat%1") << int(QMessageBox::Warning)
                                  << QStringLiteral("-");
    // 200 bytes are enough to finish the search for the marker, which covers the first 100, so the
    // format is reported as unknown. The 20 bytes of the last row run out during the search, and
    // that is reported as a damaged file with another icon.
    QTest::newRow("no marker") << QByteArray(200, 'x') << QStringLiteral("c.wav")
                               << QStringLiteral("Neznámý format dat ! %1") << int(QMessageBox::Warning)
                               << QStringLiteral("-");
    // Named, in the user's language, the library's words kept as a detail.
    QTest::newRow("ends early") << QByteArray(20, 'x') << QStringLiteral("d.wav")
                                << QStringLiteral("Zvukový soubor %1 je poškozený nebo předčasně končí.\n"
                                                  "(podrobnosti: Read beyond end of file)")
                                << int(QMessageBox::Critical) << QStringLiteral("-");
}

void TestApp::loadData()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, typedName);
    QFETCH(QString, boxText);
    QFETCH(int, boxIcon);
    QFETCH(QString, caption);

    SettingsDir settings;
    auto window = start();
    MainWindow &form = *window;
    // The expected labels are written with a decimal point, as in "1.27 s", so the default locale
    // is fixed instead of being left to the machine that runs the test.
    QLocale::setDefault(QLocale::c());
    QTemporaryDir files;
    QString fullPath = files.path() + QLatin1Char('/') + typedName;
    // Works out the name as the dialog's default suffix does: a typed "b" becomes "b.wav", a name
    // with a dot stays as it is. The file is created under this full name while the dialog is
    // given the short one.
    if (!typedName.contains(QLatin1Char('.')))
        fullPath += QStringLiteral(".wav");
    if (!content.isEmpty()) {
        // The file object ends with this block, which closes it and puts its content on disk
        // before the program opens it.
        QFile file(fullPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    const Action chooseFile = [&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        // Inside a lambda QVERIFY returns from the lambda only. The failure is recorded, but the
        // dialog is left unaccepted and the test goes on.
        QVERIFY(dialog);
        dialog->setDirectory(files.path());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typedName);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs, with its handling of the suffix
        // and of the typed name.
        static_cast<QDialog *>(dialog)->accept();
    };
    {
        ModalWatcher answerer({chooseFile, PressEnter});
        action(form, "Nast1")->trigger();
        // modalsSeen counts the file dialog as well, boxes just the message boxes: a failed load
        // gives 2 and 1, a good one 1 and 0. The second answer goes unused when the load succeeds.
        QCOMPARE(answerer.modalsSeen, boxText.isEmpty() ? 1 : 2);
        if (!boxText.isEmpty()) {
            QCOMPARE(answerer.boxes.size(), 1);
            if (boxText.contains(QLatin1String("%1")))
                boxText = boxText.arg(QDir::toNativeSeparators(fullPath));
            QCOMPARE(answerer.boxes[0].text, boxText);
            QCOMPARE(int(answerer.boxes[0].icon), boxIcon);
        }
    }
    QCOMPARE(child<QLabel>(form, "LBdelka")->text(), caption);
    QVERIFY(child<QLabel>(form, "LBdelka")->width() >= child<QLabel>(form, "LBdelka")->sizeHint().width());

    // The dialog offers the last chosen name again, selected, so that a typed
    // name replaces it.
    QString offered;
    QString nameText;
    QString nameSelected;
    // The dialog's fields have to be read while it is open, so the action copies them out for the
    // checks below and then cancels.
    ModalWatcher again({[&](QWidget *w) {
        offered = qobject_cast<QFileDialog *>(w)->selectedFiles().value(0);
        if (auto *name = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
            nameText = name->text();
            nameSelected = name->selectedText();
        }
        PressEscape(w);
    }});
    action(form, "Nast1")->trigger();
    QCOMPARE(offered, fullPath);
    QVERIFY(!nameText.isEmpty());
    QCOMPARE(nameSelected, nameText);
    // Cancelling the second dialog must leave the loaded sound, or the "-" of a failed load, as it
    // was.
    QCOMPARE(child<QLabel>(form, "LBdelka")->text(), caption);
}

// The commands a running operation would drop are off while it runs, and
// back at its end; the write then copies the controls as always.
void TestApp::writeCopiesControlsEvenWhenBusy()
{
    SettingsDir settings;
    auto window = start({PressEnter});
    MainWindow &form = *window;
    auto *timer = child<QTimer>(form, "Timer1");
    // With the timer stopped the engine takes no step, so the read started below stays unfinished
    // for as long as the checks need it.
    timer->stop();
    const TransferEngine &engine = form.engine();
    // A read runs (no module answers on the missing port) while the write is asked for.
    action(form, "Nastdatazmodulu1")->trigger();
    QCOMPARE(engine.status().operation.kind, TransferEngine::Operation::ConfigRead);

    // A port changed under the transfer would stop it unasked.
    for (const char *name :
         {"KomunikaceRS2321", "Nastdatazmodulu1", "Uloitdatadomodulu1", "Uloitzvukovzznam1", "Testzvuku1"})
        QVERIFY2(!action(form, name)->isEnabled(), name);
    QVERIFY(!child<QPushButton>(form, "BTtest1")->isEnabled());
    // These commands don't touch the line, so they stay usable during a transfer.
    for (const char *name : {"Nast1", "Oprogramu1", "Exit1"})
        QVERIFY2(action(form, name)->isEnabled(), name);
    QVERIFY(!child<QPushButton>(form, "BTcancel1")->isHidden());

    // The controls themselves stay editable during the read. The values set here, one field left
    // empty among them, are what the write further down has to send.
    child<SpinEdit>(form, "SEpredzvaneni")->setValue(9);
    child<QCheckBox>(form, "CBmechanika")->setChecked(true);
    child<SpinEdit>(form, "SEpoklesCas")->findChild<QLineEdit *>()->setText(QString());
    // Triggering a disabled action does nothing in Qt, so the read must still be the running
    // operation and no write may be waiting behind it.
    action(form, "Uloitdatadomodulu1")->trigger();
    QCOMPARE(engine.status().operation.kind, TransferEngine::Operation::ConfigRead);

    bool backUnderBox = false;
    // Looks at the commands while the box is open: the operation has to be over before its result
    // is shown, not only once the box is closed. PressEnter comes last because it ends the box.
    ModalWatcher answerer({[&](QWidget *box) {
        backUnderBox = action(form, "Uloitdatadomodulu1")->isEnabled() && child<QPushButton>(form, "BTtest1")->isEnabled()
            && child<QPushButton>(form, "BTcancel1")->isHidden();
        PressEnter(box);
    }});
    timer->start();
    // Waits for both conditions with the event loop running: the engine can be idle a moment
    // before the watcher has recorded the box.
    QTRY_VERIFY_WITH_TIMEOUT(engine.isIdle() && answerer.boxes.size() == 1, 5000);
    // The module tool's text first, then why: no port is open.
    QCOMPARE(answerer.boxes[0].text, QStringLiteral("Chyba čtení dat !\n") + form.findChild<QLabel *>("LBport")->text());
    QVERIFY(answerer.boxes[0].text.contains(QStringLiteral("Žádný port není otevřen")));
    QVERIFY(backUnderBox);
    // Stopped again, so that the write asked for next stays at its first item and can be examined
    // there.
    timer->stop();
    // The values are still the start-up ones, changed: asked first, Yes.
    answerer.expectAction(Answers::click(QMessageBox::Yes));
    action(form, "Uloitdatadomodulu1")->trigger();
    QCOMPARE(answerer.boxes.size(), 2);
    // Byte 18 is the 9 just set. Byte 19 is 1: the emptied SEpoklesCas counts as the lower end of
    // its range of 1 to 20, not as its start value 2. Byte 16 is 0xFD, all bits set but bit 1,
    // which the tick in CBmechanika clears.
    QCOMPARE(window->configuration()[18], std::uint8_t(9));
    QCOMPARE(window->configuration()[19], std::uint8_t(1));
    QCOMPARE(window->configuration()[16], std::uint8_t(0xFD));
    QCOMPARE(engine.status().operation.kind, TransferEngine::Operation::ConfigWrite);
    // 16 is where a write of the configuration begins; no tick has run since the question was
    // answered.
    QCOMPARE(engine.status().item.address, 16);
    QVERIFY(!child<QProgressBar>(form, "PBar1")->isHidden());
}

void TestApp::soundUploadNeedsYes_data()
{
    QTest::addColumn<Action>("answer");
    QTest::addColumn<bool>("starts");

    // Only a clear Yes may start the upload, since it overwrites the module's sound. The other
    // four ways to end the box, Enter among them, have to leave the engine without an operation.
    QTest::newRow("Yes") << pressKey(Qt::Key_Y) << true;
    // With no sound loaded, No is the default.
    QTest::newRow("Enter") << PressEnter << false;
    QTest::newRow("No") << pressKey(Qt::Key_N) << false;
    QTest::newRow("Escape") << PressEscape << false;
    QTest::newRow("close box") << CloseBox << false;
}

void TestApp::soundUploadNeedsYes()
{
    QFETCH(Action, answer);
    QFETCH(bool, starts);

    SettingsDir settings;
    auto window = start({PressEnter});
    MainWindow &form = *window;
    ModalWatcher answerer({answer});
    action(form, "Uloitzvukovzznam1")->trigger();
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes[0].text, QStringLiteral("Uložit zvuková data ? \nNení načten žádný zvukový soubor: "
                                                     "zvuk v modulu bude nahrazen tichem."));
    QCOMPARE(answerer.boxes[0].title, QStringLiteral("Confirm"));
    // Nothing returns to the event loop between the end of the trigger and these checks, so the
    // timer can't have moved the engine past its first item.
    const TransferEngine::Status &status = form.engine().status();
    QCOMPARE(status.operation.kind, starts ? TransferEngine::Operation::SoundUpload : TransferEngine::Operation::None);
    if (starts) {
        // An upload begins by erasing, from address 0x1000 on, before any sound data goes out.
        QCOMPARE(status.item.kind, TransferEngine::Item::Erase);
        QCOMPARE(status.item.phase, TransferEngine::Phase::Send);
        QCOMPARE(status.item.address, 0x1000);
    }
}

// The question says what goes: a cut and a sound no one would hear on lines
// of their own, and for the latter Enter answers No.
void TestApp::uploadQuestion_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("notes");   // the lines below "nahraje se … s zvuku"
    QTest::addColumn<bool>("enterStarts");

    QTest::newRow("half a second") << toneWav(44100, 1, 0.5) << QString() << true;
    // The three lengths have to add up: 2.00 s in the file less the 1.28 s that fit leaves 0.72 s.
    // A cut alone is no reason to make No the default, so Enter still starts the upload.
    QTest::newRow("two seconds, cut")
        << toneWav(44100, 1, 2.0)
        << QStringLiteral("\nSoubor má 2.00 s zvuku, paměť modulu pojme 1.28 s: nahraje se prvních 1.28 s, "
                          "zbylých 0.72 s se vynechá.")
        << true;
    QTest::newRow("all zero") << toneWav(44100, 1, 0.5, 0)
                              << QStringLiteral("\nZvuk je úplné ticho: modul by na přejezdu nehrál nic.") << false;
    // Where both notes apply, the cut comes first and the silence after it, and the silence
    // decides what Enter does.
    QTest::newRow("two seconds of silence: cut and silent")
        << toneWav(22050, 1, 2.0, 0)
        << QStringLiteral("\nSoubor má 2.00 s zvuku, paměť modulu pojme 1.28 s: nahraje se prvních 1.28 s, "
                          "zbylých 0.72 s se vynechá.\nZvuk je úplné ticho: modul by na přejezdu nehrál nic.")
        << false;
    // 512 of 16-bit's 32768 steps: 2 of 8-bit's 128, 3 with the dither: -33 dB.
    QTest::newRow("nearly silent") << toneWav(44100, 1, 0.5, 512)
                                   << QStringLiteral("\nZvuk je téměř tichý: jeho nejhlasitější místo je 33 dB pod plným "
                                                     "rozsahem (hranice je 30 dB); modul by na přejezdu nebyl slyšet.")
                                   << false;
}

void TestApp::uploadQuestion()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, notes);
    QFETCH(bool, enterStarts);

    SettingsDir settings;
    auto window = start({PressEnter});
    MainWindow &form = *window;
    QLocale::setDefault(QLocale::c());
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("zvuk.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closed by hand because the object lives on to the end of the test; content still in its
    // buffer would be missing when the program reads the file.
    file.close();
    {
        // This watcher ends with its block, so that the question further down is met only by the
        // watcher holding its answer.
        ModalWatcher chooser({[&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            dialog->setDirectory(files.path());
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QStringLiteral("zvuk.wav"));
            static_cast<QDialog *>(dialog)->accept();
        }});
        action(form, "Nast1")->trigger();
        // Loading raises no message box, not even for a cut or silent sound: the notes belong to
        // the question asked before the upload.
        QCOMPARE(chooser.boxes.size(), 0);
    }
    ModalWatcher answerer({PressEnter});
    action(form, "Uloitzvukovzznam1")->trigger();
    QCOMPARE(answerer.boxes.size(), 1);
    // The text is checked from both ends. The length that stands between "nahraje se" and "s
    // zvuku" is left open here; the note on a cut gives its lengths in full.
    QVERIFY2(answerer.boxes[0].text.startsWith(QStringLiteral("Uložit zvuková data ? \nsoubor: %1\nnahraje se ")
                                                   .arg(QDir::toNativeSeparators(path))),
             qPrintable(answerer.boxes[0].text));
    QVERIFY2(answerer.boxes[0].text.endsWith(QStringLiteral(" s zvuku") + notes), qPrintable(answerer.boxes[0].text));
    // Enter presses the default button, so the operation that follows tells which button that was.
    QCOMPARE(form.engine().status().operation.kind,
             enterStarts ? TransferEngine::Operation::SoundUpload : TransferEngine::Operation::None);
}

void TestApp::ticksRunUnderEngineBoxes()
{
    Pty pty;
    QVERIFY(pty.isValid());
    SettingsDir settings({}, {{1, pty.slavePath()}});
    auto window = start();
    MainWindow &form = *window;

    // The module answers each read with a value of its own per address.
    bool labelShownAtBox = false;
    bool labelHiddenUnderBox = false;
    int shownUnderBox = 0;
    QTimer module;
    QByteArray pending;
    connect(&module, &QTimer::timeout, this, [&] {
        // A read from the pty may bring part of a frame or several at once, so the bytes are
        // collected and taken off seven at a time. With 10 bytes waiting, one frame is answered
        // and 3 stay for the next round.
        pending += pty.readAvailable();
        while (pending.size() >= 7) {
            const QByteArray frame = pending.left(7);
            pending.remove(0, 7);
            // Only read requests get an answer: the value, then "*". The third byte of the frame
            // is the address; address 18 is answered with 25 and the others with 0.
            if (frame.startsWith("@R"))
                QVERIFY(pty.send(QByteArray(1, char(frame.at(2) == 18 ? 25 : 0)) + '*'));
        }
    });
    module.start(5);
    ModalWatcher answerer({[&](QWidget *w) {
        // The order matters: the label is looked at first, before the box has let any tick
        // through. The 300 ms then leave room for about four ticks of 70 ms, and only after them
        // may the label be gone.
        labelShownAtBox = child<QLabel>(form, "LBbar1")->isVisible();
        QTest::qWait(300);
        labelHiddenUnderBox = child<QLabel>(form, "LBbar1")->isHidden();
        shownUnderBox = child<SpinEdit>(form, "SEpredzvaneni")->value();
        PressEnter(w);
    }});
    action(form, "Nastdatazmodulu1")->trigger();
    // The whole read runs inside this wait, with both timers, the program's and the module's,
    // served by the same event loop.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.boxes.size(), 1, 10000);
    QCOMPARE(answerer.boxes[0].text, QStringLiteral("Data načteny "));
    QVERIFY(child<QProgressBar>(form, "PBar1")->isHidden());
    // The bar was hidden in the tick that showed the box; the label follows
    // it only through ticks that run while the box is open.
    QVERIFY(labelShownAtBox);
    QVERIFY(labelHiddenUnderBox);
    QCOMPARE(shownUnderBox, 25);
    // Checked because its byte was answered with 0: for this box a cleared bit means on, as in the
    // 0xFD that the write test expects.
    QVERIFY(child<QCheckBox>(form, "CBmechanika")->isChecked());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because TestApp, with its Q_OBJECT, is declared in a source file and not in a header.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
