// "Série modulů…" against kv8-sim processes, each on its own pseudo-terminal:
// rows that run side by side and keep their results without a box, their
// names kept per adapter, the record's line per row, a module that appears
// later started once, and the close that asks while rows run.

#include "E2eSupport.h"

#include "BenchRow.h"
#include "BenchWindow.h"
#include "JobTemplate.h"
#include "JsonLines.h"
#include "Program.h"
#include "WindowLog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace e2e;

namespace {

QList<QJsonObject> programLines(const QString &path)
{
    QList<QJsonObject> lines = jsonLinesOfFile(path);
    lines.removeIf([](const QJsonObject &line) {
        return line.value(QStringLiteral("operation")).toString() != QLatin1String("program");
    });
    return lines;
}

PortEntry port(const QString &path, const QString &serialNumber)
{
    PortEntry entry;
    entry.systemName = QFileInfo(path).fileName();
    entry.path = path;
    entry.serialNumber = serialNumber;
    return entry;
}

// 9/3/60 s, mechanical barriers on; no sound.
JobTemplate benchJob()
{
    JobTemplate job;
    job.values.setValue(ConfigField::Predzvaneni, 9);
    job.values.setValue(ConfigField::PoklesZavor, 3);
    job.values.setValue(ConfigField::Reset, 60);
    job.values.setValue(ConfigField::Mechanika, 1);
    job.values.setValue(ConfigField::PolovinaDir, 0);
    job.origin = QStringLiteral("ze souboru prejezd.json");
    return job;
}

bool idle(const BenchWindow &bench)
{
    return bench.runningRows().isEmpty();
}

} // namespace

class TestE2eBench : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsRunSideBySide();
    void startsWhenModuleAnswers();
    void closeWhileRowsRunAsks();
};

void TestE2eBench::initTestCase()
{
    setUpApplication();
    QLocale::setDefault(QLocale::c());
}

// Two modules and a silent one: PASS, PASS, FAIL in the rows, no box; each
// module holds the job; one record line per row, named as the row.
void TestE2eBench::rowsRunSideBySide()
{
    QTemporaryDir files;
    const QString log = files.filePath(QStringLiteral("record.jsonl"));
    Kv8Sim first({QStringLiteral("--version-byte"), QStringLiteral("0x1A")});
    Kv8Sim second({QStringLiteral("--version-byte"), QStringLiteral("0x1B"), QStringLiteral("--reply-jitter-ms"),
                   QStringLiteral("0-60")});
    Kv8Sim silent({QStringLiteral("--drop-every"), QStringLiteral("1")});
    for (Kv8Sim *sim : {&first, &second, &silent}) {
        const QString error = sim->start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    SettingsDir settings("[Bench]\nA2=Místo 2\n");
    ModalWatcher watcher;
    WindowLog record;
    record.open(log);
    BenchWindow bench({port(first.ptyPath(), QStringLiteral("A1")), port(second.ptyPath(), QStringLiteral("A2")),
                       port(silent.ptyPath(), QStringLiteral("A3"))},
                      benchJob(), true, record);
    bench.show();
    QCOMPARE(bench.findChild<QLineEdit *>(QStringLiteral("LEname2"))->text(), QStringLiteral("Místo 2"));
    QVERIFY(bench.findChild<QLabel *>(QStringLiteral("LBbenchSound"))->text().contains(QStringLiteral("žádný")));

    bench.findChild<QPushButton *>(QStringLiteral("BTstartAll"))->click();
    QCOMPARE(bench.runningRows().size(), 3);
    QVERIFY(WaitFor([&] { return idle(bench); }, 90000));
    const QList<BenchRow *> &rows = bench.rows();
    QCOMPARE(rows[0]->result(), BenchRow::Result::Passed);
    QCOMPARE(rows[1]->result(), BenchRow::Result::Passed);
    QCOMPARE(rows[2]->result(), BenchRow::Result::Failed);
    QCOMPARE(rows[0]->firmware(), QStringLiteral("KV 1.10"));
    QCOMPARE(rows[1]->firmware(), QStringLiteral("KV 1.11"));
    QCOMPARE(rows[2]->firmware(), QString());
    QVERIFY(!rows[2]->reason().isEmpty());
    QCOMPARE(bench.findChild<QLabel *>(QStringLiteral("LBresult1"))->text(), QStringLiteral("V POŘÁDKU"));
    QCOMPARE(bench.findChild<QLabel *>(QStringLiteral("LBresult3"))->text(), QStringLiteral("CHYBA"));
    QCOMPARE(bench.findChild<QLabel *>(QStringLiteral("LBcounters"))->text(),
             QStringLiteral("hotovo 3 (2 v pořádku, 1 chyba)"));
    QCOMPARE(watcher.modalsSeen, 0);
    SaveShot(bench, QStringLiteral("bench"));

    for (Kv8Sim *sim : {&first, &second}) {
        QVERIFY(sim->stop());
        QCOMPARE(sim->configDump().mid(18, 3).toHex(' '), QByteArray("09 03 3c"));
    }
    const QList<QJsonObject> lines = programLines(log);
    QCOMPARE(lines.size(), 3);
    QMap<QString, QJsonObject> byDevice;
    for (const QJsonObject &line : lines)
        byDevice[line.value(QStringLiteral("device")).toString()] = line;
    QCOMPARE(byDevice[second.ptyPath()].value(QStringLiteral("label")).toString(), QStringLiteral("Místo 2"));
    QCOMPARE(byDevice[second.ptyPath()].value(QStringLiteral("adapter_serial")).toString(), QStringLiteral("A2"));
    QVERIFY(byDevice[second.ptyPath()].value(QStringLiteral("duration_seconds")).toDouble() > 0);
    QCOMPARE(byDevice[second.ptyPath()].value(QStringLiteral("firmware")).toString(), QStringLiteral("KV 1.11"));
    QCOMPARE(byDevice[first.ptyPath()].value(QStringLiteral("outcome")).toString(), QStringLiteral("done"));
    QVERIFY(!byDevice[silent.ptyPath()].contains(QStringLiteral("firmware")));
    QVERIFY(byDevice[silent.ptyPath()].value(QStringLiteral("outcome")).toString() != QLatin1String("done"));

    // A name given is kept with the adapter's serial number.
    auto *name = bench.findChild<QLineEdit *>(QStringLiteral("LEname1"));
    name->setText(QStringLiteral("Místo 1"));
    emit name->editingFinished();
    QVERIFY2(settings.contents().contains("A1=Místo 1\n"), settings.contents().constData());
    QVERIFY(settings.contents().contains("A2=Místo 2\n"));
}

// With "Spustit, jakmile modul odpoví" on, a module that appears later (its
// adapter plugged in) is programmed once, however long it stays; once it is
// gone, the next one on that port is programmed too.
void TestE2eBench::startsWhenModuleAnswers()
{
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyKV8"));
    SettingsDir settings;
    ModalWatcher watcher;
    WindowLog record;
    BenchWindow bench({port(device, QString())}, benchJob(), true, record);
    bench.show();
    bench.findChild<QCheckBox *>(QStringLiteral("CBautoStart"))->setChecked(true);
    QTest::qWait(1500);
    QCOMPARE(bench.tally().done(), 0);

    for (int module = 1; module <= 2; ++module) {
        Kv8Sim sim;
        const QString error = sim.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QFile::remove(device);
        QVERIFY(QFile::link(sim.ptyPath(), device));
        const bool done = WaitFor([&] { return bench.tally().done() == module; }, 20000);
        QVERIFY2(done, qPrintable(bench.rows()[0]->step() + QString::number(bench.tally().done())));
        QCOMPARE(bench.rows()[0]->result(), BenchRow::Result::Passed);
        // It keeps answering the row's questions, and is not programmed again.
        QTest::qWait(3500);
        QCOMPARE(bench.tally().done(), module);
        QCOMPARE(sim.countReceived(Finish), 1);
        QVERIFY(sim.stop());
        QCOMPARE(sim.configDump().mid(18, 3).toHex(' '), QByteArray("09 03 3c"));
    }
    QCOMPARE(watcher.modalsSeen, 0);
}

// Closing while a row runs names it and asks, No the default; Yes stops it.
void TestE2eBench::closeWhileRowsRunAsks()
{
    Kv8Sim sim({QStringLiteral("--reply-delay-ms"), QStringLiteral("60")});
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    SettingsDir settings("[Bench]\nB7=Místo 3\n");
    ModalWatcher watcher;
    WindowLog record;
    QPointer<BenchWindow> bench = new BenchWindow({port(sim.ptyPath(), QStringLiteral("B7"))}, benchJob(), false, record);
    bench->show();
    bench->findChild<QPushButton *>(QStringLiteral("BTstart1"))->click();
    QVERIFY(WaitFor([&] { return sim.received().size() >= 3; }, 10000));

    watcher.expectAction(Answers::PressEnter);
    QVERIFY(!bench->close());
    QCOMPARE(watcher.boxes.size(), 1);
    QVERIFY2(watcher.boxes[0].text.contains(QStringLiteral("Místo 3")), qPrintable(watcher.boxes[0].text));
    QVERIFY(bench && bench->isVisible());
    QCOMPARE(bench->runningRows(), QStringList{QStringLiteral("Místo 3")});

    watcher.expectAction(Answers::click(QMessageBox::Yes));
    QVERIFY(bench->close());
    QVERIFY(WaitFor([&] { return bench.isNull(); }, 5000));
    // Nothing more reaches the module once the window is gone.
    const int sent = sim.received().size();
    QTest::qWait(1000);
    QCOMPARE(sim.received().size(), sent);
    QCOMPARE(watcher.boxes.size(), 2);
}

QTEST_MAIN(TestE2eBench)
#include "tst_e2e_bench.moc"
