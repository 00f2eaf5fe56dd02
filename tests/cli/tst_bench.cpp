// navelo-cli program on several ports at once and module after module
// (--watch), the real binary against kv8-sim processes: each good module
// holds exactly what was asked, a bad line fails alone with its own message
// and exit code, and no line waits for another.

#include "CliRunner.h"
#include "JsonLines.h"
#include "Kv8Sim.h"
#include "ModuleFrames.h"
#include "SoundImage.h"
#include "SoundImport.h"
#include "StartImage.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// The configuration every module gets, and what its bytes 16..31 then are.
const QByteArray Config = R"({"format": "kv8-config", "format_version": 1, "predzvaneni": 20, "pokles_zavor": 9,
                             "reset": 60, "mechanicke_zavory": false, "poloautomaticke_rizeni": true})";
const QMap<int, int> Written{{16, 0xFB}, {18, 20}, {19, 9}, {20, 60}};

// 22050 Hz 8-bit mono with the usual 44-byte header.
QByteArray WavFile(int samples)
{
    QByteArray body;
    for (int i = 0; i < samples; ++i)
        body += char((i * 37 + i / 97) & 0xFF);
    auto le = [](quint32 v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b += char(v >> (8 * i));
        return b;
    };
    return "RIFF" + le(36 + samples, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(22050, 4) + le(22050, 4)
           + le(1, 2) + le(8, 2) + "data" + le(samples, 4) + body;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The module's bytes 16..31 and sound memory against what was asked.
void CheckModule(Kv8Sim &sim, const SoundImage &sound)
{
    QVERIFY(sim.stop());
    QCOMPARE(sim.configDump().mid(16, 16).toHex(' '), StartMemory(Written).mid(16, 16).toHex(' '));
    const QByteArray image(reinterpret_cast<const char *>(sound.bytes.data()), SoundImage::UploadedSamples);
    QCOMPARE(sim.soundDump().left(SoundImage::UploadedSamples).toHex(), image.toHex());
}

// Files every test uses: the configuration, a sound and the record.
struct Files
{
    Files()
    {
        WriteFile(config(), Config);
        WriteFile(sound(), WavFile(4000));
        importSoundFile(sound(), image);
    }
    QString config() const { return dir.filePath(QStringLiteral("modul.json")); }
    QString sound() const { return dir.filePath(QStringLiteral("ton.wav")); }
    QString log() const { return dir.filePath(QStringLiteral("zaznam.jsonl")); }
    QList<QJsonObject> records() const { return jsonLinesOfFile(log()); }

    QTemporaryDir dir;
    SoundImage image;
};

std::unique_ptr<Kv8Sim> StartSim(const QStringList &options)
{
    auto sim = std::make_unique<Kv8Sim>(QStringList{"--config-init", StartInit()} + options);
    const QString error = sim->start();
    return error.isEmpty() ? std::move(sim) : nullptr;
}

} // namespace

class TestBench : public QObject
{
    Q_OBJECT
private slots:
    void fourLinesAtOnce();
    void stopDuringParallelUpload();
    void badInput_data();
    void badInput();
    void watchSeries();
};

// Four modules at once: clean, slow, faulty and silent. The good three
// hold the configuration and the sound; the silent one fails alone, first;
// the clean one ends long before the slow one.
void TestBench::fourLinesAtOnce()
{
    Files files;
    struct Line
    {
        const char *name;
        QStringList options;
    };
    const QList<Line> lines{{"clean", {}},
                            {"slow", {"--reply-delay-ms", "150"}},
                            {"faulty", {"--drop", "40", "--repeat-reply", "300"}},
                            {"silent", {"--drop-every", "1"}}};
    std::vector<std::unique_ptr<Kv8Sim>> sims;
    QStringList arguments{"--fast", "--events", "--log", files.log()};
    for (const Line &line : lines) {
        sims.push_back(StartSim(line.options));
        QVERIFY2(sims.back(), line.name);
        arguments << "--port" << sims.back()->ptyPath();
    }
    arguments << "program" << "--config" << files.config() << "--sound" << files.sound() << "--verify";

    const CliRun run = RunCli(arguments, QString(), 500000);
    QCOMPARE(run.exitCode, 3);
    const QString silent = sims[3]->ptyPath();
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("Modul na %1 neodpověděl ani po opakováních: čtení konfigurace nedokončeno\n").arg(silent));

    QStringList endOrder;
    QMap<QString, QJsonObject> ends;
    for (const QJsonObject &event : jsonLines(run.out)) {
        if (event.value("event") != QLatin1String("end"))
            continue;
        endOrder << event.value("port").toString();
        ends.insert(event.value("port").toString(), event);
    }
    QCOMPARE(endOrder.size(), 4);
    QCOMPARE(endOrder.first(), silent);
    QVERIFY(endOrder.indexOf(sims[0]->ptyPath()) < endOrder.indexOf(sims[1]->ptyPath()));
    for (int i = 0; i < 3; ++i) {
        const QJsonObject end = ends.value(sims[size_t(i)]->ptyPath());
        QCOMPARE(end.value("exit_code").toInt(), 0);
        QCOMPARE(end.value("steps_done").toArray(), QJsonArray({"config", "verify", "sound"}));
    }
    QCOMPARE(ends.value(silent).value("exit_code").toInt(), 3);
    QCOMPARE(ends.value(silent).value("error").toObject().value("kind").toString(), QStringLiteral("no_answer"));
    QCOMPARE(ends.value(silent).value("failed_step").toString(), QStringLiteral("config"));

    // One record line per module, each naming its own port and the firmware
    // its own module answered: none for the silent one.
    const QList<QJsonObject> records = files.records();
    QCOMPARE(records.size(), 4);
    for (const QJsonObject &record : records) {
        const bool good = record.value("port").toString() != silent;
        QCOMPARE(record.value("outcome").toString(), good ? QStringLiteral("done") : QStringLiteral("no_answer"));
        QCOMPARE(record.value("firmware").toString(), good ? QStringLiteral("KV 1.10") : QString());
        QVERIFY(record.value("duration_seconds").toDouble() > 0);
        if (good)
            QCOMPARE(record.value("config_after").toString(), QString::fromLatin1(StartMemory(Written).mid(16, 16).toHex(' ')));
    }
    for (int i = 0; i < 3; ++i)
        CheckModule(*sims[size_t(i)], files.image);
}

// Ctrl+C during a parallel upload: every port stops between frames and says
// what its module holds.
void TestBench::stopDuringParallelUpload()
{
    Files files;
    std::vector<std::unique_ptr<Kv8Sim>> sims;
    QStringList arguments;
    for (int i = 0; i < 2; ++i) {
        sims.push_back(StartSim({}));
        QVERIFY(sims.back());
        arguments << "--port" << sims.back()->ptyPath();
    }
    QProcess cli;
    StartCli(cli, arguments + QStringList{"program", "--config", files.config(), "--sound", files.sound()});
    const auto uploading = [&](const Kv8Sim &sim) {
        const QList<QByteArray> frames = sim.received();
        return std::count_if(frames.begin(), frames.end(), [](const QByteArray &f) { return f.startsWith("@E"); }) >= 3;
    };
    QVERIFY(WaitFor([&] { return uploading(*sims[0]) && uploading(*sims[1]); }, 60000));
    const qsizetype before0 = sims[0]->received().size();
    const qsizetype before1 = sims[1]->received().size();
    QCOMPARE(::kill(pid_t(cli.processId()), SIGINT), 0);
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitCode(), 130);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    for (const auto &sim : sims) {
        const QString line = QStringLiteral("Přerušeno (SIGINT): konfigurace v modulu na %1 je zapsaná, zvuk je ale "
                                            "neúplný; nahrajte ho znovu\n").arg(sim->ptyPath());
        QVERIFY2(err.contains(line), qPrintable(err));
    }
    QTest::qWait(300);
    QVERIFY(sims[0]->received().size() <= before0 + 2);
    QVERIFY(sims[1]->received().size() <= before1 + 2);
}

void TestBench::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");   // %PTY: the module's port, %DIR: the files' folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");         // what stderr begins with
    QTest::addColumn<bool>("programmed");         // the module on %PTY

    QTest::newRow("a port given twice")
        << QStringList{"--port", "%PTY", "--ports", "%DIR/../x,%PTY", "program", "--config", "%DIR/modul.json"} << 1
        << "Port %PTY je zadán dvakrát" << false;
    QTest::newRow("an unreadable sound")
        << QStringList{"--port", "%PTY", "--port", "%DIR/b", "program", "--sound", "%DIR/nic.wav"} << 5
        << "Zvukový soubor %DIR/nic.wav nelze použít: soubor nebo složka neexistuje" << false;
    QTest::newRow("a port that cannot be opened fails alone")
        << QStringList{"--port", "%DIR/chybi", "--port", "%PTY", "program", "--config", "%DIR/modul.json"} << 2
        << "Port %DIR/chybi nelze otevřít: zařízení %DIR/chybi neexistuje" << true;
}

// Bad input is refused before anything is sent; a port that does not open
// fails alone.
void TestBench::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(bool, programmed);

    Files files;
    auto sim = StartSim({});
    QVERIFY(sim);
    for (QString &a : arguments)
        a.replace("%PTY", sim->ptyPath()).replace("%DIR", files.dir.path());
    const CliRun run = RunCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    message.replace("%PTY", sim->ptyPath()).replace("%DIR", files.dir.path());
    QVERIFY2(QString::fromUtf8(run.err).startsWith(message), run.err.constData());
    QTest::qWait(100);
    QVERIFY(sim->stop());
    QCOMPARE(sim->configDump().mid(16, 16).toHex(' '),
             StartMemory(programmed ? Written : QMap<int, int>{}).mid(16, 16).toHex(' '));
    if (!programmed)
        QCOMPARE(sim->received().size(), 0);
}

// --watch on a slot with no module yet: the module that appears is
// programmed once, however long it stays; taken away and replaced, the new
// one is programmed and recorded with its own firmware; --count 2 ends after
// two.
void TestBench::watchSeries()
{
    Files files;
    const QString slot = files.dir.filePath(QStringLiteral("slot1"));
    QProcess cli;
    StartCli(cli, {"--fast", "--watch", "--count", "2", "--port", slot, "--log", files.log(), "--label", "P{n} {port}",
                   "program", "--config", files.config()});
    QVERIFY(cli.waitForStarted());
    QTest::qWait(1500);

    const auto plugIn = [&](Kv8Sim &sim) { return QFile::link(sim.ptyPath(), slot); };
    auto first = StartSim({});
    QVERIFY(first);
    QVERIFY(plugIn(*first));
    QVERIFY(WaitFor([&] { return files.records().size() == 1; }, 30000));
    // It stays plugged in: asked for its version, never programmed again.
    QTest::qWait(3000);
    QCOMPARE(first->countReceived(Write(20, 60)), 1);
    QCOMPARE(files.records().size(), 1);

    QVERIFY(first->stop());
    QVERIFY(QFile::remove(slot));
    // Another firmware: the record names each module's own.
    auto second = StartSim({"--version-byte", "0x1B"});
    QVERIFY(second);
    QVERIFY(plugIn(*second));
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);

    const QList<QJsonObject> records = files.records();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].value("label").toString(), QStringLiteral("P1 %1").arg(slot));
    QCOMPARE(records[1].value("label").toString(), QStringLiteral("P2 %1").arg(slot));
    QCOMPARE(records[0].value("firmware").toString(), QStringLiteral("KV 1.10"));
    QCOMPARE(records[1].value("firmware").toString(), QStringLiteral("KV 1.11"));
    QCOMPARE(second->countReceived(Write(20, 60)), 1);
    QVERIFY(second->stop());
    QCOMPARE(second->configDump().mid(16, 16).toHex(' '), StartMemory(Written).mid(16, 16).toHex(' '));
}

QTEST_GUILESS_MAIN(TestBench)
#include "tst_bench.moc"
