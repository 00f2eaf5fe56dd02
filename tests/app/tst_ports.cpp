// Serial ports as users have them: the list of ports in the dialog, devices
// typed by path, what brodelCFG.ini keeps of the choice, why a port does not
// open, and an adapter pulled out while the program waits.

#include "MainWindow.h"
#include "ModalWatcher.h"
#include "PortCatalog.h"
#include "PortDiagnosis.h"
#include "PortDialog.h"
#include "PortWatch.h"
#include "Program.h"
#include "PseudoTerminal.h"
#include "SerialChannel.h"
#include "SettingsDir.h"
#include "TablePorts.h"
#include "SpinEdit.h"
#include "Texts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include "Child.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Drives the main window, its port dialog and the port diagnosis with pseudo-terminals standing
// for adapters, and judges the result by which slave side is open, by the texts of the boxes and
// by the exact contents of the settings file. Most window tests follow one path: make the
// pseudo-terminals, write settings that lead to them, start the window, script the answers in a
// ModalWatcher, then trigger the menu action. The answers have to be ready before that, since the
// action returns only when the modal dialog has closed. What a handler sees inside the dialog is
// mostly kept in local variables and compared afterwards.
Q_DECLARE_METATYPE(PortEntry)

namespace {

using Action = ModalWatcher::Action;
using namespace Answers;

// The dialog is found as a child of the window even while it is hidden, which lets start() give it
// a list of ports before it is ever shown.
PortDialog &portDialog(MainWindow &window) { return *child<PortDialog>(window, "OKcommDlg"); }
QAction *action(MainWindow &window, const char *name) { return child<QAction>(window, name); }

// Builds one row of a port list from plain literals. Paths may still hold placeholders such as
// "{pty1}", which the test fills in later; a port without USB numbers leaves both ids empty.
PortEntry entry(const char *systemName, const char *path, const char *stablePath, const char *description,
                const char *manufacturer, const char *serial, std::optional<quint16> vid = {},
                std::optional<quint16> pid = {})
{
    PortEntry e;
    e.systemName = QString::fromUtf8(systemName);
    e.path = QString::fromUtf8(path);
    e.stablePath = QString::fromUtf8(stablePath);
    e.description = QString::fromUtf8(description);
    e.manufacturer = QString::fromUtf8(manufacturer);
    e.serialNumber = QString::fromUtf8(serial);
    e.vendorId = vid;
    e.productId = pid;
    return e;
}

// Two adapters of the same model: the names differ only in the serial number, so a test can tell
// whether the right one of two like devices was taken.
const char *const FtdiA = "{id}/usb-FTDI_FT232R_USB_UART_A10K3Q2D-if00-port0";
const char *const FtdiB = "{id}/usb-FTDI_FT232R_USB_UART_B20M4R7E-if00-port0";

// Two pseudo-terminals standing for adapters, a directory standing for
// /dev/serial/by-id, and the settings file; "{pty1}", "{pty2}", "{id}" and
// "{tmp}" in a test's table stand for their paths.
struct Places
{
    Pty pty1, pty2;
    QTemporaryDir byId{QDir::tempPath() + QStringLiteral("/byid-XXXXXX")};
    QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/nvp-XXXXXX")};

    // Neither the pseudo-terminals nor the directories can report a failure from their
    // constructors, so a test asks here before it uses a path.
    bool isValid() const { return pty1.isValid() && pty2.isValid() && byId.isValid() && tmp.isValid(); }
    // Works on its own copy and leaves text without placeholders as it is. "{tmp}/ttyUSB9" becomes
    // a path in the temporary directory, where no such file exists.
    QString fill(QString text) const
    {
        text.replace(QLatin1String("{pty1}"), pty1.slavePath());
        text.replace(QLatin1String("{pty2}"), pty2.slavePath());
        text.replace(QLatin1String("{id}"), byId.path());
        text.replace(QLatin1String("{tmp}"), tmp.path());
        return text;
    }
    // The same for the bytes of a settings file, which are in the local 8-bit encoding.
    QByteArray fill(const QByteArray &text) const { return fill(QString::fromLocal8Bit(text)).toLocal8Bit(); }
    // A by-id name leading to target, as udev makes them; an existing one is moved.
    bool link(const QString &name, const QString &target) const
    {
        // QFile::link() does not replace an existing name, so that one goes first. The result of
        // the removal is not looked at, because on the first call there is nothing to remove.
        QFile::remove(name);
        return QFile::link(target, name);
    }
};

// Returns what follows the options in the settings file, that is the [Ports] part. Just the length
// of options is used, so it has to be the very text given to SettingsDir, with its placeholders
// filled in. Tests take this part before the window starts and expect to find it unchanged behind
// the new options.
QString portsPart(const SettingsDir &settings, const QByteArray &options)
{
    return QString::fromLocal8Bit(settings.contents().mid(options.size()));
}

// Clicks with the mouse, as a user would, instead of setting the current row. Scrolling comes
// before visualItemRect(), whose rectangle depends on the scroll position, and the click goes to
// the viewport because the rectangle is in its coordinates. A missing row fails the test but
// returns only from this helper.
void clickRow(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    QVERIFY(item);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Replaces what the path field holds. All of it is selected first, so the new text takes the place
// of a path the dialog has already put there.
void typePath(QWidget *dialog, const QString &text)
{
    auto *path = child<QLineEdit>(*dialog, "EDpath");
    path->setFocus();
    path->selectAll();
    if (text.isEmpty()) {
        // Something typed first, then taken away: the field was edited to empty.
        QTest::keyClicks(path, QStringLiteral("x"));
        QTest::keyClick(path, Qt::Key_Backspace);
        QTest::keyClick(path, Qt::Key_Backspace);
    } else {
        path->insert(text);
    }
}

// What the port warnings say, written out here so that a changed word shows.
QString notPresent(const QString &name, const QString &device)
{
    // For a port chosen by number, name is "COM3" and device its path; for one chosen by path both
    // are the same. Both go in with a single arg() call, so a percent sign in the first cannot be
    // taken for a place of the second.
    return QStringLiteral("Chyba otevření  %1  \nZařízení %2 neexistuje: převodník není připojený, nebo je "
                          "zvolené špatné číslo portu.\nPřipojte převodník, nebo zvolte jiný port v nabídce "
                          "Přenos → Nastavení RS232.").arg(name, device);
}

// which is the device alone if it was chosen by path, and "COM1, " followed by the path if it was
// chosen by number, as unplugWhileIdle() puts it together.
QString lostLine(const QString &which)
{
    return QStringLiteral("Převodník sériové linky byl odpojen (%1). Port se otevře znovu, až ho připojíte; "
                          "objeví-li se pod jiným jménem, zvolte ho v nabídce Přenos → Nastavení RS232.").arg(which);
}

// A group id need not have an entry in the group database; its number then stands for the name.
QString groupName(gid_t gid)
{
    const group *g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

} // namespace

// Each test makes its own settings, pseudo-terminals and window, so the tests do not depend on
// each other's order. What they share is m_holder, which initTestCase() starts and
// cleanupTestCase() ends.
class TestPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void portDialogLayout();
    void portDialogShowsNumberInUse_data();
    void portDialogShowsNumberInUse();
    void portDialogAnswers_data();
    void portDialogAnswers();
    void portDialogOkWithoutChangeReopens();
    void describeAndStable();
    void comNumbers_data();
    void comNumbers();
    void dialogList_data();
    void dialogList();
    void listRefreshesWhileOpen();
    void numberAboveTen_data();
    void numberAboveTen();
    void typedPath_data();
    void typedPath();
    void storedGarbageIgnored_data();
    void storedGarbageIgnored();
    void failureMessages_data();
    void failureMessages();
    void realPermissionDenied_data();
    void realPermissionDenied();
    void realBusy();
    void unplugWhileIdle_data();
    void unplugWhileIdle();
    void lineComesBack_data();
    void lineComesBack();

private:
    // Starts the window and gives its dialog the ports of the test's table instead of the
    // computer's own. The watcher is there before the window, since a port that does not open
    // warns during the start. The table is shared, not copied, so a test can change its entries
    // later while the dialog is open.
    std::unique_ptr<MainWindow> start(const std::shared_ptr<TablePorts> &ports, QList<Action> actions = {},
                                      QList<SeenBox> *seen = nullptr)
    {
        ModalWatcher answerer(actions);
        auto window = std::make_unique<MainWindow>();
        // The watcher ends with this function, so the boxes it met are copied out for the caller.
        // The copy is taken right after construction, before the window is shown.
        if (seen)
            *seen = answerer.boxes;
        portDialog(*window).setPortProvider(ports);
        window->show();
        return window;
    }

    // The window with the system's own ports in its dialog.
    std::unique_ptr<MainWindow> startWithSystemPorts(QList<Action> actions = {})
    {
        // Lives through the construction and the showing of the window and answers what the start
        // asks; the boxes themselves are not handed on.
        ModalWatcher answerer(actions);
        auto window = std::make_unique<MainWindow>();
        window->show();
        return window;
    }

    QProcess m_holder;   // a program that holds a port in the lock-file rows
};

void TestPorts::initTestCase()
{
    setUpApplication();
    // Ten minutes, meant to outlast the tests; cleanupTestCase() ends it sooner. The lock-file
    // rows expect the name "sleep" and this process's number, so a number exists only after
    // waitForStarted().
    m_holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(m_holder.waitForStarted());
}

void TestPorts::cleanupTestCase()
{
    m_holder.kill();
    // The process has to be gone before its QProcess is destroyed, which would otherwise complain
    // about a program still running.
    m_holder.waitForFinished();
}

void TestPorts::describeAndStable()
{
    // Names below by-id are links; the one leading to the device is its name.
    Places places;
    QVERIFY(places.isValid());
    const QString a = places.fill(QString::fromLatin1(FtdiA));
    const QString b = places.fill(QString::fromLatin1(FtdiB));
    QVERIFY(places.link(a, places.pty1.slavePath()));
    QVERIFY(places.link(b, places.pty2.slavePath()));
    // Asked in the opposite order to the links' making: a search that simply returned the first
    // name in the directory would get one of the two wrong.
    QCOMPARE(stablePathFor(places.pty2.slavePath(), places.byId.path()), b);
    QCOMPARE(stablePathFor(places.pty1.slavePath(), places.byId.path()), a);
    // No link leads to this device, and in the next line the directory itself is missing; both
    // give an empty name, not an error.
    QCOMPARE(stablePathFor(places.tmp.path() + QStringLiteral("/none"), places.byId.path()), QString());
    QCOMPARE(stablePathFor(places.pty1.slavePath(), places.tmp.path() + QStringLiteral("/no-by-id")), QString());

    // Where a device sits, for the record: its adapter's serial number from
    // the ports present, matched by path or by its stable name, and its names.
    PortEntry adapter = entry("pts", "", "", "", "", "A10K3Q2D");
    // Set by hand because the paths are known only at run time, while entry() takes literals.
    adapter.path = places.pty1.slavePath();
    adapter.stablePath = a;
    // The same adapter is asked for once by its device path and once by its by-id name; the answer
    // must not depend on which of the two the settings hold.
    for (const QString &device : {places.pty1.slavePath(), a}) {
        const PortIdentity identity = identifyPort(device, {adapter}, places.byId.path());
        QCOMPARE(identity.serialNumber, QStringLiteral("A10K3Q2D"));
        QCOMPARE(identity.byId, a);
        QCOMPARE(identity.byPath, a);
    }
    // The second device is not in the list, and the directory given holds no links, so both the
    // serial number and the name stay empty.
    const PortIdentity none = identifyPort(places.pty2.slavePath(), {adapter}, places.tmp.path());
    QCOMPARE(none.serialNumber, QString());
    QCOMPARE(none.byPath, QString());

    // A port with nothing but its name is shown by that name, with no dashes left over for the
    // parts it lacks.
    const PortEntry bare = entry("ttyS0", "/dev/ttyS0", "", "", "", "");
    QCOMPARE(describePort(bare), QStringLiteral("ttyS0"));
    // A manufacturer repeated as the description is said once.
    const PortEntry same = entry("ttyUSB2", "/dev/ttyUSB2", "", "Prolific", "Prolific", "", 0x067b, 0x2303);
    // USB ids are written as four hexadecimal digits in small letters with the leading zero kept:
    // 0x067b becomes "067b".
    QCOMPARE(describePort(same), QStringLiteral("ttyUSB2 - Prolific - USB 067b:2303"));
}

void TestPorts::comNumbers_data()
{
    // On Windows a name from the list or typed that is COMn is stored as n.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");     // 0: no COM number

    QTest::newRow("COM11") << "COM11" << 11;
    QTest::newRow("lower case") << "com3" << 3;
    // With the C++ escapes resolved this is \\.\COM12, the long form Windows needs for numbers
    // above 9. The row "other device" has the same prefix but no COM name behind it.
    QTest::newRow("device namespace") << "\\\\.\\COM12" << 12;
    QTest::newRow("blanks around") << " COM4 " << 4;
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("no digits") << "COM" << 0;
    QTest::newRow("trailing letter") << "COM1x" << 0;
    QTest::newRow("other device") << "\\\\.\\CNCA0" << 0;
    QTest::newRow("Linux path") << "/dev/ttyS0" << 0;
}

void TestPorts::comNumbers()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    // value_or() turns "no number" into the 0 the table uses for it, so for the row COM0 an empty
    // result and a plain 0 count alike.
    QCOMPARE(comPortNumber(name).value_or(0), number);
}

// Each row goes from the settings before, through what the dialog shows and what is chosen in it,
// to the settings afterwards. openPty says which pseudo-terminal, 1 or 2, the window must then
// hold open.
void TestPorts::dialogList_data()
{
    QTest::addColumn<QList<PortEntry>>("ports");
    QTest::addColumn<QString>("comOne");          // COM1's device in [Ports]
    QTest::addColumn<QByteArray>("optionsBefore");
    QTest::addColumn<QStringList>("shown");
    // The row already selected when the dialog opens; -1 when the device in use is not in the
    // list.
    QTest::addColumn<int>("preselected");
    QTest::addColumn<int>("choose");              // a row; -1: OK as shown; -2: number 1 typed
    QTest::addColumn<QString>("field");           // the path field once chosen
    QTest::addColumn<QByteArray>("optionsAfter");
    QTest::addColumn<int>("openPty");

    // The first FTDI adapter and the CDC-ACM device both lead to the first pseudo-terminal, so no
    // row lists them together. The paths are placeholders until dialogList() fills them in.
    const PortEntry ftdiA = entry("ttyUSB0", "{pty1}", FtdiA, "FT232R USB UART", "FTDI", "A10K3Q2D", 0x0403, 0x6001);
    const PortEntry ftdiB = entry("ttyUSB1", "{pty2}", FtdiB, "FT232R USB UART", "FTDI", "B20M4R7E", 0x0403, 0x6001);
    const PortEntry acm = entry("ttyACM0", "{pty1}", "", "STM32 Virtual ComPort", "STMicroelectronics", "", 0x0483, 0x5740);
    const QString lineA = QStringLiteral("ttyUSB0 - FT232R USB UART - FTDI - SN A10K3Q2D - USB 0403:6001");
    const QString lineB = QStringLiteral("ttyUSB1 - FT232R USB UART - FTDI - SN B20M4R7E - USB 0403:6001");
    const QByteArray options("[Options]\nCOMserial=1\n");

    // COM1 leads to the second pseudo-terminal, which is not listed, so nothing is selected at
    // first. Clicking row 0 puts the by-id name in the field, OK adds it as COMdevice and the
    // first pseudo-terminal opens. COMserial stays 1.
    QTest::newRow("FTDI adapter: its by-id name is stored")
        << QList<PortEntry>{ftdiA} << "{pty2}" << options << QStringList{lineA} << -1 << 0
        << QString::fromLatin1(FtdiA) << options + "COMdevice=" + FtdiA + "\n" << 1;
    // Without a by-id name the plain device path is what gets stored.
    QTest::newRow("CDC-ACM device without by-id name")
        << QList<PortEntry>{acm} << "{pty2}" << options
        << QStringList{QStringLiteral("ttyACM0 - STM32 Virtual ComPort - STMicroelectronics - USB 0483:5740")}
        << -1 << 0 << "{pty1}" << options + "COMdevice={pty1}\n" << 1;
    // COM1's path is the first adapter's, hence row 0 at the start. Choosing row 1 stores the
    // other adapter's name, although both have the same description and USB ids.
    QTest::newRow("two adapters alike: COM1's is preselected, the other chosen")
        << QList<PortEntry>{ftdiA, ftdiB} << "{pty1}" << options << QStringList{lineA, lineB} << 0 << 1
        << QString::fromLatin1(FtdiB) << options + "COMdevice=" + FtdiB + "\n" << 2;
    // COM1 and the stored device disagree here: COM1 leads to the first pseudo-terminal, COMdevice
    // to the second. The stored device wins, both for the selected row and for the port that
    // opens.
    QTest::newRow("stored device preselected, OK keeps it")
        << QList<PortEntry>{ftdiA, ftdiB} << "{pty1}" << options + "COMdevice=" + FtdiB + "\n"
        << QStringList{lineA, lineB} << 1 << -1 << QString::fromLatin1(FtdiB)
        << options + "COMdevice=" + FtdiB + "\n" << 2;
    // With nothing listed and nothing typed, OK uses COM1 from [Ports], and no COMdevice line is
    // added to the file.
    QTest::newRow("no ports: the number works as before")
        << QList<PortEntry>{} << "{pty1}" << options << QStringList{} << -1 << -1 << QString() << options << 1;
    // The stored device is not in the list, so no row is selected. Typing the number drops it: the
    // COMdevice line stays in the file but empty, and COM1's own device opens.
    QTest::newRow("a number typed over a stored device forgets it")
        << QList<PortEntry>{acm} << "{pty1}" << options + "COMdevice={pty2}\n" << QStringList{
               QStringLiteral("ttyACM0 - STM32 Virtual ComPort - STMicroelectronics - USB 0483:5740")}
        << -1 << -2 << QString() << options + "COMdevice=\n" << 1;
}

void TestPorts::dialogList()
{
    QFETCH(QList<PortEntry>, ports);
    QFETCH(QString, comOne);
    QFETCH(QByteArray, optionsBefore);
    QFETCH(QStringList, shown);
    QFETCH(int, preselected);
    QFETCH(int, choose);
    QFETCH(QString, field);
    QFETCH(QByteArray, optionsAfter);
    QFETCH(int, openPty);

    Places places;
    QVERIFY(places.isValid());
    auto provider = std::make_shared<TablePorts>();
    // Fills in the paths and makes the by-id links on disk before the window starts, since the
    // stored name of an adapter has to lead to a device when the port is opened. The table gets
    // the entries only after this.
    for (PortEntry &e : ports) {
        e.path = places.fill(e.path);
        e.stablePath = places.fill(e.stablePath);
        if (!e.stablePath.isEmpty())
            QVERIFY(places.link(e.stablePath, e.path));
    }
    provider->entries = ports;
    SettingsDir settings(places.fill(optionsBefore), {{1, places.fill(comOne)}});
    const QString rest = portsPart(settings, places.fill(optionsBefore));
    auto window = start(provider);
    QVERIFY(window->port().isOpen());

    QStringList seenRows;
    // Neither a row nor the -1 for "no row", so a handler that never ran cannot pass for a right
    // answer.
    int seenCurrent = -2;
    QString seenField;
    QString seenDevice;
    // Called while trigger() below is still running, with the open dialog. It notes what is shown,
    // makes the choice, notes what the choice changed and only then clicks OK.
    ModalWatcher answerer({[&](QWidget *w) {
        auto *list = child<QListWidget>(*w, "LVports");
        for (int i = 0; i < list->count(); ++i)
            seenRows << list->item(i)->text();
        seenCurrent = list->currentRow();
        if (choose >= 0)
            clickRow(list, choose);
        else if (choose == -2) {
            auto *number = child<SpinEdit>(*w, "SEdit1")->findChild<QLineEdit *>();
            // The field already shows 1, and setting the same text again would be no change. Going
            // through 2 makes the final 1 count as typed.
            number->setText(QStringLiteral("2"));
            number->setText(QStringLiteral("1"));
        }
        seenField = child<QLineEdit>(*w, "EDpath")->text();
        auto *device = child<QLabel>(*w, "LBdevice");
        // An empty path field means the port is chosen by number, so the label has to name COM1's
        // device instead.
        const QString expected = field.isEmpty() ? places.fill(comOne) : places.fill(field);
        // A path wider than the label is shown with its middle left out. If the label shows
        // exactly that shortened form, the full path is noted; otherwise its own text is, so that
        // a failing comparison prints what was really there.
        seenDevice = device->text() == device->fontMetrics().elidedText(expected, Qt::ElideMiddle, device->width())
                         ? expected : device->text();
        child<QPushButton>(*w, "OKBtn")->click();
    }});
    action(*window, "KomunikaceRS2321")->trigger();

    QCOMPARE(seenRows, shown);
    QCOMPARE(seenCurrent, preselected);
    QCOMPARE(seenField, places.fill(field));
    QCOMPARE(seenDevice, field.isEmpty() ? places.fill(comOne) : places.fill(field));
    QCOMPARE(answerer.boxes.size(), 0);
    // Compares the whole file: the options as the row expects them, then the [Ports] part as it
    // was before the window started.
    QCOMPARE(QString::fromLocal8Bit(settings.contents()), places.fill(QString::fromLocal8Bit(optionsAfter)) + rest);
    QVERIFY(window->port().isOpen());
    QCOMPARE(places.pty1.slaveOpen(), openPty == 1);
    QCOMPARE(places.pty2.slaveOpen(), openPty == 2);

    // The choice survives a restart, and the close changes nothing more.
    window->close();
    // In "window = start(...)" the new window would be built while the old one still lived, and
    // both would want the same port. The old one goes first.
    window.reset();
    QVERIFY(!places.pty1.slaveOpen() && !places.pty2.slaveOpen());
    QList<SeenBox> seen;
    window = start(provider, {}, &seen);
    // No box at the second start means that the stored choice was read and its port opened without
    // complaint.
    QCOMPARE(seen.size(), 0);
    QCOMPARE(places.pty1.slaveOpen(), openPty == 1);
    QCOMPARE(places.pty2.slaveOpen(), openPty == 2);
    window->close();
    QCOMPARE(QString::fromLocal8Bit(settings.contents()), places.fill(QString::fromLocal8Bit(optionsAfter)) + rest);
}

// Checks that the open dialog follows the system's ports by itself. The handler works in steps: it
// changes the shared table, returns false to be called again, and moves on when the list shows the
// change; true ends it.
void TestPorts::listRefreshesWhileOpen()
{
    Places places;
    QVERIFY(places.isValid());
    auto provider = std::make_shared<TablePorts>();
    provider->entries = {entry("ttyS0", "{pty1}", "", "", "", "")};
    provider->entries[0].path = places.pty1.slavePath();
    SettingsDir settings({}, {{1, places.pty1.slavePath()}});
    auto window = start(provider);

    int step = 0;
    QElapsedTimer clock;
    // Stays -1 if the change was never seen, which the checks after the dialog refuse.
    qint64 appearedAfter = -1;
    qint64 goneAfter = -1;
    int currentAfterPlug = -2;
    int currentAfterUnplug = -2;
    int countAtStart = 0;
    ModalWatcher answerer;
    answerer.expect([&](QWidget *w) {
        auto *list = child<QListWidget>(*w, "LVports");
        // Gives up after five seconds in one step and closes the dialog, because trigger() would
        // not return otherwise. The clock is not valid before step 0 has started it, and it starts
        // anew with each step.
        if (clock.isValid() && clock.elapsed() > 5000) {
            child<QPushButton>(*w, "CancelBtn")->click();
            return true;
        }
        switch (step) {
        case 0:
            countAtStart = list->count();
            // An adapter plugged in while the dialog is open, listed first by the system.
            provider->entries.prepend(entry("ttyUSB0", "/dev/ttyUSB0", "", "FT232R USB UART", "FTDI", "X1"));
            clock.start();
            step = 1;
            return false;
        case 1:
            // The list still shows the old state: wait for the next call.
            if (list->count() != 2)
                return false;
            appearedAfter = clock.elapsed();
            currentAfterPlug = list->currentRow();
            provider->entries.removeFirst();
            clock.start();
            step = 2;
            return false;
        default:
            if (list->count() != 1)
                return false;
            goneAfter = clock.elapsed();
            currentAfterUnplug = list->currentRow();
            child<QPushButton>(*w, "CancelBtn")->click();
            return true;
        }
    });
    action(*window, "KomunikaceRS2321")->trigger();

    QCOMPARE(countAtStart, 1);
    // The list has to follow within a second and a half; the time measured is printed if it does
    // not.
    QVERIFY2(appearedAfter >= 0 && appearedAfter <= 1500, qPrintable(QString::number(appearedAfter)));
    QVERIFY2(goneAfter >= 0 && goneAfter <= 1500, qPrintable(QString::number(goneAfter)));
    // The port in use stays selected, wherever the new list puts it.
    QCOMPARE(currentAfterPlug, 1);
    QCOMPARE(currentAfterUnplug, 0);
    QVERIFY(places.pty1.slaveOpen());
}

// The number field ends at 10 while the port in use is 15. Left alone, the field must not turn 15
// into the 10 it shows; typed by the user, the same 10 is a choice.
void TestPorts::numberAboveTen_data()
{
    QTest::addColumn<QString>("typed");     // in the number field; empty: untouched
    QTest::addColumn<int>("portNumber");

    QTest::newRow("OK keeps COM15") << QString() << 15;
    QTest::newRow("10 typed") << "10" << 10;
}

void TestPorts::numberAboveTen()
{
    QFETCH(QString, typed);
    QFETCH(int, portNumber);

    // COM15, beyond the field's 1 to 10, as a port chosen from the list leaves it.
    Places places;
    QVERIFY(places.isValid());
    auto provider = std::make_shared<TablePorts>();
    provider->entries = {entry("ttyUSB3", "", "", "USB-Serial Controller", "Prolific", "")};
    provider->entries[0].path = places.pty1.slavePath();
    SettingsDir settings("[Options]\nCOMserial=15\n", {{15, places.pty1.slavePath()}});
    auto window = start(provider);
    QVERIFY(places.pty1.slaveOpen());

    int shown = 0;
    int selected = -2;
    // PressEnter, the second answer, is for the row "10 typed": COM10 has no device in the
    // settings, so its open fails with a warning. In the other row no box comes and the answer
    // goes unused.
    ModalWatcher answerer({[&](QWidget *w) {
        shown = child<SpinEdit>(*w, "SEdit1")->value();
        selected = child<QListWidget>(*w, "LVports")->currentRow();
        if (!typed.isEmpty()) {
            auto *field = child<SpinEdit>(*w, "SEdit1")->findChild<QLineEdit *>();
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, typed);
        }
        child<QPushButton>(*w, "OKBtn")->click();
    }, PressEnter});
    action(*window, "KomunikaceRS2321")->trigger();

    // The highest value the field allows stands in for 15, while the selected row still shows
    // which port is really in use.
    QCOMPARE(shown, 10);
    QCOMPARE(selected, 0);
    QCOMPARE(window->port().portNumber(), portNumber);
    QCOMPARE(places.pty1.slaveOpen(), portNumber == 15);
    QCOMPARE(answerer.boxes.size(), portNumber == 15 ? 0 : 1);
}

void TestPorts::typedPath_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refused");        // the warning that keeps the dialog open
    QTest::addColumn<QString>("openWarning");    // the warning of a failed open
    QTest::addColumn<Action>("keep");            // the answer to "keep it anyway?"
    QTest::addColumn<QString>("stored");         // COMdevice afterwards; "-": no such line
    QTest::addColumn<int>("openPty");

    // For rows in which the question is never asked.
    const Action none;
    const QString noWarning;
    // 2005 characters, well over the 1024 that the warning gives as the limit.
    const QString longName = QStringLiteral("/dev/") + QString(2000, QLatin1Char('x'));
    QTest::newRow("pseudo-terminal")
        << "{pty2}" << noWarning << noWarning << none << "{pty2}" << 2;
    // This row and the other refused ones leave things as they were: no COMdevice line is written
    // and COM1's port stays open.
    QTest::newRow("directory")
        << "{tmp}" << "{tmp} je adresář, ne sériové zařízení. Zadejte zařízení v něm, nebo vyberte port ze seznamu."
        << noWarning << none << "-" << 1;
    QTest::newRow("regular file")
        << "{tmp}/plain.txt"
        << "{tmp}/plain.txt není sériové zařízení, ale obyčejný soubor nebo jiný druh souboru. "
           "Zadejte zařízení, nebo vyberte port ze seznamu."
        << noWarning << none << "-" << 1;
    QTest::newRow("empty")
        << "" << "Zadejte cestu k zařízení, např. /dev/ttyUSB0, nebo vyberte port ze seznamu."
        << noWarning << none << "-" << 1;
    QTest::newRow("very long")
        << longName << "Cesta k zařízení je příliš dlouhá (nejvýše 1024 znaků)." << noWarning << none << "-" << 1;
    QTest::newRow("relative path")
        << "dev/ttyUSB0" << "„dev/ttyUSB0“ není platná cesta k zařízení. Zadejte celou cestu, např. /dev/ttyUSB0."
        << noWarning << none << "-" << 1;
    // Yes stores a device although it did not open, so no port is open afterwards. With No, as in
    // the next row, nothing is stored and the window goes back to COM1's port.
    QTest::newRow("missing device, kept")
        << "{tmp}/ttyUSB9" << noWarning << notPresent(QStringLiteral("{tmp}/ttyUSB9"), QStringLiteral("{tmp}/ttyUSB9"))
        << click(QMessageBox::Yes) << "{tmp}/ttyUSB9" << 0;
    QTest::newRow("missing device, not kept")
        << "{tmp}/ttyUSB9" << noWarning << notPresent(QStringLiteral("{tmp}/ttyUSB9"), QStringLiteral("{tmp}/ttyUSB9"))
        << click(QMessageBox::No) << "-" << 1;
    // A device that did not open is not kept by a tired Enter.
    QTest::newRow("missing device, Enter")
        << "{tmp}/ttyUSB9" << noWarning << notPresent(QStringLiteral("{tmp}/ttyUSB9"), QStringLiteral("{tmp}/ttyUSB9"))
        << PressEnter << "-" << 1;
}

// Builds the script of answers from the row: type and click OK, then either Enter for the refusal
// and Cancel in the dialog, or Enter for the warning and the row's answer to the question. A box
// outside this script is counted as unexpected.
void TestPorts::typedPath()
{
    QFETCH(QString, typed);
    QFETCH(QString, refused);
    QFETCH(QString, openWarning);
    QFETCH(Action, keep);
    QFETCH(QString, stored);
    QFETCH(int, openPty);

    Places places;
    QVERIFY(places.isValid());
    QFile plain(places.tmp.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    // Opening and closing is enough: the row "regular file" needs a file that exists, not one with
    // contents.
    plain.close();
    const QByteArray options("[Options]\nCOMserial=1\n");
    SettingsDir settings(options, {{1, places.pty1.slavePath()}});
    const QString rest = portsPart(settings, options);
    auto window = start(std::make_shared<TablePorts>());
    QVERIFY(places.pty1.slaveOpen());

    // OK is clicked from the dialog's own event loop: a box it opens must not
    // run inside the watcher's handler, where the watcher cannot answer it.
    QList<Action> actions{[&](QWidget *w) {
        typePath(w, places.fill(typed));
        QMetaObject::invokeMethod(child<QPushButton>(*w, "OKBtn"), &QPushButton::click, Qt::QueuedConnection);
    }};
    QWidget *afterRefusal = nullptr;
    if (!refused.isEmpty()) {
        // After the refusal is answered the watcher should meet the dialog again. The widget is
        // kept so that the check below can tell the dialog from some other window.
        actions << PressEnter << [&](QWidget *w) {
            afterRefusal = w;
            child<QPushButton>(*w, "CancelBtn")->click();
        };
    }
    if (!openWarning.isEmpty())
        actions << PressEnter << keep;
    ModalWatcher answerer(actions);
    action(*window, "KomunikaceRS2321")->trigger();

    QCOMPARE(answerer.unexpected, 0);
    QStringList texts;
    for (const SeenBox &box : answerer.boxes)
        texts << box.text;
    QStringList expected;
    if (!refused.isEmpty())
        expected << places.fill(refused);
    // The order is part of the test: first the reason why the device did not open, then the
    // question whether to keep it.
    if (!openWarning.isEmpty())
        expected << places.fill(openWarning) << Texts::confirmKeepDevice(places.fill(typed));
    QCOMPARE(texts, expected);
    if (!refused.isEmpty()) {
        // The dialog stayed open for a better name.
        QCOMPARE(afterRefusal, &portDialog(*window));
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::Warning);
    }

    // A row marked "-" expects the file exactly as it was, without even an empty COMdevice line.
    QByteArray after = options;
    if (stored != QLatin1String("-"))
        after += "COMdevice=" + places.fill(stored).toLocal8Bit() + '\n';
    QCOMPARE(QString::fromLocal8Bit(settings.contents()), QString::fromLocal8Bit(after) + rest);
    QCOMPARE(places.pty1.slaveOpen(), openPty == 1);
    QCOMPARE(places.pty2.slaveOpen(), openPty == 2);
    QCOMPARE(window->port().isOpen(), openPty != 0);
    // The window's own idea of the chosen device has to agree with the file: empty when nothing
    // was stored, and the typed path when it was kept, even if it did not open.
    QCOMPARE(window->chosenDevice(), stored == QLatin1String("-") ? QString() : places.fill(stored));
}

void TestPorts::storedGarbageIgnored_data()
{
    QTest::addColumn<QByteArray>("device");

    QTest::newRow("relative") << QByteArray("ttyUSB0/x");
    QTest::newRow("directory") << QByteArray("{tmp}");
    QTest::newRow("regular file") << QByteArray("{tmp}/plain.txt");
    // The hexadecimal escape ends at the U, which is no hexadecimal digit, so the name holds a
    // single control character.
    QTest::newRow("control character") << QByteArray("/dev/tty\x01USB0");
    QTest::newRow("very long") << QByteArray("/dev/") + QByteArray(3000, 'y');
}

// A COMdevice that cannot be a device must neither raise a box nor stop the start: COM1 from
// [Ports] is opened as if the line were not there, and the file keeps the unusable line.
void TestPorts::storedGarbageIgnored()
{
    QFETCH(QByteArray, device);

    Places places;
    QVERIFY(places.isValid());
    QFile plain(places.tmp.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A comment, Windows line ends and blanks around the equals sign: things a program would lose
    // if it wrote the file anew. The comparison at the end shows that it did not.
    SettingsDir settings("; hand-edited\r\n[Options]\r\nCOMserial=1\r\nCOMdevice = " + places.fill(device) + "\r\n",
                         {{1, places.pty1.slavePath()}, {5, QStringLiteral("not/a/device")}});
    const QByteArray before = settings.contents();

    QList<SeenBox> seen;
    auto window = start(std::make_shared<TablePorts>(), {}, &seen);
    QCOMPARE(seen.size(), 0);
    QVERIFY(places.pty1.slaveOpen());
    QCOMPARE(window->chosenDevice(), QString());

    // A [Ports] entry that is no device is ignored the same way: COM5 is ttyS4.
    QString deviceFor5;
    ModalWatcher answerer({[&](QWidget *w) {
        child<SpinEdit>(*w, "SEdit1")->setValue(5);
        deviceFor5 = child<QLabel>(*w, "LBdevice")->text();
        child<QPushButton>(*w, "CancelBtn")->click();
    }});
    action(*window, "KomunikaceRS2321")->trigger();
    QCOMPARE(deviceFor5, QStringLiteral("/dev/ttyS4"));

    // Closing the window is the last occasion for writing the settings, so the file is compared
    // after it.
    window->close();
    QCOMPARE(settings.contents(), before);
}

// Each row describes a failed open by hand: errno, Qt's error, the device and perhaps a lock file.
// The cause and the whole warning are expected from that, so no real port has to fail.
void TestPorts::failureMessages_data()
{
    QTest::addColumn<int>("error");              // errno
    QTest::addColumn<int>("qtError");
    QTest::addColumn<QString>("device");         // "{file}": a real file of the given mode
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("lockName");       // in the test's lock directory; empty: none
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("text");

    using C = PortDiagnosis::Cause;
    // Qt reports this one error for a refused access as well as for a busy port. The rows using it
    // expect different causes, which the errno has to decide.
    const int permission = QSerialPort::PermissionError;
    const QString usb = QStringLiteral("/dev/ttyUSB7");
    const QString first = QStringLiteral("Chyba otevření  COM3  \n");
    const QString busyEnd = QStringLiteral(".\nUkončete ho a zvolte port znovu v nabídce Přenos → Nastavení RS232.");

    // Mode 0660 lets the group read and write, so joining the group helps and the warning gives
    // the command for it.
    QTest::newRow("EACCES, the group may open")
        << EACCES << permission << "{file}" << 0660 << QString() << QByteArray() << int(C::PermissionDenied)
        << first + "Přístup k zařízení {file} byl odepřen: otevřít ho smějí jen členové skupiny {group}.\n"
                   "Přidejte svého uživatele do skupiny příkazem\n"
                   "    sudo usermod -aG {group} $USER\n"
                   "a pak se odhlaste a znovu přihlaste: členství ve skupině platí až od nového přihlášení.";
    QTest::newRow("EACCES, only the owner may open")
        << EACCES << permission << "{file}" << 0600 << QString() << QByteArray() << int(C::PermissionDenied)
        << first + "Přístup k zařízení {file} byl odepřen. Nepomůže ani členství ve skupině {group}: "
                   "zařízení smí otevřít jen jeho vlastník.\nPožádejte správce systému o úpravu práv zařízení.";
    // Reading alone is not enough for a serial line, so membership in the group must not be
    // offered as a cure; writing alone, in the next row, is not either.
    QTest::newRow("EACCES, the group may only read")
        << EACCES << permission << "{file}" << 0640 << QString() << QByteArray() << int(C::PermissionDenied)
        << first + "Přístup k zařízení {file} byl odepřen. Nepomůže ani členství ve skupině {group}: "
                   "zařízení smí otevřít jen jeho vlastník.\nPožádejte správce systému o úpravu práv zařízení.";
    QTest::newRow("EACCES, the group may only write")
        << EACCES << permission << "{file}" << 0620 << QString() << QByteArray() << int(C::PermissionDenied)
        << first + "Přístup k zařízení {file} byl odepřen. Nepomůže ani členství ve skupině {group}: "
                   "zařízení smí otevřít jen jeho vlastník.\nPožádejte správce systému o úpravu práv zařízení.";
    // The blanks before the number and the line end after it belong to the lock file's form and
    // must not keep the number from being read.
    QTest::newRow("EBUSY, the lock file names the holder")
        << EBUSY << permission << usb << 0 << "LCK..ttyUSB7" << QByteArray("      {pid}\n") << int(C::Busy)
        << first + "Port /dev/ttyUSB7 používá jiný program: sleep (PID {pid})" + busyEnd;
    QTest::newRow("EBUSY, no lock file")
        << EBUSY << permission << usb << 0 << QString() << QByteArray() << int(C::Busy)
        << first + "Port /dev/ttyUSB7 používá jiný program" + busyEnd;
    // Far above the highest process number Linux gives out, so no such program can be running. The
    // port still counts as busy, but no holder is named.
    QTest::newRow("EBUSY, lock of an ended program")
        << EBUSY << permission << usb << 0 << "LCK..ttyUSB7" << QByteArray("  999999999\n") << int(C::Busy)
        << first + "Port /dev/ttyUSB7 používá jiný program" + busyEnd;
    // Here the file's name is made from the path below /dev with its slash replaced, and it holds
    // three lines. The warning names "sleep", the program really running under that number, not
    // the name on the second line.
    QTest::newRow("Qt's lock, held by another program")
        << EEXIST << permission << "/dev/pts/77" << 0 << "LCK..pts_77" << QByteArray("{pid}\nnavelo-cfg\nhost\n")
        << int(C::Busy) << first + "Port /dev/pts/77 používá jiný program: sleep (PID {pid})" + busyEnd;
    QTest::newRow("ENOENT")
        << ENOENT << int(QSerialPort::DeviceNotFoundError) << usb << 0 << QString() << QByteArray()
        << int(C::NotPresent) << notPresent(QStringLiteral("COM3"), usb);
    QTest::newRow("other: the system's text")
        << EIO << int(QSerialPort::OpenError) << usb << 0 << QString() << QByteArray() << int(C::Other)
        << first + "Systém hlásí: " + QString::fromLocal8Bit(std::strerror(EIO));
    // Without an errno there is no system text to show, so Qt's own description takes its place.
    QTest::newRow("other, no errno: Qt's text")
        << 0 << int(QSerialPort::UnsupportedOperationError) << usb << 0 << QString() << QByteArray()
        << int(C::Other) << first + "Systém hlásí: Qt's own words";
}

void TestPorts::failureMessages()
{
    QFETCH(int, error);
    QFETCH(int, qtError);
    QFETCH(QString, device);
    QFETCH(int, mode);
    QFETCH(QString, lockName);
    QFETCH(QByteArray, lock);
    QFETCH(int, cause);
    QFETCH(QString, text);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The device's group as stat tells it: dialout where there is one.
    const QString file = dir.filePath(QStringLiteral("ttyUSB7"));
    QString group;
    // Only the access rows need a file that exists, because there the advice depends on its mode
    // and group. The other rows name a device that is not looked at on disk by this test.
    if (device == QLatin1String("{file}")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const ::group *dialout = ::getgrnam("dialout");
        const gid_t gid = dialout ? dialout->gr_gid : ::getgid();
        QCOMPARE(::chown(QFile::encodeName(file).constData(), ::geteuid(), gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
        group = groupName(gid);
        device = file;
    }
    const QString pid = QString::number(m_holder.processId());
    DiagnosisPlaces places;
    // Points the diagnosis at a directory of this test, so that lock files of programs really
    // running on the computer do not change the result.
    places.lockDirs = {dir.filePath(QStringLiteral("lock"))};
    QVERIFY(QDir().mkpath(places.lockDirs[0]));
    if (!lockName.isEmpty()) {
        // The file object ends with this block, which writes its contents out before the diagnosis
        // reads them.
        QFile f(places.lockDirs[0] + QLatin1Char('/') + lockName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lock.replace("{pid}", pid.toLatin1()));
    }

    PortFailure failure;
    failure.device = device;
    failure.error = QSerialPort::SerialPortError(qtError);
    failure.errorString = QStringLiteral("Qt's own words");
    failure.systemError = error;
    // Filled in even for errno 0, for which the C library has a text as well. The last row expects
    // Qt's words and so shows that this text is not used then.
    failure.systemErrorText = QString::fromLocal8Bit(std::strerror(error));
    const PortDiagnosis d = diagnosePortFailure(failure, places);
    QCOMPARE(int(d.cause), cause);
    text.replace(QLatin1String("{file}"), file).replace(QLatin1String("{group}"), group).replace(QLatin1String("{pid}"), pid);
    QCOMPARE(Texts::portOpenFailed(QStringLiteral("COM3"), d), text);
}

void TestPorts::realPermissionDenied_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0660") << 0660;
    // A serial line is read and written: a group that may only read cannot use it.
    QTest::newRow("0640") << 0640;
}

// Provokes a real refusal instead of a described one. Root may open the device whatever its mode,
// so a child process gives up root and tries; the parent waits for its report and makes the
// comparisons.
void TestPorts::realPermissionDenied()
{
    QFETCH(int, mode);

    if (::geteuid() != 0)
        QSKIP("not root: no unprivileged user to switch to, and no real EACCES to provoke as one's own user");
    Pty pty;
    QVERIFY(pty.isValid());
    const QByteArray slave = QFile::encodeName(pty.slavePath());
    QCOMPARE(::chmod(slave.constData(), mode_t(mode)), 0);
    struct stat st;
    // Read before the fork: the group the warning should name is the one the device really has.
    QCOMPARE(::stat(slave.constData(), &st), 0);

    // The open runs as "nobody" in a child; the parent only reads its findings.
    int out[2];
    QCOMPARE(::pipe(out), 0);
    // The child shares the test's state as a copy, so it uses no test macros. It sends one line of
    // findings through the pipe and leaves with _exit(), which skips the destructors and exit
    // handlers that belong to the parent.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(out[0]);
        QByteArray report;
        // The order is needed: once setuid() has given up root, the groups can no longer be
        // changed. Clearing the extra groups matters too, since one kept from root might open the
        // device.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            report = "skip:cannot become user 65534: " + QByteArray(std::strerror(errno));
        } else {
            SerialChannel channel;
            if (channel.open(pty.slavePath())) {
                // A single word without bars: the parent then finds one part instead of five and
                // the test fails, as it should if the open went through.
                report = "opened";
            } else {
                const PortDiagnosis d = diagnosePortFailure(channel.lastFailure());
                // Five parts between bars: cause, group, errno, whether the group may open the
                // device, and the warning. The parent splits them in this order.
                report = QByteArray::number(int(d.cause)) + '|' + d.group.toLocal8Bit() + '|'
                    + QByteArray::number(channel.lastFailure().systemError) + '|' + (d.groupMayOpen ? "1" : "0") + '|'
                    + Texts::portOpenFailed(pty.slavePath(), d).toUtf8();
            }
        }
        const ssize_t written = ::write(out[1], report.constData(), size_t(report.size()));
        ::_exit(written == report.size() ? 0 : 1);
    }
    ::close(out[1]);
    QByteArray report;
    char chunk[512];
    ssize_t n;
    // Ends when no write end of the pipe is left open. The parent closed its own copy just before;
    // with that still open, read() would go on waiting after the child had gone.
    while ((n = ::read(out[0], chunk, sizeof chunk)) > 0)
        report.append(chunk, int(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child exits with 0 only if its whole report was written, so a cut report is noticed here
    // before it is taken apart.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (report.startsWith("skip:"))
        QSKIP(report.constData() + 5);

    const QList<QByteArray> parts = report.split('|');
    QCOMPARE(parts.size(), 5);
    QCOMPARE(parts[0].toInt(), int(PortDiagnosis::Cause::PermissionDenied));
    QCOMPARE(QString::fromLocal8Bit(parts[1]), groupName(st.st_gid));
    QCOMPARE(parts[2].toInt(), EACCES);
    // Of the three modes just 0660 gives the group both reading and writing; the advice to join
    // the group, checked below, depends on the same condition.
    QCOMPARE(parts[3] == "1", mode == 0660);
    const QString shown = QString::fromUtf8(parts[4]);
    QCOMPARE(shown.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Chyba otevření  ") + pty.slavePath() + QStringLiteral("  "));
    QCOMPARE(shown.contains(QStringLiteral("sudo usermod -aG ") + groupName(st.st_gid) + QStringLiteral(" $USER")), mode == 0660);
}

void TestPorts::realBusy()
{
    // Running as root, the tty's exclusive mode does not stop a second open;
    // the lock file Qt writes does, and it names this very program.
    Pty pty;
    QVERIFY(pty.isValid());
    SerialChannel holder;
    QVERIFY(holder.open(pty.slavePath()));
    SerialChannel second;
    QVERIFY(!second.open(pty.slavePath()));
    const PortDiagnosis d = diagnosePortFailure(second.lastFailure());
    QCOMPARE(d.cause, PortDiagnosis::Cause::Busy);
    QFile comm(QStringLiteral("/proc/self/comm"));
    QVERIFY(comm.open(QIODevice::ReadOnly));
    // Asked from the kernel, which cuts a program's name to 15 characters, instead of taken from
    // the application's name, which may be longer. The line end is trimmed off.
    const QString self = QString::fromLocal8Bit(comm.readAll().trimmed());
    QCOMPARE(d.holderPid, QCoreApplication::applicationPid());
    QCOMPARE(d.holderName, self);
    QCOMPARE(Texts::portOpenFailed(QStringLiteral("COM5"), d),
             QStringLiteral("Chyba otevření  COM5  \nPort %1 používá jiný program: %2 (PID %3).\n"
                            "Ukončete ho a zvolte port znovu v nabídce Přenos → Nastavení RS232.")
                 .arg(pty.slavePath(), self).arg(d.holderPid));
}

void TestPorts::lineComesBack_data()
{
    QTest::addColumn<bool>("underBench");
    QTest::newRow("window idle") << false;
    QTest::newRow("the bench open meanwhile") << true;
}

// A pulled adapter is said when it goes, before any command, and its port
// opened again once the same name leads to a device again; while the bench
// holds the ports, only once the bench is closed.
void TestPorts::lineComesBack()
{
    QFETCH(bool, underBench);
    Places places;
    QVERIFY(places.isValid());
    // The settings hold the name of a link, so the test can take the device away and later put
    // another one behind the same name.
    const QString link = places.fill(QStringLiteral("{tmp}/adapter"));
    QVERIFY(places.link(link, places.pty1.slavePath()));
    SettingsDir settings("[Options]\nCOMserial=1\nCOMdevice=" + link.toLocal8Bit() + '\n');
    auto window = start(std::make_shared<TablePorts>());
    MainWindow &form = *window;
    const QLabel *port = child<QLabel>(form, "LBport");
    const QLabel *result = child<QLabel>(form, "LBresult");
    QVERIFY(places.pty1.slaveOpen());
    QCOMPARE(port->text(), Texts::portStatus(link, link));

    // Pulling the adapter takes two steps: closing the master hangs up the open line, and removing
    // the link leaves nothing to find under the chosen name.
    places.pty1.closeMaster();
    QVERIFY(QFile::remove(link));
    QTRY_VERIFY_WITH_TIMEOUT(port->text().startsWith(QStringLiteral("Převodník odpojen: ")), 3000);
    QCOMPARE(port->text(), Texts::portGoneStatus(link, link));
    // What brings it back, on a line whose width it has: nothing of it cut.
    QVERIFY2(result->text().startsWith(QStringLiteral("Port se otevře znovu, až převodník připojíte ")),
             qPrintable(result->text()));
    // The window widens for a longer line once its layout has run, which is
    // an event of its own after the text's change.
    for (const QLabel *line : {port, result})
        QTRY_VERIFY2_WITH_TIMEOUT(line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width(),
                                  qPrintable(line->text()), 3000);
    // Nothing behind the name: nothing opened, and the status stays.
    QTest::qWait(3 * PortWatch::LookIntervalMs);
    QVERIFY(!form.port().isOpen());
    QCOMPARE(port->text(), Texts::portGoneStatus(link, link));

    // Becomes null when the bench window is destroyed, which is what the test waits for after
    // closing it.
    QPointer<QWidget> bench;
    if (underBench) {
        // The start-up values: the bench asks first.
        ModalWatcher answerer({click(QMessageBox::Yes)});
        action(form, "Seriemodulu1")->trigger();
        QCOMPARE(answerer.boxes.size(), 1);
        bench = form.findChild<QWidget *>(QStringLiteral("BenchWindow1"));
        QVERIFY(bench);
    }
    // The same name now leads to the other pseudo-terminal, as when an adapter comes back as a
    // different device.
    QVERIFY(places.link(link, places.pty2.slavePath()));
    if (underBench) {
        // Three rounds of the watch pass with the device present. That the port is still closed
        // afterwards shows that the open bench holds the watch back, not that the watch has yet to
        // look.
        QTest::qWait(3 * PortWatch::LookIntervalMs);
        QVERIFY(!form.port().isOpen());
        QVERIFY(!places.pty2.slaveOpen());
        bench->close();
        QTRY_VERIFY(!bench);
    }
    QTRY_VERIFY_WITH_TIMEOUT(form.port().isOpen(), 3000);
    QVERIFY(places.pty2.slaveOpen());
    QCOMPARE(port->text(), Texts::portStatus(link, link));
    if (!underBench) {
        QVERIFY2(result->text().startsWith(QStringLiteral("Převodník znovu připojen, port otevřen: ")),
                 qPrintable(result->text()));
    }
    // Neither the loss nor the return changes the choice itself.
    QCOMPARE(form.chosenDevice(), link);
}

void TestPorts::unplugWhileIdle_data()
{
    QTest::addColumn<bool>("byDevice");
    QTest::newRow("device by its by-id name") << true;
    QTest::newRow("COM1 of [Ports]") << false;
}

// Loses the device with no command running, then checks that commands answer with the reason and
// that OK in the port dialog, with nothing changed in it, brings the line back.
void TestPorts::unplugWhileIdle()
{
    QFETCH(bool, byDevice);

    Places places;
    QVERIFY(places.isValid());
    const QString link = places.fill(QString::fromLatin1(FtdiA));
    QVERIFY(places.link(link, places.pty1.slavePath()));
    const QByteArray options = "[Options]\nCOMserial=1\n" + (byDevice ? "COMdevice=" + link.toLocal8Bit() + '\n' : QByteArray());
    SettingsDir settings(options, {{1, places.pty1.slavePath()}});
    auto window = start(std::make_shared<TablePorts>());
    MainWindow &form = *window;
    QVERIFY(places.pty1.slaveOpen());
    // The warning names the port the way it was chosen: by the device's name alone, or by number
    // and path.
    const QString lost = lostLine(byDevice ? link : QStringLiteral("COM1, ") + places.pty1.slavePath());

    places.pty1.closeMaster();
    // The window has to notice the loss by itself: no command has been sent up to here.
    QTRY_VERIFY_WITH_TIMEOUT(form.port().wasLost(), 3000);

    struct Command { const char *name; QString text; };
    const Command commands[] = {
        {"Testzvuku1", lost},
        {"BTtest1", lost},
        {"Nastdatazmodulu1", QStringLiteral("Chyba čtení dat !\n") + lost},
    };
    // Runs the commands one after another on the lost port. Each has to show its one warning and
    // leave the engine idle, or the next could not start.
    for (const Command &command : commands) {
        ModalWatcher answerer({PressEnter});
        // The names in the table belong partly to buttons and partly to menu actions, so a button
        // is looked for first.
        if (auto *button = form.findChild<QPushButton *>(QLatin1String(command.name)))
            button->click();
        else
            action(form, command.name)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(answerer.boxes.size() == 1 && form.engine().isIdle(), 10000);
        QCOMPARE(answerer.boxes[0].text, command.text);
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::Warning);
    }

    // Plugged in again, the adapter may come back under another name; its
    // by-id name, or the edited [Ports] entry, leads to it.
    if (byDevice)
        QVERIFY(places.link(link, places.pty2.slavePath()));
    else
        settings.write("[Options]\nCOMserial=1\n", {{1, places.pty2.slavePath()}});
    ModalWatcher answerer({[](QWidget *w) { child<QPushButton>(*w, "OKBtn")->click(); }});
    action(form, "KomunikaceRS2321")->trigger();
    QCOMPARE(answerer.boxes.size(), 0);
    QVERIFY(form.port().isOpen());
    QVERIFY(!form.port().wasLost());
    QVERIFY(places.pty2.slaveOpen());
    child<QPushButton>(form, "BTtest1")->click();
    QByteArray received;
    // The request may arrive in pieces, so each new try adds what has come since. Its arrival on
    // the second pseudo-terminal shows that commands now go to the device that came back.
    QTRY_COMPARE((received += places.pty2.readAvailable()), QByteArray("@G0000*"));
    // The hexadecimal escape ends at the asterisk, so four bytes are sent.
    QVERIFY(places.pty2.send("VK\x1A*"));
    QTRY_COMPARE(child<QLabel>(form, "LBverze1")->text(), QStringLiteral("KV 1.10"));
    QCOMPARE(answerer.boxes.size(), 0);
}

void TestPorts::portDialogLayout()
{
    Pty pty;
    QVERIFY(pty.isValid());
    SettingsDir settings({}, {{1, pty.slavePath()}});
    auto window = startWithSystemPorts();
    PortDialog &dialog = portDialog(*window);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("COM port"));

    QString deviceWhileShown;
    QString deviceFor5;
    int shownValue = 0;
    bool okDefault = false;
    QRect frame;
    QList<QWidget *> chain;
    // Size on the screen, focus and default button are settled only while the dialog is shown, so
    // they are read here. The number is changed to 5 last, after the values for COM1 have been
    // noted.
    ModalWatcher answerer({[&](QWidget *w) {
        QCOMPARE(w, &dialog);
        okDefault = child<QPushButton>(dialog, "OKBtn")->isDefault() && dialog.focusWidget() == child<QPushButton>(dialog, "OKBtn");
        frame = dialog.frameGeometry();
        shownValue = child<SpinEdit>(dialog, "SEdit1")->value();
        deviceWhileShown = child<QLabel>(dialog, "LBdevice")->text();
        QWidget *f = child<QPushButton>(dialog, "OKBtn");
        // The focus chain is a ring, so the walk ends when it is back at OK; the limit of ten ends
        // it if it never gets there. Line edits are left out, which drops the path field and the
        // edit inside the number field.
        do {
            if (f->focusPolicy() & Qt::TabFocus && !f->inherits("QLineEdit"))
                chain.append(f);
            f = f->nextInFocusChain();
        } while (f != child<QPushButton>(dialog, "OKBtn") && chain.size() < 10);
        child<SpinEdit>(dialog, "SEdit1")->setValue(5);
        deviceFor5 = child<QLabel>(dialog, "LBdevice")->text();
        PressEscape(w);
    }});
    action(*window, "KomunikaceRS2321")->trigger();

    // Grown by the port list and the path field above the old controls.
    QCOMPARE(dialog.size(), QSize(440, 321));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of difference is allowed, because the centre of an even width or height falls
    // between two pixels.
    QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= 1);
    QCOMPARE(shownValue, 1);
    QCOMPARE(deviceWhileShown, pty.slavePath());
    // The label follows the number at once, without OK, and shows the device of a number the
    // settings do not list.
    QCOMPARE(deviceFor5, settings.missingDevice(5));
    QCOMPARE(chain, QList<QWidget *>({child<QPushButton>(dialog, "OKBtn"), child<QPushButton>(dialog, "CancelBtn"),
                                      child<SpinEdit>(dialog, "SEdit1"), child<QListWidget>(dialog, "LVports")}));

    // The old controls keep their places relative to each other.
    const int dx = 92, dy = 196;
    // With the shift added, OK is expected at 39 + 92 = 131 and 76 + 196 = 272. A label's size
    // here is a lower bound, and 0 leaves it to the text alone; the other controls have to match
    // exactly.
    const struct { QWidget *w; QRect g; QString text; } table[] = {
        {child<QLabel>(dialog, "LBports"), {8, 6, 0, 0}, QStringLiteral("Porty v systému:")},
        {child<QListWidget>(dialog, "LVports"), {8, 24, 424, 120}, QString()},
        {child<QLabel>(dialog, "LBpath"), {8, 152, 0, 0}, QStringLiteral("Zařízení:")},
        {child<QLineEdit>(dialog, "EDpath"), {8, 168, 424, 22}, QString()},
        {child<QLabel>(dialog, "LBbar1"), {40 + dx, 28 + dy, 45, 13}, QStringLiteral("port COM")},
        {child<QPushButton>(dialog, "OKBtn"), {39 + dx, 76 + dy, 75, 25}, QStringLiteral("OK")},
        {child<QPushButton>(dialog, "CancelBtn"), {143 + dx, 76 + dy, 75, 25}, QStringLiteral("Cancel")},
        {child<SpinEdit>(dialog, "SEdit1"), {96 + dx, 24 + dy, 49, 22}, QString()},
    };
    for (const auto &row : table) {
        QCOMPARE(row.w->pos(), row.g.topLeft());
        if (auto *l = qobject_cast<QLabel *>(row.w)) {
            QCOMPARE(l->text(), row.text);
            // A label may be larger than listed, since fonts differ, but never smaller than its
            // text needs.
            QVERIFY(l->width() >= qMax(row.g.width(), l->sizeHint().width()));
            QVERIFY(l->height() >= qMax(row.g.height(), l->sizeHint().height()));
            continue;
        }
        QCOMPARE(row.w->size(), row.g.size());
        if (auto *b = qobject_cast<QPushButton *>(row.w))
            QCOMPARE(b->text(), row.text);
    }
    QVERIFY(okDefault);
    QCOMPARE(child<SpinEdit>(dialog, "SEdit1")->toolTip(), QStringLiteral("Vyberte číslo přestavníku"));
    QCOMPARE(child<SpinEdit>(dialog, "SEdit1")->minimum(), 1);
    QCOMPARE(child<SpinEdit>(dialog, "SEdit1")->maximum(), 10);
}

// A number outside the field's range is shown as the nearest end of it, 10 for 15 and 1 for -2;
// numbers within it are shown as they are.
void TestPorts::portDialogShowsNumberInUse_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("shown");

    QTest::newRow("15 shows 10") << QByteArray("[Options]\nCOMserial=15\n") << 10;
    QTest::newRow("-2 shows 1") << QByteArray("[Options]\nCOMserial=-2\n") << 1;
    QTest::newRow("3") << QByteArray("[Options]\nCOMserial=3\n") << 3;
}

void TestPorts::portDialogShowsNumberInUse()
{
    QFETCH(QByteArray, options);
    QFETCH(int, shown);

    SettingsDir settings(options);
    // The settings give these numbers no device, so the start may warn; Enter answers that before
    // the dialog is opened.
    auto window = startWithSystemPorts({PressEnter});
    int value = 0;
    ModalWatcher answerer({[&](QWidget *w) {
        value = child<SpinEdit>(portDialog(*window), "SEdit1")->value();
        child<QPushButton>(portDialog(*window), "CancelBtn")->click();
        Q_UNUSED(w);
    }});
    action(*window, "KomunikaceRS2321")->trigger();
    QCOMPARE(value, shown);
}

// The window starts with COM3. Rows that end with OK or Enter move to the typed number, while
// those that dismiss the dialog have to stay at 3 with the first pseudo-terminal open, although 2
// was typed.
void TestPorts::portDialogAnswers_data()
{
    QTest::addColumn<int>("typed");        // 0: left as shown; -1: field emptied
    QTest::addColumn<Action>("answer");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<int>("openPty");      // which pty is open afterwards; 0: none
    QTest::addColumn<QString>("warning");  // the port a warning names; empty: none

    const Action ok = [](QWidget *w) { child<QPushButton>(*w, "OKBtn")->click(); };
    const Action enter = PressEnter;
    const Action cancel = [](QWidget *w) { child<QPushButton>(*w, "CancelBtn")->click(); };
    QTest::newRow("OK takes the number") << 2 << ok << 2 << 2 << QString();
    QTest::newRow("Enter is OK") << 2 << enter << 2 << 2 << QString();
    QTest::newRow("OK, port fails") << 4 << ok << 4 << 0 << QStringLiteral("COM4");
    // An emptied field is not refused but counts as the lowest number. COM1 leads to the same
    // pseudo-terminal as COM3, so the port number tells the two apart.
    QTest::newRow("empty field is 1") << -1 << ok << 1 << 1 << QString();
    QTest::newRow("Cancel") << 2 << cancel << 3 << 1 << QString();
    QTest::newRow("Escape") << 2 << PressEscape << 3 << 1 << QString();
    QTest::newRow("close box") << 2 << CloseBox << 3 << 1 << QString();
}

void TestPorts::portDialogAnswers()
{
    QFETCH(int, typed);
    QFETCH(Action, answer);
    QFETCH(int, portNumber);
    QFETCH(int, openPty);
    QFETCH(QString, warning);

    Pty pty1, pty2;
    QVERIFY(pty1.isValid() && pty2.isValid());
    // COM3 and COM1 both lead to the first pty, COM2 to the second.
    SettingsDir settings("[Options]\nCOMserial=3\n",
                      {{1, pty1.slavePath()}, {2, pty2.slavePath()}, {3, pty1.slavePath()}});
    auto window = startWithSystemPorts();
    QVERIFY(pty1.slaveOpen());
    const QByteArray fileBefore = settings.contents();

    // The number goes straight into the field's inner line edit, as the spin field itself could
    // not be set to "empty". The Enter after it answers the warning in the row where COM4 fails to
    // open.
    ModalWatcher answerer({[&](QWidget *w) {
        SpinEdit *field = child<SpinEdit>(portDialog(*window), "SEdit1");
        if (typed == -1)
            field->findChild<QLineEdit *>()->setText(QString());
        else if (typed != 0)
            field->findChild<QLineEdit *>()->setText(QString::number(typed));
        answer(w);
    }, PressEnter});
    action(*window, "KomunikaceRS2321")->trigger();

    QVERIFY(!portDialog(*window).isVisible());
    QCOMPARE(window->port().portNumber(), portNumber);
    QCOMPARE(pty1.slaveOpen(), openPty == 1);
    QCOMPARE(pty2.slaveOpen(), openPty == 2);
    QCOMPARE(window->port().isOpen(), openPty != 0);
    QCOMPARE(answerer.boxes.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QCOMPARE(answerer.boxes[0].text, notPresent(warning, settings.missingDevice(portNumber)));
    // The number taken with OK is in use at once but not yet in the file while the window is open.
    QCOMPARE(settings.contents(), fileBefore);
}

void TestPorts::portDialogOkWithoutChangeReopens()
{
    Pty pty1, pty2;
    QVERIFY(pty1.isValid() && pty2.isValid());
    SettingsDir settings({}, {{1, pty1.slavePath()}});
    auto window = startWithSystemPorts();
    QVERIFY(pty1.slaveOpen());

    // COM1 now names the other pty: only a fresh open can reach it.
    settings.write({}, {{1, pty2.slavePath()}});
    ModalWatcher answerer({[&](QWidget *w) { child<QPushButton>(*w, "OKBtn")->click(); }});
    action(*window, "KomunikaceRS2321")->trigger();

    QCOMPARE(window->port().portNumber(), 1);
    QVERIFY(!pty1.slaveOpen());
    QVERIFY(pty2.slaveOpen());
    QVERIFY(window->port().isOpen());
    // An open port alone could still be the wrong one; the request has to come out at the second
    // pseudo-terminal.
    child<QPushButton>(*window, "BTtest1")->click();
    QByteArray received;
    QTRY_COMPARE((received += pty2.readAvailable()), QByteArray("@G0000*"));
}

QTEST_MAIN(TestPorts)
#include "tst_ports.moc"
