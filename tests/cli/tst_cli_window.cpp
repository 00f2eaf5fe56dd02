// The window's two items for the configuration file: saving what the
// controls show and loading a file back into the controls, and nothing else.

#include "ConfigFile.h"
#include "MainWindow.h"
#include "ModalWatcher.h"
#include "Program.h"
#include "PseudoTerminal.h"
#include "SettingsDir.h"
#include "SpinEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QTemporaryDir>
#include "Child.h"

#include <QtTest>

namespace {

struct Shown
{
    bool mechanika;
    int predzvaneni;
    int pokles;
    int reset;
    bool polovina;
    bool operator==(const Shown &o) const
    {
        return mechanika == o.mechanika && predzvaneni == o.predzvaneni && pokles == o.pokles && reset == o.reset
            && polovina == o.polovina;
    }
};

Shown controls(MainWindow &form)
{
    return {child<QCheckBox>(form, "CBmechanika")->isChecked(),
            child<SpinEdit>(form, "SEpredzvaneni")->currentValue(),
            child<SpinEdit>(form, "SEpoklesCas")->currentValue(), child<SpinEdit>(form, "SEreset1")->currentValue(),
            child<QCheckBox>(form, "CBpolovinaDIR")->isChecked()};
}

void show(MainWindow &form, const Shown &s)
{
    child<QCheckBox>(form, "CBmechanika")->setChecked(s.mechanika);
    child<SpinEdit>(form, "SEpredzvaneni")->setValue(s.predzvaneni);
    child<SpinEdit>(form, "SEpoklesCas")->setValue(s.pokles);
    child<SpinEdit>(form, "SEreset1")->setValue(s.reset);
    child<QCheckBox>(form, "CBpolovinaDIR")->setChecked(s.polovina);
}

} // namespace

class TestCliWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(); }
    void saveThenLoadRoundTrips();
    void badFileLeavesControls();
};

void TestCliWindow::saveThenLoadRoundTrips()
{
    Pty pty;
    QVERIFY(pty.isValid());
    SettingsDir settings({}, {{1, pty.slavePath()}});
    QTemporaryDir dir;
    // Watching from the start: a port warning at start-up is closed and seen, not waited on.
    ModalWatcher watcher;
    MainWindow form;
    form.show();
    QVERIFY2(watcher.boxes.isEmpty(), qPrintable(watcher.boxes.value(0).text));
    const QByteArray imageBefore(reinterpret_cast<const char *>(form.configuration().bytes.data()), ConfigImage::Size);

    const Shown saved{true, 40, 1, 137, false};
    show(form, saved);
    const QString path = dir.filePath(QStringLiteral("okno.json"));
    watcher.expectAction(Answers::chooseFile(path));
    child<QAction>(form, "Uloitkonfiguracidosouboru1")->trigger();
    QCOMPARE(watcher.modalsSeen, 1);
    QCOMPARE(watcher.boxes.size(), 0);

    // The file is the command line's: navelo-cli can write it to a module.
    const ConfigFile::Parsed file = ConfigFile::load(path);
    QVERIFY(file.error.ok());
    QCOMPARE(file.values.predzvaneni(), 40);
    QCOMPARE(file.values.poklesCas(), 1);
    QCOMPARE(file.values.reset(), 137);
    QVERIFY(file.values.mechanika());
    QVERIFY(!file.values.polovinaDir());

    show(form, {false, 3, 20, 10, true});
    watcher.expectAction(Answers::chooseFile(path));
    child<QAction>(form, "Nastkonfiguracizesouboru1")->trigger();
    QCOMPARE(watcher.modalsSeen, 2);
    QVERIFY(controls(form) == saved);

    // Only the controls: the image and the line are untouched.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(form.configuration().bytes.data()), ConfigImage::Size),
             imageBefore);
    QTest::qWait(3 * 70);
    QCOMPARE(pty.readAvailable(), QByteArray());
    QCOMPARE(watcher.unexpected, 0);
}

void TestCliWindow::badFileLeavesControls()
{
    Pty pty;
    QVERIFY(pty.isValid());
    SettingsDir settings({}, {{1, pty.slavePath()}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zly.json"));
    QFile bad(path);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"format": "kv8-config", "format_version": 1, "predzvaneni": 12, "pokles_zavor": 30,
                 "reset": 40, "mechanicke_zavory": true, "poloautomaticke_rizeni": true})");
    bad.close();

    ModalWatcher watcher;
    MainWindow form;
    form.show();
    QVERIFY2(watcher.boxes.isEmpty(), qPrintable(watcher.boxes.value(0).text));
    const Shown before = controls(form);
    watcher.expectAction(Answers::chooseFile(path));
    watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Nastkonfiguracizesouboru1")->trigger();
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Warning);
    QVERIFY2(watcher.boxes[0].text.contains(QStringLiteral("\"pokles_zavor\" = 30 je mimo rozsah 1 až 20")),
             qPrintable(watcher.boxes[0].text));
    QVERIFY(controls(form) == before);
}

QTEST_MAIN(TestCliWindow)
#include "tst_cli_window.moc"
