// What the window shares with navelo-cli: the configuration file, which its
// two items save from the controls and load back into them and nothing
// else; and the record of operations ([Options] LogFile=).

#include "Child.h"
#include "ConfigFile.h"
#include "JsonLines.h"
#include "Kv8Sim.h"
#include "MainWindow.h"
#include "ModalWatcher.h"
#include "Program.h"
#include "PseudoTerminal.h"
#include "SettingsDir.h"
#include "SettingsFile.h"
#include "SpinEdit.h"
#include "StartImage.h"
#include "TraceFormat.h"
#include "WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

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
    void recordsItsOperations();
    void recordThatCannotBeWritten();
    void tracesTheLine();
    void traceThatCannotBeWritten();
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
    QCOMPARE(file.values.value(ConfigField::Predzvaneni), 40);
    QCOMPARE(file.values.value(ConfigField::PoklesZavor), 1);
    QCOMPARE(file.values.value(ConfigField::Reset), 137);
    QCOMPARE(file.values.value(ConfigField::Mechanika), 1);
    QCOMPARE(file.values.value(ConfigField::PolovinaDir), 0);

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

namespace {

// The fields a test looks at, the time and the program's name left out.
QJsonObject Fields(QJsonObject line)
{
    line.remove(QStringLiteral("time"));
    line.remove(QStringLiteral("program"));
    return line;
}

} // namespace

// With LogFile= set, the window writes a line per operation, as navelo-cli
// does: the firmware once known, the bytes before and after a write, the
// sound file of an upload.
void TestCliWindow::recordsItsOperations()
{
    Kv8Sim sim({QStringLiteral("--reply-delay-ms"), QStringLiteral("0"), QStringLiteral("--config-init"), StartInit()});
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("zaznam.jsonl"));
    SettingsDir settings("[Options]\nFastTransfer=1\nLogFile=" + log.toUtf8() + "\n", {{1, sim.ptyPath()}});
    ModalWatcher watcher;
    MainWindow form;
    form.show();
    QVERIFY2(watcher.boxes.isEmpty(), qPrintable(watcher.boxes.value(0).text));
    // The upload writes the whole sound memory: about a minute at fast pace.
    auto answered = [&](int boxes, int timeoutMs = 60000) {
        return WaitFor([&] { return watcher.boxes.size() >= boxes && !QApplication::activeModalWidget(); }, timeoutMs);
    };
    // What the window showed, for a failure's message.
    auto seen = [&] {
        QStringList texts;
        for (const auto &box : watcher.boxes)
            texts << box.text;
        const QWidget *modal = QApplication::activeModalWidget();
        return QStringLiteral("boxes: [%1], open: %2, unexpected: %3")
            .arg(texts.join(QStringLiteral(" | ")), modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("none"))
            .arg(watcher.unexpected);
    };

    // "Test comm." until the module answered. The query waits its three
    // ticks and is never repeated; a machine busy enough can hold the
    // simulator past them, and the window then records a query without an
    // answer (and shows no box). Those lines are this test's too.
    int unanswered = 0;
    for (;;) {
        child<QPushButton>(form, "BTtest1")->click();
        QVERIFY2(WaitFor([&] { return form.engine().isIdle(); }, 30000), qPrintable(seen()));
        if (child<QLabel>(form, "LBverze1")->text() == QLatin1String("KV 1.10"))
            break;
        QVERIFY2(++unanswered < 3, qPrintable(seen()));
    }
    watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Nastdatazmodulu1")->trigger();
    QVERIFY2(answered(1), qPrintable(seen()));
    child<SpinEdit>(form, "SEreset1")->setValue(60);
    watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Uloitdatadomodulu1")->trigger();
    QVERIFY2(answered(2), qPrintable(seen()));
    const QString sound = dir.filePath(QStringLiteral("zvuk.wav"));
    {
        QFile f(sound);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("RIFF\0\0\0\0WAVEdata\0\0\0\0", 20) + QByteArray(3000, 'x'));
    }
    watcher.expectAction(Answers::chooseFile(sound));
    child<QAction>(form, "Nast1")->trigger();
    watcher.expectAction(Answers::click(QMessageBox::Yes));
    watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Uloitzvukovzznam1")->trigger();
    QVERIFY2(answered(4, 240000), qPrintable(seen()));
    QCOMPARE(watcher.boxes[3].text, QStringLiteral("Zvuková data uložena "));

    QList<QJsonObject> lines = jsonLinesOfFile(log);
    QCOMPARE(lines.size(), 4 + unanswered);
    for (const QJsonObject &line : lines)
        QVERIFY(QDateTime::fromString(line.value("time").toString(), Qt::ISODate).isValid());
    const QString pty = sim.ptyPath();
    // The module's sixteen bytes, and those the write left: reset 60 s.
    const QByteArray before = StartMemory().mid(16, 16).toHex(' ');
    const QByteArray after = StartMemory({{20, 60}}).mid(16, 16).toHex(' ');
    auto line = [&](const QByteArray &json) {
        return QJsonDocument::fromJson(
                   QByteArray(json).replace("%PTY", pty.toUtf8()).replace("%MODULE", before).replace("%AFTER", after))
            .object();
    };
    for (; unanswered > 0; --unanswered) {
        QCOMPARE(Fields(lines.takeFirst()),
                 line(R"({"port": "COM1", "device": "%PTY", "operation": "version", "outcome": "no_answer"})"));
    }
    QCOMPARE(Fields(lines[0]), line(R"({"port": "COM1", "device": "%PTY", "operation": "version",
                                        "firmware": "KV 1.10", "outcome": "done"})"));
    QCOMPARE(Fields(lines[1]), line(R"({"port": "COM1", "device": "%PTY", "operation": "read",
                                        "firmware": "KV 1.10", "config_before": "%MODULE", "outcome": "done"})"));
    QCOMPARE(Fields(lines[2]), line(R"({"port": "COM1", "device": "%PTY", "operation": "write",
                                        "firmware": "KV 1.10", "config_before": "%MODULE",
                                        "config_after": "%AFTER",
                                        "outcome": "done"})"));
    QFile file(sound);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject upload = line(R"({"port": "COM1", "device": "%PTY", "operation": "upload", "firmware": "KV 1.10",
                                  "sound_samples": 3001, "sound_seconds": 0.136, "outcome": "done"})");
    upload.insert("sound_file", QDir::toNativeSeparators(sound));
    upload.insert("sound_sha256",
                  QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    QCOMPARE(Fields(lines[3]), upload);
    QCOMPARE(watcher.unexpected, 0);
}

// Nothing is sent when the line could not be written, and the user is told
// why, in Czech.
void TestCliWindow::recordThatCannotBeWritten()
{
    Pty pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    SettingsDir settings("[Options]\nLogFile=" + dir.path().toUtf8() + "\n", {{1, pty.slavePath()}});
    ModalWatcher watcher;
    MainWindow form;
    form.show();
    QVERIFY2(watcher.boxes.isEmpty(), qPrintable(watcher.boxes.value(0).text));
    watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Nastdatazmodulu1")->trigger();
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("Záznam operací %1 nelze zapsat: je to složka, ne soubor\n"
                                                   "Přenos nebyl spuštěn.")
                                        .arg(QDir::toNativeSeparators(dir.path())));
    QVERIFY(form.engine().isIdle());
    QTest::qWait(3 * 70);
    QCOMPARE(pty.readAvailable(), QByteArray());
}

// [Options] TraceFile= traces the line from the start; the transfer menu's
// item shows it, turns it off, and on again with a file chosen.
void TestCliWindow::tracesTheLine()
{
    Kv8Sim sim({QStringLiteral("--reply-delay-ms"), QStringLiteral("0")});
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("linka.trace"));
    SettingsDir settings("[Options]\nTraceFile=" + trace.toUtf8() + "\n", {{1, sim.ptyPath()}});
    ModalWatcher watcher;
    MainWindow form;
    form.show();
    QVERIFY2(watcher.boxes.isEmpty(), qPrintable(watcher.boxes.value(0).text));
    auto *item = child<QAction>(form, "Zaznamkomunikace1");
    QCOMPARE(item->text().remove(QLatin1Char('&')), QStringLiteral("Záznam komunikace…"));
    QVERIFY(item->isChecked());

    watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Nastdatazmodulu1")->trigger();
    QVERIFY(WaitFor([&] { return watcher.boxes.size() == 1 && !QApplication::activeModalWidget(); }, 30000));
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("Data načteny "));
    QFile file(trace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int errorLine = 0;
    const std::optional<TraceFormat::Trace> parsed = TraceFormat::parse(file.readAll(), &errorLine);
    QVERIFY2(parsed, qPrintable(QString::number(errorLine)));
    QVERIFY(!parsed->header.program.isEmpty());
    QCOMPARE(parsed->header.port, QStringLiteral("COM1"));
    QCOMPARE(parsed->header.device, sim.ptyPath());
    QCOMPARE(parsed->header.pacing, QStringLiteral("classic"));
    // A busy computer may make the engine repeat a frame and read the bytes
    // back; the trace holds whatever went out, and every address was read.
    QList<QByteArray> sent;
    int answered = 0;
    for (const TraceFormat::Event &e : parsed->events) {
        if (e.kind == TraceFormat::Event::Kind::Sent && e.fields.value(QStringLiteral("op")) == QLatin1String("read"))
            sent.append(e.bytes);
        if (e.kind == TraceFormat::Event::Kind::Engine
            && (e.name == QLatin1String("taken") || e.name == QLatin1String("late") || e.name == QLatin1String("doubtful")))
            ++answered;
    }
    QCOMPARE(sent, sim.received());
    QCOMPARE(QSet<QByteArray>(sent.cbegin(), sent.cend()).size(), 16);
    QVERIFY2(answered >= 16, qPrintable(QString::number(answered)));

    item->trigger();
    QVERIFY(!item->isChecked());
    QVERIFY(SettingsFile(settings.path()).traceFilePath().isEmpty());
    const QString another = dir.filePath(QStringLiteral("dalsi.trace"));
    watcher.expectAction(Answers::chooseFile(another));
    item->trigger();
    QVERIFY(item->isChecked());
    QCOMPARE(SettingsFile(settings.path()).traceFilePath(), another);
    QFile begun(another);
    QVERIFY(begun.open(QIODevice::ReadOnly));
    QVERIFY(begun.readAll().startsWith("# navelo-trace 1\n"));
    QVERIFY(sim.stop());
    QCOMPARE(watcher.unexpected, 0);
}

// Told once, in a box; the read still goes on to its own box.
void TestCliWindow::traceThatCannotBeWritten()
{
    Kv8Sim sim({QStringLiteral("--reply-delay-ms"), QStringLiteral("0")});
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    SettingsDir settings("[Options]\nTraceFile=" + dir.path().toUtf8() + "\n", {{1, sim.ptyPath()}});
    ModalWatcher watcher;
    watcher.expectAction(Answers::click(QMessageBox::Ok));
    MainWindow form;
    form.show();
    watcher.expectAction(Answers::click(QMessageBox::Ok));
    child<QAction>(form, "Nastdatazmodulu1")->trigger();
    QVERIFY(WaitFor([&] { return watcher.boxes.size() == 2 && !QApplication::activeModalWidget(); }, 30000));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("Záznam komunikace %1 nelze zapsat: je to složka, ne soubor. "
                                                   "Přenos pokračuje bez záznamu.")
                                        .arg(QDir::toNativeSeparators(dir.path())));
    QCOMPARE(watcher.boxes[1].icon, QMessageBox::Information);
    QCOMPARE(watcher.boxes[1].text, QStringLiteral("Data načteny "));
    QTest::qWait(300);
    QCOMPARE(watcher.boxes.size(), 2);
    QVERIFY(sim.stop());
    // Each of the sixteen bytes was asked for (a busy computer may add a
    // repeat and a read-back).
    const QList<QByteArray> received = sim.received();
    QCOMPARE(QSet<QByteArray>(received.cbegin(), received.cend()).size(), 16);
    QCOMPARE(watcher.unexpected, 0);
}

QTEST_MAIN(TestCliWindow)
#include "tst_cli_window.moc"
