// The real navelo-cli binary against kv8-sim over a pseudo-terminal: what
// each command prints, its exit code, the frames the module received and the
// module's memory afterwards.

#include "E2eSupport.h"
#include "LanguageEnvironment.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "SettingsDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace e2e;

namespace {

// Both options on (bits 1 and 2 clear, the other six at 1), times 12, 7 and
// 150 s, and in the held bytes values that look like frame bytes.
const QString ModuleInit = QStringLiteral(
    "16=0xF9,17=0x5A,18=12,19=7,20=150,21=0x2A,22=0x40,23=0x24,24=0x59,"
    "25=0xFF,26=0x30,27=0x01,28=0x80,29=0x7F,30=0xA5,31=0x0D");

const QByteArray Version("@G0000*");
const QByteArray Finish("@X0000*");
const QByteArray SoundTest("@T0000*");

QByteArray Read(int address) { return Command('R', quint8(address)); }
QByteArray Write(int address, int value) { return Command('W', quint8(address), quint8(value), quint8(address)); }

QList<QByteArray> Reads()
{
    QList<QByteArray> frames;
    for (int a = 16; a <= 31; ++a)
        frames << Read(a);
    return frames;
}

// The module's bytes 16..31 after ModuleInit with `changes`, as W frames.
QList<QByteArray> Writes(const QMap<int, int> &changes)
{
    const QStringList pairs = ModuleInit.split(QLatin1Char(','));
    QList<QByteArray> frames;
    for (const QString &pair : pairs) {
        const int address = pair.section(QLatin1Char('='), 0, 0).toInt();
        const int value = pair.section(QLatin1Char('='), 1).toInt(nullptr, 0);
        frames << Write(address, changes.value(address, value));
    }
    return frames;
}

struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CliRun RunCli(const QStringList &arguments, const QString &stderrFile = QString(), int timeoutMs = 60000)
{
    QProcess process;
    // The rows hold the Czech texts.
    process.setProcessEnvironment(languageEnvironment(QStringLiteral("cs_CZ.UTF-8")));
    if (!stderrFile.isEmpty())
        process.setStandardErrorFile(stderrFile, QIODevice::Append);
    process.start(QStringLiteral(NAVELO_CLI_PATH), arguments);
    CliRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QStringList Substituted(QStringList list, const QString &from, const QString &to)
{
    for (QString &s : list)
        s.replace(from, to);
    return list;
}

// A module started from ModuleInit (plus `options`), with a settings
// directory of its own so that no real port is ever the default.
struct Rig
{
    explicit Rig(const QStringList &options = {})
        : sim(QStringList{QStringLiteral("--config-init"), ModuleInit} + options)
    {
    }
    QString start()
    {
        const QString error = sim.start();
        settings = std::make_unique<SettingsDir>();
        return error;
    }
    QString filePath(const char *name) const { return files.filePath(QLatin1String(name)); }

    Kv8Sim sim;
    std::unique_ptr<SettingsDir> settings;
    QTemporaryDir files;
};

#define START(rig)                                                                        \
    do {                                                                                  \
        const QString error_ = (rig).start();                                             \
        QVERIFY2(error_.isEmpty(), qPrintable(error_));                                   \
    } while (false)

bool WriteFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QByteArray ConfigText(int predzvaneni, int pokles, int reset, bool mechanika, bool poloaut)
{
    return QStringLiteral(R"({"format": "kv8-config", "format_version": 1, "predzvaneni": %1, "pokles_zavor": %2,
        "reset": %3, "mechanicke_zavory": %4, "poloautomaticke_rizeni": %5})")
        .arg(predzvaneni)
        .arg(pokles)
        .arg(reset)
        .arg(QLatin1String(mechanika ? "true" : "false"), QLatin1String(poloaut ? "true" : "false"))
        .toUtf8();
}

const QByteArray ReadOutput = "verze modulu: KV 1.10\n"
                              "čas předzvánění (predzvaneni): 12 s\n"
                              "čas poklesu závor (pokles_zavor): 7 s\n"
                              "čas resetu signalizace (reset): 150 s\n"
                              "mechanické závory, var. zvuk (mechanicke_zavory): ano\n"
                              "poloaut. řízení (zhlaví) (poloautomaticke_rizeni): ano\n";

} // namespace

using Changes = QMap<int, int>;

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void json_data();
    void json();
    void badInputSendsNothing_data();
    void badInputSendsNothing();
    void verifyFindsDifference_data();
    void verifyFindsDifference();
    void moduleSilent_data();
    void moduleSilent();
    void ports_data();
    void ports();
    void portsAsTheDialogListsThem();
    void portGoneDuringRead();
    void progressOnlyOnTerminal();
    void uploadWhole();

private:
    QByteArray m_initialMemory;
};

void TestCli::initTestCase()
{
    Rig rig;
    START(rig);
    // kv8-sim announces its pty before it takes SIGTERM over; a stop at
    // once would kill it without its dumps.
    QTest::qWait(300);
    QVERIFY(rig.sim.stop());
    m_initialMemory = rig.sim.configDump();
    QCOMPARE(m_initialMemory.size(), 256);
    QCOMPARE(quint8(m_initialMemory[18]), quint8(12));
}

void TestCli::commands_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QStringList>("arguments");   // %FILE is a file in the rig's directory
    QTest::addColumn<QByteArray>("fileBefore");   // written to %FILE first, unless empty
    QTest::addColumn<QString>("out");             // stdout; %FILE as above
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<Changes>("memory");          // module bytes that change
    QTest::addColumn<QByteArray>("fileAfter");    // %FILE afterwards, unless empty

    const QStringList none;
    QTest::newRow("version") << none << QStringList{"version"} << QByteArray() << "verze modulu: KV 1.10\n"
                             << QList<QByteArray>{Version} << Changes{} << QByteArray();
    QTest::newRow("version 2.1") << QStringList{"--version-byte", "0x21"} << QStringList{"version"} << QByteArray()
                                 << "verze modulu: KV 2.1\n" << QList<QByteArray>{Version} << Changes{}
                                 << QByteArray();
    QTest::newRow("read") << none << QStringList{"read"} << QByteArray() << QString::fromUtf8(ReadOutput)
                          << QList<QByteArray>{Version} + Reads() << Changes{} << QByteArray();
    QTest::newRow("read -o")
        << none << QStringList{"read", "-o", "%FILE"} << QByteArray() << "Konfigurace uložena do souboru %FILE\n"
        << QList<QByteArray>{Version} + Reads() << Changes{}
        << QByteArray("{\n    \"format\": \"kv8-config\",\n    \"format_version\": 1,\n    \"version\": \"KV 1.10\",\n"
                      "    \"predzvaneni\": 12,\n    \"pokles_zavor\": 7,\n    \"reset\": 150,\n"
                      "    \"mechanicke_zavory\": true,\n    \"poloautomaticke_rizeni\": true\n}\n");
    // Mechanika off sets bit 1; the held bytes go back as the module had them.
    const Changes fileChanges{{16, 0xFB}, {18, 20}, {19, 9}, {20, 60}};
    QTest::newRow("write FILE") << none << QStringList{"write", "%FILE"} << ConfigText(20, 9, 60, false, true)
                                << "Konfigurace zapsána do modulu\n"
                                << Reads() + Writes(fileChanges) + QList<QByteArray>{Finish} << fileChanges
                                << QByteArray();
    QTest::newRow("write FILE --quiet") << none << QStringList{"--quiet", "write", "%FILE"}
                                        << ConfigText(20, 9, 60, false, true) << QString()
                                        << Reads() + Writes(fileChanges) + QList<QByteArray>{Finish} << fileChanges
                                        << QByteArray();
    QTest::newRow("write FILE --verify")
        << none << QStringList{"write", "--verify", "%FILE"} << ConfigText(3, 20, 200, true, true)
        << "Konfigurace zapsána do modulu\nKontrola: modul drží zapsané hodnoty\n"
        << Reads() + Writes({{18, 3}, {19, 20}, {20, 200}}) + QList<QByteArray>{Finish} + Reads()
        << Changes{{18, 3}, {19, 20}, {20, 200}} << QByteArray();
    QTest::newRow("write --set one key")
        << none << QStringList{"write", "--set", "predzvaneni=25"} << QByteArray() << "Konfigurace zapsána do modulu\n"
        << Reads() + Writes({{18, 25}}) + QList<QByteArray>{Finish} << Changes{{18, 25}} << QByteArray();
    QTest::newRow("write --set two keys")
        << none << QStringList{"write", "--set", "reset=10", "--set", "mechanicke_zavory=false"} << QByteArray()
        << "Konfigurace zapsána do modulu\n"
        << Reads() + Writes({{16, 0xFB}, {20, 10}}) + QList<QByteArray>{Finish} << Changes{{16, 0xFB}, {20, 10}}
        << QByteArray();
    // Fast pacing on a line that takes its time per byte: the same frames.
    const QStringList wire{"--baud", "9600"};
    QTest::newRow("read --fast") << wire << QStringList{"--fast", "read"} << QByteArray()
                                 << QString::fromUtf8(ReadOutput) << QList<QByteArray>{Version} + Reads() << Changes{}
                                 << QByteArray();
    // W13's reply is lost: it is sent again, and a quiet line keeps its
    // first try's answer away from W14; a repeat alone needs no read-back.
    QTest::newRow("write --fast --verify, a reply lost")
        << wire + QStringList{"--drop", "20"} << QStringList{"--fast", "write", "--verify", "%FILE"}
        << ConfigText(20, 9, 60, false, true)
        << "Konfigurace zapsána do modulu\nKontrola: modul drží zapsané hodnoty\n"
        << Reads() + Writes(fileChanges) + QList<QByteArray>{Finish} + Reads() << fileChanges
        << QByteArray();
    QTest::newRow("test-sound") << none << QStringList{"test-sound"} << QByteArray() << "Test zvuku odeslán\n"
                                << QList<QByteArray>{SoundTest} << Changes{} << QByteArray();
    QTest::newRow("test-sound --quiet") << none << QStringList{"test-sound", "--quiet"} << QByteArray() << QString()
                                        << QList<QByteArray>{SoundTest} << Changes{} << QByteArray();
}

void TestCli::commands()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, fileBefore);
    QFETCH(QString, out);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(Changes, memory);
    QFETCH(QByteArray, fileAfter);

    Rig rig(simOptions);
    START(rig);
    const QString file = rig.filePath("konfigurace.json");
    if (!fileBefore.isEmpty())
        QVERIFY(WriteFile(file, fileBefore));

    const CliRun run = RunCli(QStringList{"--port", rig.sim.ptyPath()} + Substituted(arguments, "%FILE", file));
    QCOMPARE(run.err, QByteArray());  // no progress without a terminal
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), QString(out).replace("%FILE", file));
    QVERIFY(WaitFor([&] { return rig.sim.received().size() >= frames.size(); }, 3000));
    QCOMPARE(Folded(rig.sim.received()), frames);

    QVERIFY(rig.sim.stop());
    QByteArray expected = m_initialMemory;
    for (auto it = memory.begin(); it != memory.end(); ++it)
        expected[it.key()] = char(it.value());
    QCOMPARE(rig.sim.configDump().toHex(' '), expected.toHex(' '));

    if (!fileAfter.isEmpty()) {
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), fileAfter);
    }
}

void TestCli::json_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("object");   // %PTY stands for the simulator's device

    QTest::newRow("version") << QStringList{"version"} << 0
                             << QByteArray(R"({"command": "version", "exit_code": 0, "port": "%PTY", "device": "%PTY",
                                               "version": "KV 1.10", "version_byte": 26})");
    // The configuration file itself, so that it can be written back.
    QTest::newRow("read") << QStringList{"read"} << 0
                          << QByteArray(R"({"format": "kv8-config", "format_version": 1, "version": "KV 1.10",
                                            "predzvaneni": 12, "pokles_zavor": 7, "reset": 150,
                                            "mechanicke_zavory": true, "poloautomaticke_rizeni": true})");
    QTest::newRow("write --set --verify")
        << QStringList{"write", "--verify", "--set", "pokles_zavor=1"} << 0
        << QByteArray(R"({"command": "write", "exit_code": 0, "port": "%PTY", "device": "%PTY", "written": true,
                          "verified": true, "configuration": {"predzvaneni": 12, "pokles_zavor": 1, "reset": 150,
                          "mechanicke_zavory": true, "poloautomaticke_rizeni": true}})");
    QTest::newRow("test-sound") << QStringList{"test-sound"} << 0
                                << QByteArray(R"({"command": "test-sound", "exit_code": 0, "port": "%PTY",
                                                  "device": "%PTY", "sent": true})");
    QTest::newRow("--set out of range")
        << QStringList{"write", "--set", "reset=201"} << 1
        << QByteArray(R"({"command": "write", "exit_code": 1, "error": {"kind": "out_of_range", "key": "reset",
                          "minimum": 10, "maximum": 200, "value": "201",
                          "message": "--set: klíč \"reset\" = 201 je mimo rozsah 10 až 200"}})");
    QTest::newRow("unknown command") << QStringList{"flash"} << 1
                                     << QByteArray(R"({"exit_code": 1, "error": {"kind": "usage",
                                                       "message": "Neznámý příkaz \"flash\""}})");
}

void TestCli::json()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, object);

    Rig rig;
    START(rig);
    const CliRun run = RunCli(QStringList{"--json", "--port", rig.sim.ptyPath()} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QJsonParseError error;
    const QJsonDocument got = QJsonDocument::fromJson(run.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + ": " + run.out));
    QVERIFY(got.isObject());
    const QJsonDocument want = QJsonDocument::fromJson(object.replace("%PTY", rig.sim.ptyPath().toUtf8()));
    QVERIFY(want.isObject());
    QCOMPARE(got.object(), want.object());
}

void TestCli::badInputSendsNothing_data()
{
    QTest::addColumn<QStringList>("arguments");   // %FILE: a file holding `file`; %DIR: the rig's directory
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messageParts");

    QByteArray wav("RIFF\x2C\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x22\x56\x00\x00"
                   "\x01\x00\x08\x00",
                   36);
    wav += QByteArray("data\x08\x00\x00\x00", 8) + QByteArray(8, '\x80');
    const QStringList write{"write", "%FILE"};

    QTest::newRow("malformed JSON") << write << QByteArray("{\"format\": \"kv8-config\",") << 1
                                    << QStringList{"%FILE", "JSON"};
    QTest::newRow("a WAV to write") << write << wav << 1 << QStringList{"%FILE", "JSON"};
    QTest::newRow("missing key") << write << ConfigText(5, 3, 40, false, false).replace("\"pokles_zavor\": 3,", "")
                                 << 1 << QStringList{"\"pokles_zavor\"", "1 až 20"};
    QTest::newRow("unknown key") << write << ConfigText(5, 3, 40, false, false).replace("reset", "resett") << 1
                                 << QStringList{"\"resett\""};
    QTest::newRow("out of range") << write << ConfigText(5, 3, 9, false, false) << 1
                                  << QStringList{"\"reset\"", "10 až 200"};
    QTest::newRow("wrong type") << write << ConfigText(5, 3, 40, false, false).replace("false,", "\"ne\",") << 1
                                << QStringList{"\"mechanicke_zavory\"", "true nebo false"};
    QTest::newRow("no such file") << QStringList{"write", "%DIR/nic.json"} << QByteArray() << 1
                                  << QStringList{"nic.json"};
    QTest::newRow("--set unknown key") << QStringList{"write", "--set", "hlasitost=3"} << QByteArray() << 1
                                       << QStringList{"\"hlasitost\"", "predzvaneni"};
    QTest::newRow("--set out of range") << QStringList{"write", "--set", "predzvaneni=41"} << QByteArray() << 1
                                        << QStringList{"\"predzvaneni\"", "3 až 40"};
    QTest::newRow("--set good then bad")
        << QStringList{"write", "--set", "reset=20", "--set", "poloautomaticke_rizeni=ano"} << QByteArray() << 1
        << QStringList{"\"poloautomaticke_rizeni\"", "true nebo false"};
    QTest::newRow("sound of unknown format") << QStringList{"upload", "%FILE"} << QByteArray(200, 'x') << 5
                                             << QStringList{"%FILE", "neznámý formát"};
    QTest::newRow("sound file too short") << QStringList{"upload", "%FILE"} << QByteArray("just text\n") << 5
                                          << QStringList{"%FILE"};
    QTest::newRow("no such sound") << QStringList{"upload", "%DIR/nic.wav"} << QByteArray() << 5
                                   << QStringList{"nic.wav"};
    QTest::newRow("sound is a folder") << QStringList{"upload", "%DIR"} << QByteArray() << 5 << QStringList{};
    QTest::newRow("unknown command") << QStringList{"flash"} << QByteArray() << 1
                                     << QStringList{"\"flash\"", "Použití:"};
    QTest::newRow("unknown option") << QStringList{"--turbo", "read"} << QByteArray() << 1
                                    << QStringList{"\"--turbo\"", "Použití:"};
    QTest::newRow("no command") << QStringList{} << QByteArray() << 1 << QStringList{"Použití:"};
    QTest::newRow("write FILE and --set") << QStringList{"write", "%FILE", "--set", "reset=20"}
                                          << ConfigText(5, 3, 40, false, false) << 1 << QStringList{"Použití:"};
    QTest::newRow("write nothing") << QStringList{"write", "--verify"} << QByteArray() << 1
                                   << QStringList{"Použití:"};
    QTest::newRow("--verify with read") << QStringList{"read", "--verify"} << QByteArray() << 1
                                        << QStringList{"--verify", "write"};
    QTest::newRow("-o with version") << QStringList{"version", "-o", "%FILE"} << QByteArray() << 1
                                     << QStringList{"-o", "read"};
    QTest::newRow("version with argument") << QStringList{"version", "now"} << QByteArray() << 1
                                           << QStringList{"\"now\""};
    QTest::newRow("upload without file") << QStringList{"upload"} << QByteArray() << 1 << QStringList{"ZVUK"};
}

void TestCli::badInputSendsNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messageParts);

    Rig rig;
    START(rig);
    const QString path = rig.filePath("vstup.json");
    if (!file.isEmpty())
        QVERIFY(WriteFile(path, file));
    const QString dir = rig.files.path();
    const CliRun run = RunCli(QStringList{"--port", rig.sim.ptyPath()}
                              + Substituted(Substituted(arguments, "%FILE", path), "%DIR", dir));
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QByteArray());
    const QString err = QString::fromUtf8(run.err);
    QVERIFY(!err.isEmpty());
    for (const QString &part : Substituted(messageParts, "%FILE", path))
        QVERIFY2(err.contains(part), qPrintable(err + " lacks " + part));

    // The line stays silent: the simulator logged no frame at all.
    QTest::qWait(100);
    QVERIFY(rig.sim.stop());
    QCOMPARE(rig.sim.log().size(), 0);
    QCOMPARE(rig.sim.configDump(), m_initialMemory);
}

void TestCli::verifyFindsDifference_data()
{
    QTest::addColumn<QString>("corrupt");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("difference");   // the line on stderr
    QTest::addColumn<QByteArray>("json");      // the differences array

    QTest::newRow("a time") << "19=9" << QStringList{"write", "--verify", "--set", "pokles_zavor=5"}
                            << "rozdíl pokles_zavor: zapsáno 5, načteno 9"
                            << QByteArray(R"([{"key": "pokles_zavor", "written": 5, "read": 9}])");
    QTest::newRow("an option") << "16=0xFB" << QStringList{"write", "--verify", "--set", "reset=40"}
                               << "rozdíl mechanicke_zavory: zapsáno true, načteno false"
                               << QByteArray(R"([{"key": "mechanicke_zavory", "written": true, "read": false}])");
    QTest::newRow("a held byte") << "23=0" << QStringList{"write", "--verify", "--set", "reset=40"}
                                 << "rozdíl adresa 23: zapsáno 0x24, načteno 0x00"
                                 << QByteArray(R"([{"key": "adresa 23", "written": "0x24", "read": "0x00"}])");
}

void TestCli::verifyFindsDifference()
{
    QFETCH(QString, corrupt);
    QFETCH(QStringList, arguments);
    QFETCH(QString, difference);
    QFETCH(QByteArray, json);

    for (const bool asJson : {false, true}) {
        Rig rig({QStringLiteral("--corrupt-config"), corrupt});
        START(rig);
        const CliRun run = RunCli(QStringList{"--port", rig.sim.ptyPath()} + (asJson ? QStringList{"--json"} : QStringList{})
                                  + arguments);
        QCOMPARE(run.exitCode, 4);
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.contains(difference), qPrintable(err));
        // Written, then read back in full.
        QCOMPARE(rig.sim.countReceived(Finish), 1);
        QCOMPARE(Folded(rig.sim.received()).mid(33), Reads());
        if (asJson) {
            const QJsonObject o = QJsonDocument::fromJson(run.out).object();
            QCOMPARE(o.value("verified"), QJsonValue(false));
            QCOMPARE(o.value("differences").toArray(), QJsonDocument::fromJson(json).array());
            QCOMPARE(o.value("error").toObject().value("kind"), QJsonValue("verify"));
        } else {
            QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("Konfigurace zapsána do modulu\n"));
        }
    }
}

void TestCli::moduleSilent_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QStringList>("arguments");   // %FILE: a WAV of 100 known samples
    QTest::addColumn<QByteArray>("lastFrame");    // sent three times, then given up
    QTest::addColumn<QString>("message");

    QTest::newRow("version") << QStringList{"--drop", "1"} << QStringList{"version"} << Version
                             << "Modul neodpověděl na dotaz na verzi";
    QTest::newRow("read") << QStringList{"--mute-after", "3"} << QStringList{"read"} << Read(18)
                          << "Modul neodpověděl ani po opakováních: čtení konfigurace nedokončeno";
    QTest::newRow("write") << QStringList{"--mute-after", "20"} << QStringList{"write", "--set", "reset=60"}
                           << Write(20, 60) << "Modul neodpověděl ani po opakováních: zápis konfigurace nedokončeno";
    // Erase, block, block, erase, block answered; the fourth block is not.
    QTest::newRow("upload") << QStringList{"--mute-after", "5"} << QStringList{"upload", "%FILE"} << QByteArray()
                            << "Modul neodpověděl ani po opakováních: zápis zvukových dat nedokončeno";
}

void TestCli::moduleSilent()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, lastFrame);
    QFETCH(QString, message);

    Rig rig(simOptions);
    START(rig);
    const QString wavPath = rig.filePath("zvuk.wav");
    QByteArray samples;
    for (int i = 0; i < 100; ++i)
        samples += char(i * 7 + 3);
    QVERIFY(WriteFile(wavPath, QByteArray("RIFF\0\0\0\0WAVEdata\0\0\0\0", 20) + samples));

    const CliRun run = RunCli(QStringList{"--port", rig.sim.ptyPath()} + Substituted(arguments, "%FILE", wavPath));
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err), message + QLatin1Char('\n'));

    const QList<QByteArray> received = rig.sim.received();
    QVERIFY(!received.isEmpty());
    if (!lastFrame.isEmpty()) {
        // The window's retries: the version once, any other item three times.
        const int tries = lastFrame == Version ? 1 : 3;
        QCOMPARE(received.mid(received.size() - tries), QList<QByteArray>(tries, lastFrame));
        QVERIFY(received.size() == tries || received[received.size() - tries - 1] != lastFrame);
    }
    QVERIFY(rig.sim.stop());
    if (arguments.first() == QLatin1String("upload")) {
        QCOMPARE(received.size(), 8);   // E B B E B, then the third block three times
        // Three blocks of 32 reached the module, imported as the window does:
        // two silent samples, then the file's from its second on.
        const QByteArray expected = QByteArray(2, char(0x80)) + samples.mid(1, 94);
        QCOMPARE(rig.sim.soundDump().left(96).toHex(), expected.toHex());
    }
    if (arguments.first() == QLatin1String("write"))
        QCOMPARE(quint8(rig.sim.configDump()[20]), quint8(150));
}

void TestCli::ports_data()
{
    QTest::addColumn<QByteArray>("settings");    // [Options] of brodelCFG.ini
    QTest::addColumn<int>("simPort");            // COMn that [Ports] maps to the simulator, 0 for none
    QTest::addColumn<QStringList>("portArguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("messagePart");    // %MISSING(n): the settings' missing device for COMn

    QTest::newRow("default COM1") << QByteArray() << 1 << QStringList{} << 0 << QString();
    QTest::newRow("stored COM3") << QByteArray("[Options]\nCOMserial=3\n") << 3 << QStringList{} << 0 << QString();
    QTest::newRow("--port COM7") << QByteArray("[Options]\nCOMserial=3\n") << 7 << QStringList{"--port", "COM7"} << 0
                                 << QString();
    QTest::newRow("--port com7") << QByteArray() << 7 << QStringList{"--port", "com7"} << 0 << QString();
    QTest::newRow("device chosen by path") << QByteArray("[Options]\nCOMserial=3\nCOMdevice=%PTY\n") << 0
                                           << QStringList{} << 0 << QString();
    QTest::newRow("chosen device overridden") << QByteArray("[Options]\nCOMdevice=/dev/nv-nic\n") << 2
                                              << QStringList{"--port", "COM2"} << 0 << QString();
    QTest::newRow("default COM1 missing") << QByteArray() << 3 << QStringList{} << 2
                                          << "Port COM1 (%MISSING1) nelze otevřít: zařízení %MISSING1 neexistuje";
    QTest::newRow("stored COM3 missing") << QByteArray("[Options]\nCOMserial=3\n") << 1 << QStringList{} << 2
                                         << "Port COM3 (%MISSING3) nelze otevřít: zařízení %MISSING3 neexistuje";
    QTest::newRow("chosen device missing") << QByteArray("[Options]\nCOMdevice=/dev/nv-nic\n") << 1
                                           << QStringList{} << 2
                                           << "Port /dev/nv-nic nelze otevřít: zařízení /dev/nv-nic neexistuje";
    QTest::newRow("--port path missing") << QByteArray() << 1 << QStringList{"--port", "/dev/nv-nic"} << 2
                                         << "Port /dev/nv-nic nelze otevřít: zařízení /dev/nv-nic neexistuje";
}

void TestCli::ports()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, simPort);
    QFETCH(QStringList, portArguments);
    QFETCH(int, exitCode);
    QFETCH(QString, messagePart);

    Rig rig;
    START(rig);
    QMap<int, QString> map;
    if (simPort)
        map.insert(simPort, rig.sim.ptyPath());
    rig.settings->write(settings.replace("%PTY", rig.sim.ptyPath().toUtf8()), map);

    const CliRun run = RunCli(portArguments + QStringList{"version"});
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        QCOMPARE(run.out, QByteArray("verze modulu: KV 1.10\n"));
        return;
    }
    const QString err = QString::fromUtf8(run.err);
    QString expected = messagePart;
    for (int n : {1, 3})
        expected.replace(QStringLiteral("%MISSING%1").arg(n), rig.settings->missingDevice(n));
    QVERIFY2(err.startsWith(expected), qPrintable(err));
    QCOMPARE(run.out, QByteArray());
    QVERIFY(rig.sim.stop());
    QCOMPARE(rig.sim.log().size(), 0);
}

void TestCli::portsAsTheDialogListsThem()
{
    SettingsDir settings;
    const QList<PortEntry> present = SystemPortProvider().ports();
    const CliRun human = RunCli({"ports"});
    const CliRun json = RunCli({"ports", "--json"});
    QCOMPARE(human.exitCode, 0);
    QCOMPARE(json.exitCode, 0);

    QStringList lines;
    QJsonArray objects;
    for (const PortEntry &e : present) {
        lines << describePort(e) + " (--port " + e.storedDevice() + ")";
        objects.append(e.path);
    }
    if (present.isEmpty())
        lines << QStringLiteral("Žádný sériový port v systému");
    QCOMPARE(QString::fromUtf8(human.out), lines.join('\n') + '\n');

    QJsonArray paths;
    const QJsonArray listed = QJsonDocument::fromJson(json.out).object().value("ports").toArray();
    for (const QJsonValue &v : listed) {
        paths.append(v.toObject().value("path"));
        QCOMPARE(v.toObject().value("shown").toString(),
                 describePort(present.value(int(paths.size()) - 1)));
    }
    QCOMPARE(paths, objects);
}

// An adapter pulled out mid-transfer is a port problem, not a silent module.
void TestCli::portGoneDuringRead()
{
    Rig rig({QStringLiteral("--hangup-after"), QStringLiteral("4"), QStringLiteral("--exit-on-hangup")});
    START(rig);
    const CliRun run = RunCli({"--port", rig.sim.ptyPath(), "--json", "read"});
    QCOMPARE(run.exitCode, 2);
    const QJsonObject error = QJsonDocument::fromJson(run.out).object().value("error").toObject();
    QCOMPARE(error.value("kind").toString(), QStringLiteral("port_lost"));
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("Port %1 zmizel během přenosu (odpojený převodník?)\n").arg(rig.sim.ptyPath()));
    QVERIFY(rig.sim.received().size() >= 4);
}

void TestCli::progressOnlyOnTerminal()
{
    Pty terminal;
    QVERIFY(terminal.isValid());
    for (const bool quiet : {false, true}) {
        Rig rig;
        START(rig);
        QStringList arguments{"--port", rig.sim.ptyPath(), "read"};
        if (quiet)
            arguments << "--quiet";
        const CliRun run = RunCli(arguments, terminal.slavePath());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, ReadOutput);
        const QString shown = QString::fromUtf8(terminal.receive(100000, 300));
        if (quiet) {
            QCOMPARE(shown, QString());
            continue;
        }
        // Redrawn in place, one step per byte read, ending full with nothing left.
        QVERIFY2(shown.contains(QStringLiteral("čtení    [###")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("[##############################] 100 %  zbývá 0:00")), qPrintable(shown));
        // The terminal turns each newline into CR LF.
        QCOMPARE(QString(shown).remove(QStringLiteral("\r\n")).count(QLatin1Char('\r')), 16);
        QVERIFY(shown.endsWith(QLatin1Char('\n')));
    }
}

// Three minutes of frames: run only by the ctest entry tst_cli_upload (label slow).
void TestCli::uploadWhole()
{
    if (!qEnvironmentVariableIsSet("NAVELO_SLOW_TESTS"))
        QSKIP("the whole upload runs as tst_cli_upload");
    Rig rig({QStringLiteral("--reply-delay-ms"), QStringLiteral("1")});
    START(rig);
    // More samples than the module holds: the upload stops at its last block.
    QByteArray samples;
    for (int i = 0; i < 30000; ++i)
        samples += char((i * 37 + i / 251) & 0xFF);
    const QString path = rig.filePath("cely.wav");
    QVERIFY(WriteFile(path, QByteArray("RIFF\0\0\0\0WAVEdata\0\0\0\0", 20) + samples));

    const CliRun run = RunCli({"--port", rig.sim.ptyPath(), "upload", path}, QString(), 300000);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // Indices 2 to 29999 hold the file's samples from its second on: 30000 is one past them.
    // navelo-cli runs under cs_CZ, whose decimal separator is a comma, as in the window.
    QCOMPARE(QString::fromUtf8(run.out),
             QStringLiteral("Zvuková data uložena do modulu: %1 (délka WAV: 1,36 s)\n").arg(path));
    QVERIFY(rig.sim.stop());
    QCOMPARE(rig.sim.received().size(), 1322);
    const QByteArray image = QByteArray(2, char(0x80)) + samples.mid(1);
    QCOMPARE(rig.sim.soundDump().left(28192).toHex(), image.left(28192).toHex());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
