// The real navelo-cli binary against kv8-sim over a pseudo-terminal: what
// each command prints, its exit code, the frames the module received and the
// module's memory afterwards; and for a sound file, the window's own import
// of it to compare with.

#include "Child.h"
#include "CliRunner.h"
#include "Kv8Sim.h"
#include "MainWindow.h"
#include "ModalWatcher.h"
#include "ModuleFrames.h"
#include "PortCatalog.h"
#include "Program.h"
#include "PseudoTerminal.h"
#include "SettingsDir.h"
#include "SoundFixtures.h"
#include "SoundImage.h"
#include "SoundImport.h"
#include "StartImage.h"
#include "Texts.h"
#include "WaitFor.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>

namespace {

// navelo-cli's headline when the module holds other values than were written.
const QString VerifyHeadline = QStringLiteral("Kontrola: modul na %1 drží jiné hodnoty, než byly zapsány");

// The list comes in by value, so the caller's list keeps its placeholders; stopBySignal() relies
// on that when it looks for %SOUND in its arguments after the program has started. A placeholder
// is replaced wherever it stands in an element, so "%DIR/nic.wav" works as well as a bare "%FILE".
// Calls are nested for several placeholders, the innermost replaced first.
QStringList Substituted(QStringList list, const QString &from, const QString &to)
{
    for (QString &s : list)
        s.replace(from, to);
    return list;
}

// A module started from the start image (plus `options`), with a settings
// directory of its own so that no real port is ever the default.
struct Rig
{
    // The start image goes in first and a row's options after it. Rows that pass a second
    // --config-init, such as "18=0,19=0,20=0", count on this: they expect those three bytes to
    // change and the rest of the start image to stay.
    explicit Rig(const QStringList &options = {})
        : sim(QStringList{QStringLiteral("--config-init"), StartInit()} + options)
    {
    }
    // Must run before anything uses `settings`, which is null until then. The directory is made
    // even when the simulator did not start, and the error text is handed back for START to
    // report; an empty text means success.
    QString start()
    {
        const QString error = sim.start();
        settings = std::make_unique<SettingsDir>();
        return error;
    }
    QString filePath(const char *name) const { return files.filePath(QLatin1String(name)); }

    // Members are destroyed from the last to the first: the files go, then the settings directory,
    // and the simulator at the very end.
    Kv8Sim sim;
    std::unique_ptr<SettingsDir> settings;
    QTemporaryDir files;
};

// A macro and not a function, because QVERIFY2 reports a failure by returning from the function it
// stands in. Inside a helper it would leave just the helper and the test would go on without a
// module. The do/while makes it a single statement, and the name error_ keeps clear of a caller's
// own `error`.
#define START(rig)                                                                        \
    do {                                                                                  \
        const QString error_ = (rig).start();                                             \
        QVERIFY2(error_.isEmpty(), qPrintable(error_));                                   \
    } while (false)

// True when the file opened and took every byte. The data may still sit in the QFile's buffer at
// that moment; it reaches the disk when `f` is destroyed on return, so callers can start the
// program at once. An empty array creates an empty file and counts as success.
bool WriteFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Ranges are not checked, so rows can ask for values the program must refuse, such as reset 9. The
// exact spelling matters too: badInputSendsNothing_data() edits this text by searching for pieces
// like "\"pokles_zavor\": 3," and "false,", and a changed space or key order would leave those
// rows with a valid configuration.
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

// The start image's sixteen bytes as the record writes them.
const QString ModuleBytes = QString::fromLatin1(StartMemory().mid(16, 16).toHex(' '));

// A file that cannot be opened gives an empty array, the same as an empty file. records() notices
// this for the record, since the text must start with the line written there earlier.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A tone the module can play: 1 kHz, as a user tries it first.
bool WriteTone(const QString &path, int format, int rate, int channels, double seconds)
{
    // The length is given in frames and the fraction is dropped: 2.0 s at 44100 Hz are 88200
    // frames, whatever the number of channels.
    return fixtures::writeSound(path, format, rate, channels, qint64(seconds * rate),
                                fixtures::sine(1000, rate, 0.5));
}

// The first index where the module's sound memory differs from the image, or -1.
int FirstDifference(const QByteArray &memory, const QByteArray &image)
{
    // A memory shorter than the image differs at its own end: 96 bytes against a longer image give
    // 96, an empty dump gives 0. This also keeps the loop below from reading past the memory.
    // Bytes the memory has beyond the image are not looked at.
    if (memory.size() < image.size())
        return int(memory.size());
    // Runs over the image's length and not the memory's, so what the module holds behind the
    // uploaded part cannot fail a comparison.
    for (int i = 0; i < image.size(); ++i) {
        if (memory[i] != image[i])
            return i;
    }
    return -1;
}

// Makes a copy of the part of the image that is uploaded, so the result stays valid after the
// image is gone; importAsTheWindow() needs that, because its window is destroyed before the
// comparison.
QByteArray ImageBytes(const SoundImage &image)
{
    return QByteArray(reinterpret_cast<const char *>(image.bytes.data()), SoundImage::UploadedSamples);
}

// What stderr says, before anything is sent, of the 2 s test sounds: the
// module's memory takes 1.28 s of them.
QString CutNote(const QString &sound)
{
    // The numbers are fixed, so this fits sounds of exactly 2 s. The module takes 28192 samples at
    // 22050 Hz, which is 1.2785 s and shown as 1,28; the remaining 0.7215 s are shown as 0,72. The
    // text ends with its newline, so tests can put the next expected message straight behind it.
    return QStringLiteral("Zvukový soubor %1: Soubor má 2,00 s zvuku, paměť modulu pojme 1,28 s: nahraje se prvních "
                          "1,28 s, zbylých 0,72 s se vynechá.\n")
        .arg(sound);
}

// The values are the start image's bytes 18, 19 and 20: 12, 7 and 150 s. A change of the start
// image has to be repeated here.
const QByteArray ReadOutput = "verze modulu: KV 1.10\n"
                              "čas předzvánění (predzvaneni): 12 s\n"
                              "čas poklesu závor (pokles_zavor): 7 s\n"
                              "čas resetu signalizace (reset): 150 s\n"
                              "mechanické závory, var. zvuk (mechanicke_zavory): ano\n"
                              "poloaut. řízení (zhlaví) (poloautomaticke_rizeni): ano\n";

} // namespace

using Changes = QMap<int, int>;

// Qt Test calls initTestCase() first and then the slots in the order they are declared, each once
// per row of its _data() function. Rows share no module: a test starts its own Rig, so a row that
// leaves the module half written does not disturb the next. What they do share is m_initialMemory,
// and if initTestCase() fails no test runs.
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
    void writeThatDoesNotHold();
    void moduleSilent_data();
    void moduleSilent();
    void ports_data();
    void ports();
    void portsAsTheDialogListsThem();
    void portGoneDuringRead();
    void progressOnlyOnTerminal();
    void programShowsOneBar();
    void importAsTheWindow_data();
    void importAsTheWindow();
    void soundSaidBeforeItGoes_data();
    void soundSaidBeforeItGoes();
    void stopBySignal_data();
    void stopBySignal();
    void program_data();
    void program();
    void records_data();
    void records();
    void recordCannotBeWritten_data();
    void recordCannotBeWritten();
    void uploadWhole();

private:
    // The 256 bytes a module holds when started from the start image with no further options. It
    // is filled once in initTestCase(); tests take a copy and change the bytes their row names to
    // get the memory they expect.
    QByteArray m_initialMemory;
};

// The reference memory is taken from a simulator that received no command, not computed here.
// Other tests can then compare the whole 256 bytes, including those outside the configuration's 16
// to 31.
void TestCli::initTestCase()
{
    // The window's captions as navelo-cli's under cs_CZ: a decimal comma.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // Comes after the default locale is set, and the windows are created later still. A QLocale()
    // made from here on, as in program(), is the Czech one, so its captions carry the comma that
    // the expected texts have.
    setUpApplication();
    Rig rig;
    START(rig);
    // kv8-sim announces its pty before it takes SIGTERM over; a stop at
    // once would kill it without its dumps.
    QTest::qWait(300);
    // The dump exists once the simulator has ended in an orderly way, so stop() has to come before
    // configDump() here and in the tests below.
    QVERIFY(rig.sim.stop());
    m_initialMemory = rig.sim.configDump();
    // These two checks guard the tests that follow: a dump that is too short, or one without the
    // start image's 12 s at address 18, would otherwise turn up later as many unrelated
    // differences.
    QCOMPARE(m_initialMemory.size(), 256);
    QCOMPARE(quint8(m_initialMemory[18]), quint8(12));
}

// A row describes one successful command: the simulator's options, the arguments, and what must be
// seen in four places, namely stdout, the frames, the module's memory and a file. `frames` leaves
// out careful read-backs, which commands() filters from what was received, and `memory` lists just
// the bytes that end up different from m_initialMemory.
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
    // The version query waits as long as every other frame: 210 ms after its send.
    QTest::newRow("version, the module answers in 190 ms")
        << QStringList{"--reply-delay-ms", "190"} << QStringList{"version"} << QByteArray() << "verze modulu: KV 1.10\n"
        << QList<QByteArray>{Version} << Changes{} << QByteArray();
    // The version byte holds the major number in its upper four bits and the minor number in the
    // lower four: 0x21 is 2.1. The simulator's usual byte is 26, that is 0x1A, which gives 1 and
    // 10 and is printed as KV 1.10.
    QTest::newRow("version 2.1") << QStringList{"--version-byte", "0x21"} << QStringList{"version"} << QByteArray()
                                 << "verze modulu: KV 2.1\n" << QList<QByteArray>{Version} << Changes{}
                                 << QByteArray();
    QTest::newRow("read") << none << QStringList{"read"} << QByteArray() << QString::fromUtf8(ReadOutput)
                          << QList<QByteArray>{Version} + Reads() << Changes{} << QByteArray();
    // The saved file is compared byte for byte, so indentation, key order and the final newline
    // are part of what is tested. Stdout then carries the confirmation and not the values.
    QTest::newRow("read -o")
        << none << QStringList{"read", "-o", "%FILE"} << QByteArray() << "Konfigurace uložena do souboru %FILE\n"
        << QList<QByteArray>{Version} + Reads() << Changes{}
        << QByteArray("{\n    \"format\": \"kv8-config\",\n    \"format_version\": 1,\n    \"version\": \"KV 1.10\",\n"
                      "    \"predzvaneni\": 12,\n    \"pokles_zavor\": 7,\n    \"reset\": 150,\n"
                      "    \"mechanicke_zavory\": true,\n    \"poloautomaticke_rizeni\": true\n}\n");
    // Mechanika off sets bit 1; the held bytes go back as the module had them.
    const Changes fileChanges{{16, 0xFB}, {18, 20}, {19, 9}, {20, 60}};
    // Byte 16 is 0xF9 in the start image, and with bit 1 set it becomes 0xFB. The three times go
    // in as plain seconds: 20, 9 and 60. The program reads all sixteen bytes first, as the file
    // says nothing about the ones it must hold, and then writes all sixteen, changed or not.
    QTest::newRow("write FILE") << none << QStringList{"write", "%FILE"} << ConfigText(20, 9, 60, false, true)
                                << "Konfigurace zapsána do modulu\n"
                                << Reads() + Writes(fileChanges) + QList<QByteArray>{Finish} << fileChanges
                                << QByteArray();
    // --quiet takes away the confirmation and nothing else: the frames and the resulting memory
    // are those of the row above.
    QTest::newRow("write FILE --quiet") << none << QStringList{"--quiet", "write", "%FILE"}
                                        << ConfigText(20, 9, 60, false, true) << QString()
                                        << Reads() + Writes(fileChanges) + QList<QByteArray>{Finish} << fileChanges
                                        << QByteArray();
    // The check is a second pass of sixteen reads after the finish frame. Here 20 and 200 are the
    // upper bounds of their ranges and 3 is the lower bound, so the limits themselves are
    // accepted. Both options keep their start value, which leaves byte 16 unchanged.
    QTest::newRow("write FILE --verify")
        << none << QStringList{"write", "--verify", "%FILE"} << ConfigText(3, 20, 200, true, true)
        << "Konfigurace zapsána do modulu\nKontrola: modul drží zapsané hodnoty\n"
        << Reads() + Writes({{18, 3}, {19, 20}, {20, 200}}) + QList<QByteArray>{Finish} + Reads()
        << Changes{{18, 3}, {19, 20}, {20, 200}} << QByteArray();
    // One key is enough, since the values for the others come from the bytes read beforehand. The
    // write still covers all sixteen addresses, with 25 at address 18 as the single difference.
    QTest::newRow("write --set one key")
        << none << QStringList{"write", "--set", "predzvaneni=25"} << QByteArray() << "Konfigurace zapsána do modulu\n"
        << Reads() + Writes({{18, 25}}) + QList<QByteArray>{Finish} << Changes{{18, 25}} << QByteArray();
    QTest::newRow("write --set two keys")
        << none << QStringList{"write", "--set", "reset=10", "--set", "mechanicke_zavory=false"} << QByteArray()
        << "Konfigurace zapsána do modulu\n"
        << Reads() + Writes({{16, 0xFB}, {20, 10}}) + QList<QByteArray>{Finish} << Changes{{16, 0xFB}, {20, 10}}
        << QByteArray();
    // As the README's synopsis writes it, with the options as `read` prints them.
    QTest::newRow("write --set, several after one --set and --set again")
        << none
        << QStringList{"write", "--set", "pokles_zavor=5", "mechanicke_zavory=ne", "poloautomaticke_rizeni=ano",
                       "--set", "reset=30"}
        << QByteArray() << "Konfigurace zapsána do modulu\n"
        << Reads() + Writes({{16, 0xFB}, {19, 5}, {20, 30}}) + QList<QByteArray>{Finish}
        << Changes{{16, 0xFB}, {19, 5}, {20, 30}} << QByteArray();
    // Fast pacing on a line that takes its time per byte: the same frames.
    const QStringList wire{"--baud", "9600"};
    // At 9600 baud the simulated line takes time for its bytes, so this shows that quicker pacing
    // does not change which frames are sent or their order.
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
    // A module holding 0 s in every time: shown and written as the nearest
    // bounds, and said so with the module's own values.
    const QStringList zeros{"--config-init", "18=0,19=0,20=0"};
    // Serves as the expected memory of the read below: showing the nearest bounds must not repair
    // the module, which goes on holding its zeros.
    const Changes zeroTimes{{18, 0}, {19, 0}, {20, 0}};
    // The read's check: a value that repeats an earlier reply is read again, the last first.
    const QList<QByteArray> zerosReadAgain{Read(20), Read(19)};
    // With zeros at 18, 19 and 20, the first zero is new and the other two repeat it, so two extra
    // reads follow, address 20 before 19. Each zero is shown as the lower bound of its own range,
    // 3, 1 and 10 s, and the last line gives the held values beside them.
    QTest::newRow("read, times outside their ranges")
        << zeros << QStringList{"read"} << QByteArray()
        << "verze modulu: KV 1.10\n"
           "čas předzvánění (predzvaneni): 3 s\n"
           "čas poklesu závor (pokles_zavor): 1 s\n"
           "čas resetu signalizace (reset): 10 s\n"
           "mechanické závory, var. zvuk (mechanicke_zavory): ano\n"
           "poloaut. řízení (zhlaví) (poloautomaticke_rizeni): ano\n"
           "Modul drží hodnoty mimo rozsah, platí nejbližší meze: predzvaneni 0 s → 3 s, pokles_zavor 0 s → 1 s, "
           "reset 0 s → 10 s\n"
        << QList<QByteArray>{Version} + Reads() + zerosReadAgain << zeroTimes << QByteArray();
    // Reset also held 0, but it is given on the command line, so the message leaves it out and
    // names just the two times the program had to change by itself. The bounds 3 and 1 are really
    // written, as the expected memory shows.
    QTest::newRow("write --set, the other times outside their ranges")
        << zeros << QStringList{"write", "--set", "reset=150"} << QByteArray()
        << "Konfigurace zapsána do modulu\n"
           "Modul držel hodnoty mimo rozsah, zapsány jsou nejbližší meze: predzvaneni 0 s → 3 s, "
           "pokles_zavor 0 s → 1 s\n"
        << Reads() + zerosReadAgain + Writes({{18, 3}, {19, 1}, {20, 150}}) + QList<QByteArray>{Finish}
        << Changes{{18, 3}, {19, 1}, {20, 150}} << QByteArray();
    // The file names all three times, so none of the held zeros is used and there is nothing to
    // report. Its values are those of the start image, hence Writes() without changes and an
    // expected memory equal to m_initialMemory although the module started with zeros.
    QTest::newRow("write FILE over times outside their ranges: nothing brought into range")
        << zeros << QStringList{"write", "%FILE"} << ConfigText(12, 7, 150, true, true)
        << "Konfigurace zapsána do modulu\n" << Reads() + zerosReadAgain + Writes() + QList<QByteArray>{Finish}
        << Changes{}
        << QByteArray();
    QTest::newRow("test-sound") << none << QStringList{"test-sound"} << QByteArray() << "Test zvuku odeslán\n"
                                << QList<QByteArray>{SoundTest} << Changes{} << QByteArray();
    // The option stands behind the command here and in front of it in the quiet write above; both
    // places must work.
    QTest::newRow("test-sound --quiet") << none << QStringList{"test-sound", "--quiet"} << QByteArray() << QString()
                                        << QList<QByteArray>{SoundTest} << Changes{} << QByteArray();
}

// Runs one command against a fresh module and checks it from the outside in: what was printed, the
// frames that arrived, then the memory after the simulator has stopped, and last the file. The
// order of the last steps matters, since the frames must have arrived before the simulator is
// stopped and its memory dumped.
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
    // Without content the file is left out, so `read -o` has to create it by itself.
    if (!fileBefore.isEmpty())
        QVERIFY(WriteFile(file, fileBefore));

    const CliRun run = RunCli(QStringList{"--port", rig.sim.ptyPath()} + Substituted(arguments, "%FILE", file));
    // Compared before the exit code, so that a run that failed shows its error text and not merely
    // a number.
    QCOMPARE(run.err, QByteArray());  // no progress without a terminal
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), QString(out).replace("%FILE", file));
    // The program has ended, but the module may still be taking its last
    // frames: counting them is not enough, since a busy machine's read-back
    // adds frames before the last ones. The comparison says what differs.
    const QList<QByteArray> sent = WithoutReadBacks(frames);
    // The result of the wait is not used. It ends as soon as the frames match; if they never do,
    // it gives up after 10 s and the comparison below fails and prints both lists.
    WaitFor([&] { return WithoutReadBacks(rig.sim.received()) == sent; }, 10000);
    QCOMPARE(WithoutReadBacks(rig.sim.received()), sent);

    QVERIFY(rig.sim.stop());
    // The row's changes are laid over a copy of the reference, so a byte the command should not
    // have touched fails the test just like one it should have written.
    QByteArray expected = m_initialMemory;
    for (auto it = memory.begin(); it != memory.end(); ++it)
        expected[it.key()] = char(it.value());
    // Compared as hex text with spaces, which makes the differing byte readable in the failure
    // message.
    QCOMPARE(rig.sim.configDump().toHex(' '), expected.toHex(' '));

    if (!fileAfter.isEmpty()) {
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), fileAfter);
    }
}

// Each row gives the complete object expected on stdout. json() compares whole objects, so a field
// added to the program's output must be added here as well, and a row without "clamped" also
// states that none was reported.
void TestCli::json_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("object");   // %PTY stands for the simulator's device
    QTest::addColumn<QStringList>("simOptions");

    QTest::newRow("version") << QStringList{"version"} << 0
                             << QByteArray(R"({"command": "version", "exit_code": 0, "port": "%PTY", "device": "%PTY",
                                               "version": "KV 1.10", "version_byte": 26})") << QStringList();
    // The configuration file itself, so that it can be written back.
    QTest::newRow("read") << QStringList{"read"} << 0
                          << QByteArray(R"({"format": "kv8-config", "format_version": 1, "version": "KV 1.10",
                                            "predzvaneni": 12, "pokles_zavor": 7, "reset": 150,
                                            "mechanicke_zavory": true, "poloautomaticke_rizeni": true})") << QStringList();
    QTest::newRow("write --set --verify")
        << QStringList{"write", "--verify", "--set", "pokles_zavor=1"} << 0
        << QByteArray(R"({"command": "write", "exit_code": 0, "port": "%PTY", "device": "%PTY", "written": true,
                          "verified": true, "configuration": {"predzvaneni": 12, "pokles_zavor": 1, "reset": 150,
                          "mechanicke_zavory": true, "poloautomaticke_rizeni": true}})") << QStringList();
    QTest::newRow("test-sound") << QStringList{"test-sound"} << 0
                                << QByteArray(R"({"command": "test-sound", "exit_code": 0, "port": "%PTY",
                                                  "device": "%PTY", "sent": true})") << QStringList();
    // 201 is one above the upper bound. The value comes back as text, as it was typed, while the
    // bounds are numbers. There is no "port" or "device", as in the other refusals of this table.
    QTest::newRow("--set out of range")
        << QStringList{"write", "--set", "reset=201"} << 1
        << QByteArray(R"({"command": "write", "exit_code": 1, "error": {"kind": "out_of_range", "key": "reset",
                          "minimum": 10, "maximum": 200, "value": "201",
                          "message": "--set: klíč \"reset\" = 201 je mimo rozsah 10 až 200"}})") << QStringList();
    // An unknown word is not repeated as "command"; it appears in the message alone.
    QTest::newRow("unknown command") << QStringList{"flash"} << 1
                                     << QByteArray(R"({"exit_code": 1, "error": {"kind": "usage",
                                                       "message": "Neznámý příkaz \"flash\""}})") << QStringList();
    // Still a configuration file that can be written back; "clamped" says
    // what the module held.
    const QStringList zeros{"--config-init", "18=0,19=0"};
    // Each entry of "clamped" pairs what the module held with what is shown in its place. Reset
    // holds its normal 150 here and so has no entry.
    QTest::newRow("read, times outside their ranges")
        << QStringList{"read"} << 0
        << QByteArray(R"({"format": "kv8-config", "format_version": 1, "version": "KV 1.10",
                          "predzvaneni": 3, "pokles_zavor": 1, "reset": 150,
                          "mechanicke_zavory": true, "poloautomaticke_rizeni": true,
                          "clamped": [{"key": "predzvaneni", "held": 0, "value": 3},
                                      {"key": "pokles_zavor", "held": 0, "value": 1}]})")
        << zeros;
    // Both times were 0, but predzvaneni is given on the command line, so one entry remains.
    QTest::newRow("write --set, a time outside its range")
        << QStringList{"write", "--set", "predzvaneni=5"} << 0
        << QByteArray(R"({"command": "write", "exit_code": 0, "port": "%PTY", "device": "%PTY", "written": true,
                          "configuration": {"predzvaneni": 5, "pokles_zavor": 1, "reset": 150,
                          "mechanicke_zavory": true, "poloautomaticke_rizeni": true},
                          "clamped": [{"key": "pokles_zavor", "held": 0, "value": 1}]})")
        << zeros;
}

// Runs the row's command with --json and compares objects and not text, so the order of keys and
// the white space are free while every field and its type count.
void TestCli::json()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, object);
    QFETCH(QStringList, simOptions);

    Rig rig(simOptions);
    START(rig);
    const CliRun run = RunCli(QStringList{"--json", "--port", rig.sim.ptyPath()} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QJsonParseError error;
    const QJsonDocument got = QJsonDocument::fromJson(run.out, &error);
    // Stdout is added to the message, because output that is not JSON, such as plain text printed
    // by mistake, explains the failure better than the parser's error.
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + ": " + run.out));
    QVERIFY(got.isObject());
    // The device is known once the simulator runs, so it is put in here. `object` is this row's
    // own copy, and replacing in it does not touch the table. The next check catches a row whose
    // text is not valid JSON, which would otherwise count as an empty object.
    const QJsonDocument want = QJsonDocument::fromJson(object.replace("%PTY", rig.sim.ptyPath().toUtf8()));
    QVERIFY(want.isObject());
    QCOMPARE(got.object(), want.object());
}

// Three exit codes appear: 1 for wrong usage, configurations and files of other kinds, 5 for a
// sound that cannot be used and 7 for one that is silent or nearly so. `messageParts` are pieces
// that must all occur on stderr, so the wording around them may change.
void TestCli::badInputSendsNothing_data()
{
    QTest::addColumn<QStringList>("arguments");   // %FILE: a file holding `file`; %DIR: the rig's directory
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messageParts");

    // The length 36 is given because the text contains zero bytes and would end at the first one.
    // Numbers are little-endian: 22 56 is 0x5622, or 22050 Hz, followed by one byte per frame and
    // 8 bits. The RIFF size 0x2C is 44, the 36 header bytes that follow it plus 8 samples.
    QByteArray wav("RIFF\x2C\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x22\x56\x00\x00"
                   "\x01\x00\x08\x00",
                   36);
    // The data chunk's own header takes bytes 36 to 43, so the eight samples begin at 44; the
    // nearly silent variant below depends on that position.
    wav += QByteArray("data\x08\x00\x00\x00", 8) + QByteArray(8, '\x80');
    const QStringList write{"write", "%FILE"};

    QTest::newRow("malformed JSON") << write << QByteArray("{\"format\": \"kv8-config\",") << 1
                                    << QStringList{"%FILE", "JSON"};
    QTest::newRow("a WAV to write") << write << wav << 1 << QStringList{"%FILE", "JSON"};
    // The whole pair is cut out with its comma, which leaves valid JSON that lacks one key. The
    // message then has to name the key and the range it expects.
    QTest::newRow("missing key") << write << ConfigText(5, 3, 40, false, false).replace("\"pokles_zavor\": 3,", "")
                                 << 1 << QStringList{"\"pokles_zavor\"", "1 až 20"};
    QTest::newRow("unknown key") << write << ConfigText(5, 3, 40, false, false).replace("reset", "resett") << 1
                                 << QStringList{"\"resett\""};
    QTest::newRow("out of range") << write << ConfigText(5, 3, 9, false, false) << 1
                                  << QStringList{"\"reset\"", "10 až 200"};
    // "false," matches the first option alone, since the second one is followed by the closing
    // brace. The result is valid JSON with a text where a boolean belongs.
    QTest::newRow("wrong type") << write << ConfigText(5, 3, 40, false, false).replace("false,", "\"ne\",") << 1
                                << QStringList{"\"mechanicke_zavory\"", "true nebo false"};
    // The system's reasons in Czech.
    QTest::newRow("no such file") << QStringList{"write", "%DIR/nic.json"} << QByteArray() << 1
                                  << QStringList{"nic.json: chyba souboru: soubor nebo složka neexistuje"};
    QTest::newRow("a file as a folder") << QStringList{"write", "%FILE/modul.json"} << QByteArray("{}") << 1
                                        << QStringList{"modul.json: chyba souboru: část cesty není složka"};
    QTest::newRow("--set unknown key") << QStringList{"write", "--set", "hlasitost=3"} << QByteArray() << 1
                                       << QStringList{"\"hlasitost\"", "predzvaneni"};
    QTest::newRow("--set out of range") << QStringList{"write", "--set", "predzvaneni=41"} << QByteArray() << 1
                                        << QStringList{"\"predzvaneni\"", "3 až 40"};
    // The first pair is valid and could be applied by itself. The row shows that the pairs are
    // judged together before anything is sent, so reset must not be written.
    QTest::newRow("--set good then bad")
        << QStringList{"write", "--set", "reset=20", "--set", "poloautomaticke_rizeni=snad"} << QByteArray() << 1
        << QStringList{"\"poloautomaticke_rizeni\"", "true/false, ano/ne, yes/no nebo 1/0"};
    QTest::newRow("--set, a bad one after a good one in the same --set")
        << QStringList{"write", "--set", "reset=20", "predzvaneni=2", "--verify"} << QByteArray() << 1
        << QStringList{"\"predzvaneni\"", "3 až 40"};
    QTest::newRow("--set=, a bad one after a good one in the same --set")
        << QStringList{"write", "--set=reset=20", "predzvaneni=2"} << QByteArray() << 1
        << QStringList{"\"predzvaneni\"", "3 až 40"};
    QTest::newRow("sound of unknown format") << QStringList{"upload", "%FILE"} << QByteArray(200, 'x') << 5
                                             << QStringList{"%FILE", "neznámý formát"};
    QTest::newRow("sound file too short") << QStringList{"upload", "%FILE"} << QByteArray("just text\n") << 5
                                          << QStringList{"%FILE", "soubor je poškozený nebo předčasně končí",
                                                         "(podrobnosti: Read beyond end of file)"};
    // The module's own format, every sample 0x80: a crossing that stays silent.
    QTest::newRow("a silent sound") << QStringList{"upload", "%FILE"} << wav << 7
                                    << QStringList{"%FILE se nenahraje", "úplné ticho", "--allow-silent"};
    // Samples of 0x83 lie 3 above the middle value 0x80. Of a full scale of 128 that is 0.0234, or
    // about 32.6 dB below it, which the message rounds to 33. This is quieter than the limit of 30
    // dB, so it is refused although it is not complete silence.
    QByteArray quiet = wav;
    quiet.replace(44, 8, QByteArray(8, '\x83'));
    QTest::newRow("program, a nearly silent sound") << QStringList{"program", "--sound", "%FILE"} << quiet << 7
                                                    << QStringList{"téměř tichý", "33 dB pod plným rozsahem", "hranice je 30 dB"};
    QTest::newRow("--allow-silent with read") << QStringList{"read", "--allow-silent"} << QByteArray() << 1
                                              << QStringList{"--allow-silent", "upload, program"};
    QTest::newRow("no such sound") << QStringList{"upload", "%DIR/nic.wav"} << QByteArray() << 5
                                   << QStringList{"nic.wav nelze použít: soubor nebo složka neexistuje"};
    QTest::newRow("sound is a folder") << QStringList{"upload", "%DIR"} << QByteArray() << 5
                                       << QStringList{"nelze použít: je to složka, ne soubor"};
    // The configuration is good and could be written at once, but the sound is looked at first
    // too. A module with new settings and no sound would be the result otherwise, and
    // badInputSendsNothing() checks that its memory has not changed.
    QTest::newRow("program, a good configuration and a bad sound")
        << QStringList{"program", "--config", "%FILE", "--sound", "%DIR/nic.flac"} << ConfigText(5, 3, 40, false, false)
        << 5 << QStringList{"nic.flac nelze použít"};
    // The configuration file is given as the sound as well, so both are bad. Exit code 1 and not 5
    // shows that the configuration is judged first.
    QTest::newRow("program, a bad configuration") << QStringList{"program", "--config", "%FILE", "--sound", "%FILE"}
                                                  << ConfigText(5, 30, 40, false, false) << 1
                                                  << QStringList{"\"pokles_zavor\"", "1 až 20"};
    // --verify is no job by itself; it needs a configuration to check.
    QTest::newRow("program with nothing to do") << QStringList{"program", "--verify"} << QByteArray() << 1
                                                << QStringList{"--config", "--sound", "Použití:"};
    QTest::newRow("--config with write") << QStringList{"write", "%FILE", "--config", "%FILE"}
                                         << ConfigText(5, 3, 40, false, false) << 1
                                         << QStringList{"--config", "program"};
    QTest::newRow("--label without a record") << QStringList{"--label", "P1", "version"} << QByteArray() << 1
                                              << QStringList{"--label", "LogFile="};
    QTest::newRow("--log with ports") << QStringList{"--log", "%DIR/z.jsonl", "ports"} << QByteArray() << 1
                                      << QStringList{"--log", "ports"};
    // The file has a valid first line, so the refusal comes from the option and not from the
    // contents.
    QTest::newRow("--trace with trace-info") << QStringList{"--trace", "%DIR/t.trace", "trace-info", "%FILE"}
                                             << QByteArray("# navelo-trace 1\n") << 1
                                             << QStringList{"--trace", "trace-info"};
    QTest::newRow("trace-info without file") << QStringList{"trace-info"} << QByteArray() << 1
                                             << QStringList{"trace-info", "SOUBOR"};
    QTest::newRow("trace-info of a missing file") << QStringList{"trace-info", "%DIR/nic.trace"} << QByteArray() << 1
                                                  << QStringList{"nic.trace nelze přečíst: soubor nebo složka neexistuje"};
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

// Common to all rows: stdout stays empty, even where a partial result would be possible, stderr
// has every named piece, and the simulator has logged nothing. The pieces may contain %FILE too
// and are substituted in the same way as the arguments.
void TestCli::badInputSendsNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messageParts);

    Rig rig;
    START(rig);
    const QString path = rig.filePath("vstup.json");
    // The file is called vstup.json whatever it holds, so WAV rows show that a sound is recognised
    // by its contents and not by its name. Rows with empty contents get no file at all.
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
    // The simulator is asked to stop after a short wait, so that a frame still on its way would
    // show in the log. The memory is compared as a second, independent proof.
    QVERIFY(rig.sim.stop());
    QCOMPARE(rig.sim.log().size(), 0);
    QCOMPARE(rig.sim.configDump(), m_initialMemory);
}

// The row's address holds a fixed value that differs from what the command writes there. The
// columns give the same difference twice, as a line for people and as the JSON array.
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
    // Address 23 belongs to no configuration key, so it is named by its address and shown in hex,
    // while keys are shown by value. 0x24 is what the start image holds there: the command only
    // changes reset, and this byte should have gone back as it was read.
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

    // Both forms of output are tried on a module of their own, so the second pass does not meet a
    // memory the first one has written to.
    for (const bool asJson : {false, true}) {
        Rig rig({QStringLiteral("--corrupt-config"), corrupt});
        START(rig);
        const CliRun run = RunCli(QStringList{"--port", rig.sim.ptyPath()} + (asJson ? QStringList{"--json"} : QStringList{})
                                  + arguments);
        QCOMPARE(run.exitCode, 4);
        const QString err = QString::fromUtf8(run.err);
        // The write's own check finds the byte, before --verify could, and
        // names it as --verify does; the write did not complete.
        QVERIFY2(err.contains(VerifyHeadline.arg(rig.sim.ptyPath())), qPrintable(err));
        QVERIFY2(err.contains(difference), qPrintable(err));
        // The finish frame comes after a write that holds, so none may be seen here.
        QCOMPARE(rig.sim.countReceived(Finish), 0);
        if (asJson) {
            const QJsonObject o = QJsonDocument::fromJson(run.out).object();
            QCOMPARE(o.value("verified"), QJsonValue(false));
            QCOMPARE(o.value("differences").toArray(), QJsonDocument::fromJson(json).array());
            QCOMPARE(o.value("error").toObject().value("kind"), QJsonValue("verify"));
        } else {
            // Without --json a failed check prints its report on stderr alone; nothing on stdout
            // may look like a success.
            QCOMPARE(run.out, QByteArray());
        }
    }
}

// A stray byte in front of one acknowledgement makes the write doubtful, so
// it reads its bytes back before it says anything; the module keeps 9 at
// address 19 whatever it is sent. Without --verify too, that is no success.
void TestCli::writeThatDoesNotHold()
{
    // Address 19 never takes the 5 it is sent. Both forms of output must then report a failed
    // check with exit code 4, though --verify was not asked for.
    for (const bool asJson : {false, true}) {
        // Frame 1 asks the version, 2 to 17 read, 18 to 33 write.
        Rig rig({"--corrupt-config", "19=9", "--stray-bytes", "00", "--stray-at", "20"});
        START(rig);
        const CliRun run = RunCli(QStringList{"--port", rig.sim.ptyPath()} + (asJson ? QStringList{"--json"} : QStringList{})
                                  + QStringList{"write", "--set", "pokles_zavor=5"});
        QCOMPARE(run.exitCode, 4);
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.contains(VerifyHeadline.arg(rig.sim.ptyPath())),
                 qPrintable(err));
        // The byte was written again after the first read-back found 9.
        QVERIFY(rig.sim.countReceived(Command('W', 19, 5, 19)) >= 2);
        if (asJson) {
            const QJsonObject o = QJsonDocument::fromJson(run.out).object();
            QVERIFY2(!o.value("written").toBool(), run.out.constData());
            QCOMPARE(o.value("error").toObject().value("kind"), QJsonValue("verify"));
        } else {
            // "zapsána" is the word of the success message, which must not have been printed
            // before the doubt was settled.
            QVERIFY2(!run.out.contains("zapsána"), run.out.constData());
        }
    }
}

// `lastFrame` is the frame on which the program gives up, and moduleSilent() checks how often it
// was sent. It is empty for the upload, whose frames are counted separately. The messages are
// compared as a whole, so they must match to the last character.
void TestCli::moduleSilent_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QStringList>("arguments");   // %FILE: a WAV of 100 known samples
    QTest::addColumn<QByteArray>("lastFrame");    // sent three times, then given up
    QTest::addColumn<QString>("message");         // %PTY: the simulator's device
    QTest::addColumn<int>("comPort");             // COMn mapped to the simulator in [Ports], 0 for none

    // Like esptool and avrdude, every message names the line.
    QTest::newRow("version") << QStringList{"--drop", "1"} << QStringList{"version"} << Version
                             << "Modul na %PTY neodpověděl na dotaz na verzi" << 0;
    QTest::newRow("version on COM7") << QStringList{"--drop", "1"} << QStringList{"--port", "COM7", "version"}
                                     << Version << "Modul na COM7 (%PTY) neodpověděl na dotaz na verzi" << 7;
    // `read` asks for the version first, then addresses 16 and 17, which makes three answers. The
    // fourth frame, for address 18, is the first without one.
    QTest::newRow("read") << QStringList{"--mute-after", "3"} << QStringList{"read"} << Read(18)
                          << "Modul na %PTY neodpověděl ani po opakováních: čtení konfigurace nedokončeno" << 0;
    // A module that answers, but never as it should, is told apart.
    QTest::newRow("read, every reply spoiled")
        << QStringList{"--stray-bytes", "55", "--stray-at", "4,5,6"} << QStringList{"read"} << Read(18)
        << "Odpovědi modulu na %PTY byly i po opakováních poškozené: čtení konfigurace nedokončeno" << 0;
    // Silent from the write of reset on, however many frames the read
    // before it took (a busy machine can make it read back).
    QTest::newRow("write") << QStringList{"--mute-from", QString::fromLatin1(Write(20, 60).toHex())}
                           << QStringList{"write", "--set", "reset=60"} << Write(20, 60)
                           << "Modul na %PTY neodpověděl ani po opakováních: zápis konfigurace nedokončeno" << 0;
    // Erase, block, block, erase, block answered; the fourth block is not.
    QTest::newRow("upload") << QStringList{"--mute-after", "5"} << QStringList{"upload", "%FILE"} << QByteArray()
                            << "Modul na %PTY neodpověděl ani po opakováních: zápis zvukových dat nedokončeno" << 0;
}

void TestCli::moduleSilent()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, lastFrame);
    QFETCH(QString, message);
    QFETCH(int, comPort);

    Rig rig(simOptions);
    START(rig);
    // The mapping is written before the program starts, since that is when it has to find which
    // device COM7 stands for.
    if (comPort)
        rig.settings->write(QByteArray(), {{comPort, rig.sim.ptyPath()}});
    const QString wavPath = rig.filePath("zvuk.wav");
    // The values rise by 7 and wrap at 256. As 7 is odd, the first 256 of them would all differ,
    // so among these 100 no two are equal and a sample that lands in the wrong place shows.
    QByteArray samples;
    for (int i = 0; i < 100; ++i)
        samples += char(i * 7 + 3);
    // The length 20 is needed because of the zero bytes in the text. This header has no format
    // chunk and both of its sizes are 0, yet the program is expected to take the samples behind
    // it.
    QVERIFY(WriteFile(wavPath, QByteArray("RIFF\0\0\0\0WAVEdata\0\0\0\0", 20) + samples));

    const CliRun run = RunCli(QStringList{"--port", rig.sim.ptyPath()} + Substituted(arguments, "%FILE", wavPath));
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err), QString(message).replace("%PTY", rig.sim.ptyPath()) + QLatin1Char('\n'));

    const QList<QByteArray> received = rig.sim.received();
    QVERIFY(!received.isEmpty());
    // The frames at the end must be the same one `tries` times, and the one before them must be
    // another, so the number of tries is exact and not a minimum. When there is nothing before
    // them, as with the single version query, the size comparison keeps the index from going below
    // zero.
    if (!lastFrame.isEmpty()) {
        // The window's retries: the version once, any other item three times.
        const int tries = lastFrame == Version ? 1 : 3;
        QCOMPARE(received.mid(received.size() - tries), QList<QByteArray>(tries, lastFrame));
        QVERIFY(received.size() == tries || received[received.size() - tries - 1] != lastFrame);
    }
    QVERIFY(rig.sim.stop());
    // Five frames are answered and the next is sent three times, which makes 8. The three stored
    // blocks are 96 bytes: 2 of silence and 94 samples, starting with the file's second one.
    if (arguments.first() == QLatin1String("upload")) {
        QCOMPARE(received.size(), 8);   // E B B E B, then the third block three times
        // Three blocks of 32 reached the module, imported as the window does:
        // two silent samples, then the file's from its second on.
        const QByteArray expected = QByteArray(2, char(0x80)) + samples.mid(1, 94);
        QCOMPARE(rig.sim.soundDump().left(96).toHex(), expected.toHex());
    }
    // The frame for address 20 got no answer and must not have taken effect either: 150 is still
    // there and not 60.
    if (arguments.first() == QLatin1String("write"))
        QCOMPARE(quint8(rig.sim.configDump()[20]), quint8(150));
}

// The simulator is mapped to one COM number and the settings or arguments choose a port. Rows with
// exit code 0 reach it. The others choose a number or path with no device behind it while the
// simulator is reachable elsewhere, so a program that fell back to another port would fail the
// row.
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
    // No COM number leads to the simulator here. COMserial=3 is stored as well, so the row passes
    // only if the device path is preferred to the number.
    QTest::newRow("device chosen by path") << QByteArray("[Options]\nCOMserial=3\nCOMdevice=%PTY\n") << 0
                                           << QStringList{} << 0 << QString();
    // The stored device does not exist. If it were used in spite of --port, the result would be
    // exit code 2.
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

// Unlike most tests here, no --port is added to the row's arguments: which port is taken without
// one is the thing being tested.
void TestCli::ports()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, simPort);
    QFETCH(QStringList, portArguments);
    QFETCH(int, exitCode);
    QFETCH(QString, messagePart);

    Rig rig;
    START(rig);
    // The map stays empty for 0, so every COM number then leads to a missing device.
    QMap<int, QString> map;
    if (simPort)
        map.insert(simPort, rig.sim.ptyPath());
    rig.settings->write(settings.replace("%PTY", rig.sim.ptyPath().toUtf8()), map);

    const CliRun run = RunCli(portArguments + QStringList{"version"});
    QCOMPARE(run.exitCode, exitCode);
    // An answer from the simulator is proof enough that the right port was opened, and the checks
    // below are for the failing rows.
    if (exitCode == 0) {
        QCOMPARE(run.out, QByteArray("verze modulu: KV 1.10\n"));
        return;
    }
    const QString err = QString::fromUtf8(run.err);
    QString expected = messagePart;
    // 1 and 3 are the COM numbers that the rows expect to be missing. Their devices are known at
    // run time only, so they are filled in here. A row that uses another number has to be added to
    // this list.
    for (int n : {1, 3})
        expected.replace(QStringLiteral("%MISSING%1").arg(n), rig.settings->missingDevice(n));
    QVERIFY2(err.startsWith(expected), qPrintable(err));
    QCOMPARE(run.out, QByteArray());
    QVERIFY(rig.sim.stop());
    QCOMPARE(rig.sim.log().size(), 0);
}

// The expected text is built from the ports this computer has while the test runs, including none
// at all. They are listed once here and once by each run of the program, so an adapter plugged in
// or out in between makes the lists differ.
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
    // The path is appended before the comparison, so the size less one is the index of the current
    // entry. If the program lists more ports than expected, value() gives an empty entry and not
    // an access out of range, and the test fails with a readable difference.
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
    // The simulator hangs up after its fourth frame and exits, so the device is gone in the middle
    // of the sixteen reads.
    Rig rig({QStringLiteral("--hangup-after"), QStringLiteral("4"), QStringLiteral("--exit-on-hangup")});
    START(rig);
    const CliRun run = RunCli({"--port", rig.sim.ptyPath(), "--json", "read"});
    // Exit code 2 is the one for ports; a module that stops answering on a working line gives 3.
    QCOMPARE(run.exitCode, 2);
    const QJsonObject error = QJsonDocument::fromJson(run.out).object().value("error").toObject();
    QCOMPARE(error.value("kind").toString(), QStringLiteral("port_lost"));
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("Port %1 zmizel během přenosu (odpojený převodník?)\n").arg(rig.sim.ptyPath()));
    QVERIFY(rig.sim.received().size() >= 4);
}

// The program's stderr is connected to a terminal in both passes, so the second one shows that
// --quiet wins even there. A read redraws its bar once for each of the sixteen bytes, which is
// counted by the carriage returns that are not part of a line end.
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
        // Reading the terminal empty in each pass also matters for the next one, since both use
        // the same terminal and leftover text would be taken for output of the quiet run.
        const QString shown = QString::fromUtf8(terminal.receive(100000, 300));
        if (quiet) {
            QCOMPARE(shown, QString());
            continue;
        }
        // Redrawn in place, one step per byte read, ending full; a read is over
        // before its pace would tell the time left.
        QVERIFY2(shown.contains(QStringLiteral("čtení    [###")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("[##############################] 100 %")), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("zbývá")), qPrintable(shown));
        // The terminal turns each newline into CR LF.
        QCOMPARE(QString(shown).remove(QStringLiteral("\r\n")).count(QLatin1Char('\r')), 16);
        QVERIFY(shown.endsWith(QLatin1Char('\n')));
    }
}

// The whole job of `program` on one bar that only grows, ending full.
void TestCli::programShowsOneBar()
{
    // The bar is read from a terminal while the program runs, and the numbers in it are collected
    // afterwards from the complete text.
    Pty terminal;
    QVERIFY(terminal.isValid());
    Rig rig({QStringLiteral("--reply-delay-ms"), QStringLiteral("0")});
    START(rig);
    const QString sound = rig.filePath("zvuk.wav");
    QVERIFY(WriteTone(sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1.0));
    const QString config = rig.filePath("modul.json");
    QVERIFY(WriteFile(config, ConfigText(20, 9, 60, false, true)));
    QProcess cli;
    cli.setStandardErrorFile(terminal.slavePath(), QIODevice::Append);
    StartCli(cli, {"--port", rig.sim.ptyPath(), "--fast", "program", "--verify", "--config", config, "--sound", sound});
    // Read as it comes: a terminal nobody reads stops the writer.
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    // waitForFinished(0) merely asks whether the program has ended, and the pause is in receive().
    // After 60 s the loop gives up, so a program that hangs fails the test. The read behind the
    // loop fetches what was written between the last round and the end.
    while (!cli.waitForFinished(0) && clock.elapsed() < 60000)
        bytes += terminal.receive(1 << 20, 20);
    bytes += terminal.receive(1 << 20, 300);
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    // Converted once all bytes are there: a character of several bytes may be split between two
    // reads and would be spoiled if the parts were converted one by one.
    const QString shown = QString::fromUtf8(bytes);
    // The terminal turns the one newline into CR LF.
    QCOMPARE(shown.count(QStringLiteral("\r\n")), 1);
    QVERIFY(shown.endsWith(QStringLiteral("\r\n")));
    QList<int> percents;
    // Matches one drawing of the bar: a carriage return, the label, thirty places filled with # or
    // - and the percentage. A drawing with another width is not found and so not counted.
    static const QRegularExpression bar(QStringLiteral(R"(\r(\S+) +\[[#-]{30}\] +(\d+) %)"));
    for (auto it = bar.globalMatch(shown); it.hasNext();) {
        // The label is checked in every drawing, so a step that opened a bar of its own, such as
        // "čtení", would be noticed.
        const QRegularExpressionMatch m = it.next();
        QCOMPARE(m.captured(1), QStringLiteral("program"));
        percents << m.captured(2).toInt();
    }
    // Makes the order check below meaningful, as a list with one entry or none is sorted in any
    // case. Equal neighbours are allowed there, since several frames can fall on the same
    // percentage.
    QVERIFY2(percents.size() > 10, qPrintable(shown.left(300)));
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    QCOMPARE(percents.last(), 100);
    // The configuration's three passes are a small part of the job.
    QVERIFY(percents.first() < 5);
}

// Between them the rows cover three file types, one and two channels, three sample rates and
// lengths below and above what the module holds.
void TestCli::importAsTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("seconds");

    // The module's own format goes byte for byte; the others are decoded,
    // mixed to mono and resampled, and the 3 s stereo tone is cut to the
    // module's 1.28 s.
    QTest::newRow("WAV 8-bit 22050 Hz mono") << "mono8.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 22050 << 1 << 1.0;
    QTest::newRow("WAV 16-bit 44.1 kHz stereo") << "stereo16.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2
                                                << 3.0;
    QTest::newRow("FLAC") << "zvuk.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 48000 << 2 << 1.0;
    QTest::newRow("MP3") << "zvuk.mp3" << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 44100 << 1 << 2.0;
}

// One import for both: the module's memory after `upload` is the window's
// "Načíst zvuková data" of the same file, byte for byte, with its caption.
void TestCli::importAsTheWindow()
{
    // The window imports the file first and its result is kept; then the program uploads the same
    // file to the simulator, and the two are compared. Neither side is compared with a stored
    // result, so a change to the shared import keeps this test passing.
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, seconds);

    Rig rig({QStringLiteral("--reply-delay-ms"), QStringLiteral("0")});
    START(rig);
    const QString path = rig.filePath(name.toLatin1().constData());
    QVERIFY(WriteTone(path, format, rate, channels, seconds));

    // The window gets a line of its own as COM1. The simulator's stays free for the program, and
    // frames from the window cannot reach the module. The settings are written before the window
    // is created.
    Pty windowLine;
    QVERIFY(windowLine.isValid());
    rig.settings->write(QByteArray(), {{1, windowLine.slavePath()}});
    // Both are declared outside the block, because the window is closed at its end and they are
    // needed after the program has run.
    QByteArray windowImage;
    QString windowCaption;
    {
        // The answer to the file dialog is prepared before the action is triggered: trigger()
        // returns only when the dialog is closed, so nothing after it could answer.
        ModalWatcher watcher;
        MainWindow form;
        watcher.expectAction(Answers::chooseFile(path));
        child<QAction>(form, "Nast1")->trigger();
        // One modal window and no message box means that the file was chosen and accepted without
        // an error or a question.
        QCOMPARE(watcher.boxes.size(), 0);
        QCOMPARE(watcher.modalsSeen, 1);
        windowImage = ImageBytes(form.sound());
        windowCaption = child<QLabel>(form, "LBdelka")->text();
    }
    // A tone, not the silence the image starts with.
    QVERIFY(windowImage.count(char(SoundImage::Silence)) < windowImage.size() / 2);

    const CliRun run = RunCli({"--port", rig.sim.ptyPath(), "--fast", "upload", path});
    // Only a sound longer than the module's memory is said to be cut.
    QCOMPARE(run.err.contains("se vynechá"), seconds > 1.3);
    QCOMPARE(run.exitCode, 0);
    // The window's caption has two lines and the program prints it on one, so the line break is
    // replaced by a space for the comparison.
    QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("Zvuková data uložena do modulu: %1 (%2)\n")
                                             .arg(path, windowCaption.replace(QLatin1Char('\n'), QLatin1Char(' '))));
    QVERIFY(rig.sim.stop());
    const QByteArray memory = rig.sim.soundDump();
    const int at = FirstDifference(memory, windowImage);
    QVERIFY2(at < 0, qPrintable(QStringLiteral("the module's sound differs from the window's at index %1").arg(at)));
}

void TestCli::soundSaidBeforeItGoes_data()
{
    QTest::addColumn<QString>("sound");        // "tone SECONDS" at 44.1 kHz, or "silence"
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");         // on stderr, after "Zvukový soubor %FILE"
    QTest::addColumn<QByteArray>("json");      // fields of the --json object

    // 28192 samples at 22050 Hz are 1.27855 s, so 1.279 with three decimals, and 2 s less that are
    // 0.721. The text for people has two decimals, 1,28 and 0,72.
    QTest::newRow("cut: how much goes and how much is left out")
        << "tone 2" << QStringList{"upload", "%FILE"} << 0
        << ": Soubor má 2,00 s zvuku, paměť modulu pojme 1,28 s: nahraje se prvních 1,28 s, zbylých 0,72 s se vynechá."
        << QByteArray(R"({"sound_cut": {"uploaded_seconds": 1.279, "left_out_seconds": 0.721,
                                        "source_seconds": 2}})");
    QTest::newRow("silent, allowed") << "silence" << QStringList{"upload", "--allow-silent", "%FILE"} << 0
                                     << ": Zvuk je úplné ticho: modul by na přejezdu nehrál nic."
                                     << QByteArray(R"({"sound_silent": {"peak": 0}})");
    // The same sound as in the row above without the option: exit code 7, and the message adds
    // which option would let it through.
    QTest::newRow("silent, refused before the port")
        << "silence" << QStringList{"upload", "%FILE"} << 7
        << " se nenahraje: Zvuk je úplné ticho: modul by na přejezdu nehrál nic. Je-li to správně, nahrajte ho s "
           "volbou --allow-silent."
        << QByteArray(R"({"exit_code": 7, "error": {"kind": "silent", "peak": 0}})");
}

// A sound cut to the module's memory goes on with the cut said; a silent
// one goes only when asked for, else nothing is sent.
void TestCli::soundSaidBeforeItGoes()
{
    // The remark about the sound is the first line of stderr in both outcomes; the exit code and
    // the simulator's log then tell whether the sound went on to the module.
    QFETCH(QString, sound);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(QByteArray, json);

    Rig rig({QStringLiteral("--reply-delay-ms"), QStringLiteral("0")});
    START(rig);
    const QString path = rig.filePath("zvuk.wav");
    if (sound == QLatin1String("silence")) {
        // An even count: the old import would take a RIFF pad byte for a sample.
        QVERIFY(fixtures::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1, 2206,
                                     [](long long, int) { return 0.0f; }));
    } else {
        // The part behind the space is the length, so "tone 2" gives 2.0 s.
        QVERIFY(WriteTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, sound.section(' ', 1).toDouble()));
    }

    const CliRun run = RunCli(QStringList{"--json", "--fast", "--port", rig.sim.ptyPath()}
                              + Substituted(arguments, "%FILE", path));
    QCOMPARE(run.exitCode, exitCode);
    // Only the first line is compared, and it carries the file's path in front of the row's text.
    QCOMPARE(QString::fromUtf8(run.err).split('\n').first(), QStringLiteral("Zvukový soubor ") + path + said);
    const QJsonObject got = QJsonDocument::fromJson(run.out).object();
    const QJsonObject want = QJsonDocument::fromJson(json).object();
    // The row names the fields it cares about and the rest of the object is ignored. A field that
    // is missing from the output comes back as undefined, which equals none of the expected values
    // and fails the row.
    for (auto it = want.begin(); it != want.end(); ++it) {
        QJsonValue value = got.value(it.key());
        if (value.isObject() && it.value().isObject()) {
            // Only the fields the row names.
            QJsonObject part;
            for (const QString &key : it.value().toObject().keys())
                part.insert(key, value.toObject().value(key));
            value = part;
        }
        QVERIFY2(value == it.value(), qPrintable(it.key() + ": " + run.out));
    }
    QVERIFY(rig.sim.stop());
    // The log must be empty when the command was refused and must not be when it succeeded, so one
    // comparison covers both.
    QCOMPARE(rig.sim.log().isEmpty(), exitCode != 0);
}

// The signal has to come in the middle of a transfer, and each row says where: after a number of
// frames counted from the first one of its kind. For the write that is 4 of 16 addresses, so the
// module really holds a part of the new configuration.
void TestCli::stopBySignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("arguments");   // %SOUND: a sound file, %CONFIG: a configuration file
    // The signal goes when the module has had this many frames since the
    // first one that begins so: a careful read-back before it changes nothing.
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("framesFirst");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("message");         // %PTY: the simulator's device

    QTest::newRow("SIGINT during a read") << SIGINT << QStringList{"read"} << QByteArray("@R") << 4 << false
                                          << "Přerušeno (SIGINT): modul na %PTY zůstal beze změny";
    QTest::newRow("SIGTERM during a write")
        << SIGTERM << QStringList{"write", "--set", "reset=60"} << QByteArray("@W") << 4 << false
        << "Přerušeno (SIGTERM): modul na %PTY může držet jen část nové konfigurace; zapište ji znovu";
    QTest::newRow("SIGINT during an upload")
        << SIGINT << QStringList{"upload", "%SOUND"} << QByteArray("@E") << 30 << false
        << "Přerušeno (SIGINT): zvuk v modulu na %PTY je neúplný; nahrajte ho znovu";
    QTest::newRow("SIGTERM during program's upload, --json")
        << SIGTERM << QStringList{"--json", "program", "--config", "%CONFIG", "--sound", "%SOUND"} << QByteArray("@E")
        << 10 << true
        << "Přerušeno (SIGTERM): konfigurace v modulu na %PTY je zapsaná, zvuk je ale neúplný; nahrajte ho znovu";
}

// A stop ends the transfer between two frames, says what the module now
// holds, and leaves the port free at once.
void TestCli::stopBySignal()
{
    // Both files are made for every row, needed or not. The program is started without waiting for
    // its end, the signal is sent once the module has received enough frames, and then the exit,
    // the message, the silence on the line and the port are checked.
    QFETCH(int, signal);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, kind);
    QFETCH(int, framesFirst);
    QFETCH(bool, json);
    QFETCH(QString, message);

    Rig rig;
    START(rig);
    const QString sound = rig.filePath("zvuk.wav");
    QVERIFY(WriteTone(sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2.0));
    const QString config = rig.filePath("modul.json");
    QVERIFY(WriteFile(config, ConfigText(20, 9, 60, false, true)));
    const QString pty = rig.sim.ptyPath();

    QProcess cli;
    StartCli(cli, QStringList{"--port", pty}
                      + Substituted(Substituted(arguments, "%SOUND", sound), "%CONFIG", config));
    // While no frame of the kind has come, find_if gives the end and the difference is 0, so the
    // wait goes on. Otherwise the difference counts that frame and all behind it, of whatever
    // kind: for the upload, erases and blocks together.
    QVERIFY(WaitFor(
        [&] {
            const QList<QByteArray> frames = rig.sim.received();
            const auto first = std::find_if(frames.begin(), frames.end(), [&](const QByteArray &f) { return f.startsWith(kind); });
            return frames.end() - first >= framesFirst;
        },
        30000));
    // Counted before the signal is sent, as a later count could already include frames that were
    // sent in spite of it.
    const qsizetype atSignal = rig.sim.received().size();
    QCOMPARE(::kill(pid_t(cli.processId()), signal), 0);
    QVERIFY(cli.waitForFinished(5000));
    // The program must catch the signal and leave by itself, with 130 for SIGINT and 143 for
    // SIGTERM. If the signal had ended it, Qt would report CrashExit.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 128 + signal);

    const QString expected = QString(message).replace("%PTY", pty);
    const QByteArray err = cli.readAllStandardError();
    // The sound lasts 2 s, so the note about its cut comes first in the rows that upload it.
    // `arguments` still holds the placeholder, since the replacing was done on a copy.
    const QString cut = arguments.contains(QStringLiteral("%SOUND")) ? CutNote(sound) : QString();
    QCOMPARE(QString::fromUtf8(err), cut + expected + QLatin1Char('\n'));
    // The signal's name is fixed to SIGTERM because the one row with --json sends that. A further
    // such row with SIGINT would need its own value here.
    if (json) {
        const QJsonObject o = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
        QCOMPARE(o.value("exit_code").toInt(), 128 + signal);
        QCOMPARE(o.value("error").toObject().value("kind").toString(), QStringLiteral("interrupted"));
        QCOMPARE(o.value("error").toObject().value("signal").toString(), QStringLiteral("SIGTERM"));
        QCOMPARE(o.value("error").toObject().value("message").toString(), expected);
        QCOMPARE(o.value("failed_step").toString(), QStringLiteral("sound"));
    }
    // At most the frame already on its way when the signal came.
    QTest::qWait(200);
    // Taken after a pause, so frames that were still being sent when the program ended would be
    // counted.
    const qsizetype sent = rig.sim.received().size();
    QVERIFY2(sent <= atSignal + 1, qPrintable(QStringLiteral("%1 frames after the signal").arg(sent - atSignal)));

    // The port opens again at once, and the module answers.
    const CliRun again = RunCli({"--port", pty, "version"});
    QCOMPARE(again.exitCode, 0);
    // The log read below is complete once the simulator has stopped. Every received entry in it
    // must have a frame number other than 0.
    QVERIFY(rig.sim.stop());
    // Only whole frames: nothing the module had to skip as a broken one.
    for (const LogEntry &e : rig.sim.log())
        QVERIFY2(e.direction != QLatin1String("RX") || e.frame != 0, qPrintable(e.meaning));
}

// The frames are described in two parts: those before the upload one by one, and the upload by its
// number alone. `memory` works as in commands_data(), and the sound memory is compared only where
// the upload is complete.
void TestCli::program_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QStringList>("arguments");   // %CONFIG, %SOUND as in stopBySignal
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");             // %SOUND, and %CAPTION: the window's length caption
    QTest::addColumn<QString>("err");             // %PTY; %CUT: the sound's cut, said first
    QTest::addColumn<QList<QByteArray>>("before");  // the frames before the upload's
    // A frame sent several times counts once: the row with the failing erase expects 4, namely
    // erase, block, block, erase, though the last of them is repeated before the program gives up.
    QTest::addColumn<int>("uploadFrames");        // then, folded
    QTest::addColumn<Changes>("memory");

    const QList<QByteArray> version{Version};
    const Changes written{{16, 0xFB}, {18, 20}, {19, 9}, {20, 60}};
    // The order of a complete configuration write: sixteen reads, sixteen writes, then the finish
    // frame. A --verify adds another sixteen reads behind it.
    const QList<QByteArray> writeFrames = Reads() + Writes(written) + QList<QByteArray>{Finish};
    const QString uploaded = QStringLiteral("Zvuková data uložena do modulu: %SOUND (%CAPTION)\n");
    const QStringList none;

    // 28192 samples in blocks of 32 are 881 blocks, and an erase before every 64 samples makes 441
    // more frames, together 1322. The summary names the steps in the order they were done, with
    // the sound last although --sound stands before --verify.
    QTest::newRow("all three steps")
        << none << QStringList{"--fast", "program", "--config", "%CONFIG", "--sound", "%SOUND", "--verify"} << 0
        << "verze modulu: KV 1.10\nKonfigurace zapsána do modulu\nKontrola: modul drží zapsané hodnoty\n" + uploaded
               + "Modul naprogramován: konfigurace, kontrola, zvuk\n"
        << "%CUT" << version + writeFrames + Reads() << 1322 << written;
    // Without a sound there is no note about a cut, so stderr must be empty, and without --verify
    // the second pass of reads is absent.
    QTest::newRow("the configuration only")
        << none << QStringList{"program", "--config", "%CONFIG"} << 0
        << "verze modulu: KV 1.10\nKonfigurace zapsána do modulu\nModul naprogramován: konfigurace\n" << QString()
        << version + writeFrames << 0 << written;
    // The version is asked in this case too, but no configuration byte is read or written.
    QTest::newRow("the sound only") << none << QStringList{"--fast", "program", "--sound", "%SOUND"} << 0
                                    << "verze modulu: KV 1.10\n" + uploaded + "Modul naprogramován: zvuk\n"
                                    << "%CUT" << version << 1322 << Changes{};
    // The version, the read, the write and its check, the finish; then
    // erase, block, block answered; the second erase, 64 bytes on, is not,
    // however many frames the configuration took before it.
    QTest::newRow("a failing upload, named")
        << QStringList{"--mute-from", QString::fromLatin1(Command('E', 0x40, 0x10, 0x40).toHex())}
        << QStringList{"--fast", "program", "--config", "%CONFIG", "--sound", "%SOUND"}
        << 3 << "verze modulu: KV 1.10\nKonfigurace zapsána do modulu\n"
        << "%CUTModul na %PTY neodpověděl ani po opakováních: mazání zvukové paměti nedokončeno\n"
           "program: krok \"zvuk\" se nepodařil; hotové kroky: konfigurace\n"
        << version + writeFrames << 4 << written;
    // The write's own check reads down to the byte the module does not
    // take, reads the sixteen back carefully and writes that byte twice more.
    QTest::newRow("a byte the module does not take ends it before the sound")
        << QStringList{"--corrupt-config", "18=5"}
        << QStringList{"--fast", "program", "--verify", "--config", "%CONFIG", "--sound", "%SOUND"} << 4
        << "verze modulu: KV 1.10\n"
        << "%CUTKontrola: modul na %PTY drží jiné hodnoty, než byly zapsány\n"
           "rozdíl predzvaneni: zapsáno 20, načteno 5\n"
           "program: krok \"konfigurace\" se nepodařil\n"
        << version + Reads() + Writes(written) + Checks().mid(0, 31 - 18 + 1)
               + QList<QByteArray>{Read(16), Read(17), Read(18), Write(18, 20), Read(18), Write(18, 20), Read(18)}
        << 0 << Changes{{16, 0xFB}, {18, 5}, {19, 9}, {20, 60}};
}

// A whole module in one call: each step's frames in order, the first step
// that fails ends it with its own exit code.
void TestCli::program()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QList<QByteArray>, before);
    QFETCH(int, uploadFrames);
    QFETCH(Changes, memory);

    // The replies come without delay, which shortens the uploads of 1322 frames.
    Rig rig(simOptions + QStringList{"--reply-delay-ms", "0"});
    START(rig);
    const QString sound = rig.filePath("zvuk.flac");
    QVERIFY(WriteTone(sound, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 2.0));
    const QString config = rig.filePath("modul.json");
    QVERIFY(WriteFile(config, ConfigText(20, 9, 60, false, true)));
    // The file is imported here a second time, by the same function the program's result is
    // measured against. This gives both the caption expected on stdout and the samples expected in
    // the module.
    SoundImage image;
    const SoundImportResult imported = importSoundFile(sound, image);
    QCOMPARE(imported.status, SoundImportResult::Loaded);
    const QString caption = Texts::soundLengthCaption(imported, QLocale()).replace(QLatin1Char('\n'), QLatin1Char(' '));

    const CliRun run = RunCli(QStringList{"--port", rig.sim.ptyPath()}
                              + Substituted(Substituted(arguments, "%SOUND", sound), "%CONFIG", config));
    // Compared first, so that a failing run shows its own message. The note about the cut is put
    // in before the device, and both placeholders may occur in one row.
    QCOMPARE(QString::fromUtf8(run.err), QString(err).replace("%CUT", CutNote(sound)).replace("%PTY", rig.sim.ptyPath()));
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(run.out), QString(out).replace("%SOUND", sound).replace("%CAPTION", caption));

    QVERIFY(rig.sim.stop());
    // Careful read-backs depend on how busy the machine is, so they are filtered out before the
    // frames are compared and counted.
    const QList<QByteArray> received = WithoutReadBacks(rig.sim.received());
    QCOMPARE(received.mid(0, before.size()), before);
    // Together with the line above this fixes the total: nothing may follow the expected frames,
    // so in the row that stops at the configuration the sound must not have been started.
    QCOMPARE(received.size(), before.size() + uploadFrames);
    QByteArray expected = m_initialMemory;
    for (auto it = memory.begin(); it != memory.end(); ++it)
        expected[it.key()] = char(it.value());
    QCOMPARE(rig.sim.configDump().toHex(' '), expected.toHex(' '));
    // An upload that broke off leaves the module with a part of the sound, so the comparison is
    // made for the complete ones alone.
    if (uploadFrames == 1322) {
        const int at = FirstDifference(rig.sim.soundDump(), ImageBytes(image));
        QVERIFY2(at < 0, qPrintable(QStringLiteral("the module's sound differs at index %1").arg(at)));
    }
}

// An expected line is the full record without its time, and a field that is absent there must be
// absent in the file. Refused input leaves no record, while a module that does not answer does,
// because the attempt was made.
void TestCli::records_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QStringList>("arguments");   // %LOG: the record; %SOUND, %CONFIG as above
    QTest::addColumn<QByteArray>("settings");     // [Options] of brodelCFG.ini
    QTest::addColumn<int>("exitCode");
    // The new line without its time; %PTY, %SOUND, %SHA (the sound file's
    // SHA-256), %BYTES (the start image's sixteen bytes). Empty: no line at all.
    QTest::addColumn<QByteArray>("line");

    const QStringList none;
    // Reset is the fifth of the sixteen bytes, and 60 s are 3c. The others are equal to the start
    // image. The label contains a comma and letters outside ASCII, which must come back unchanged.
    QTest::newRow("write, with a label")
        << none << QStringList{"--log", "%LOG", "--label", "Přejezd P1234, km 12,3", "write", "--set", "reset=60"}
        << QByteArray() << 0
        << QByteArray(R"({"program": "navelo-cli 1.0.0", "port": "%PTY", "device": "%PTY", "operation": "write",
                          "label": "Přejezd P1234, km 12,3", "config_before": "%BYTES",
                          "config_after": "f9 5a 0c 07 3c 2a 40 24 59 ff 30 01 80 7f a5 0d",
                          "outcome": "done", "exit_code": 0})");
    // The upload does not ask for the version, so there is no "firmware" field. The samples are
    // those that were sent, 28192, and their length is 1.279 s, not the 2 s of the file.
    QTest::newRow("upload")
        << none << QStringList{"--fast", "--log", "%LOG", "upload", "%SOUND"} << QByteArray() << 0
        << QByteArray(R"({"program": "navelo-cli 1.0.0", "port": "%PTY", "device": "%PTY", "operation": "upload",
                          "sound_file": "%SOUND", "sound_sha256": "%SHA", "sound_samples": 28192,
                          "sound_seconds": 1.279, "outcome": "done", "exit_code": 0})");
    // The changed bytes are fb for the option, 14 for 20 s, 09 for 9 s and 3c for 60 s. "verified"
    // and "steps_done" appear because this command has those steps.
    QTest::newRow("program, its steps, the firmware")
        << none
        << QStringList{"--fast", "--log", "%LOG", "--label", "P7", "program", "--verify", "--config", "%CONFIG",
                       "--sound", "%SOUND"}
        << QByteArray() << 0
        << QByteArray(R"({"program": "navelo-cli 1.0.0", "port": "%PTY", "device": "%PTY", "operation": "program",
                          "firmware": "KV 1.10", "label": "P7", "config_before": "%BYTES",
                          "config_after": "fb 5a 14 09 3c 2a 40 24 59 ff 30 01 80 7f a5 0d", "verified": true,
                          "sound_file": "%SOUND", "sound_sha256": "%SHA", "sound_samples": 28192,
                          "sound_seconds": 1.279, "steps_done": ["config", "verify", "sound"],
                          "outcome": "done", "exit_code": 0})");
    QTest::newRow("a module that does not answer")
        << QStringList{"--drop", "1"} << QStringList{"--log", "%LOG", "version"} << QByteArray() << 3
        << QByteArray(R"({"program": "navelo-cli 1.0.0", "port": "%PTY", "device": "%PTY", "operation": "version",
                          "outcome": "no_answer", "exit_code": 3})");
    // There is no --log here: the path in the settings is relative and is taken from the folder of
    // the settings file. A read changes nothing, so there is no "config_after".
    QTest::newRow("LogFile= in brodelCFG.ini, beside it")
        << none << QStringList{"read"} << QByteArray("[Options]\nLogFile=zaznam.jsonl\n") << 0
        << QByteArray(R"({"program": "navelo-cli 1.0.0", "port": "%PTY", "device": "%PTY", "operation": "read",
                          "firmware": "KV 1.10", "config_before": "%BYTES", "outcome": "done", "exit_code": 0})");
    QTest::newRow("bad input writes nothing")
        << none << QStringList{"--log", "%LOG", "write", "--set", "reset=999"} << QByteArray() << 1 << QByteArray();
    // The configuration file is passed as the sound, which gives exit code 5 before the port is
    // used.
    QTest::newRow("a bad sound writes nothing")
        << none << QStringList{"--log", "%LOG", "program", "--sound", "%CONFIG"} << QByteArray() << 5 << QByteArray();
}

// One JSON line per command, appended to what the file held, whole.
void TestCli::records()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, settings);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, line);

    Rig rig(simOptions + QStringList{"--reply-delay-ms", "0"});
    START(rig);
    const QString sound = rig.filePath("zvuk.wav");
    QVERIFY(WriteTone(sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2.0));
    const QString config = rig.filePath("modul.json");
    QVERIFY(WriteFile(config, ConfigText(20, 9, 60, false, true)));
    // Rows with settings expect the record beside brodelCFG.ini, the others get their path through
    // --log. The wrong place would leave the earlier line there alone, and the test would fail at
    // the missing new one.
    const QString log = settings.isEmpty() ? rig.filePath("zaznam.jsonl")
                                           : QDir(rig.settings->dir()).filePath(QStringLiteral("zaznam.jsonl"));
    rig.settings->write(settings, {});
    // What the file held stays as it was.
    const QByteArray earlier("{\"earlier\": true}\n");
    QVERIFY(WriteFile(log, earlier));

    const CliRun run = RunCli(QStringList{"--port", rig.sim.ptyPath()} + Substituted(
                                  Substituted(Substituted(arguments, "%LOG", log), "%SOUND", sound), "%CONFIG", config));
    QCOMPARE(run.exitCode, exitCode);
    const QByteArray text = FileBytes(log);
    QVERIFY(text.startsWith(earlier));
    // For refused input the file must be exactly as before, without so much as an empty line
    // added.
    if (line.isEmpty()) {
        QCOMPARE(text, earlier);
        return;
    }
    QVERIFY(text.endsWith('\n'));
    // The final newline is removed before splitting, since it would give an extra empty element
    // and a count of 2 for a single record.
    const QList<QByteArray> lines = text.mid(earlier.size()).chopped(1).split('\n');
    QCOMPARE(lines.size(), 1);
    QJsonParseError error;
    QJsonObject got = QJsonDocument::fromJson(lines.first(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, lines.first().constData());

    // ISO 8601 with its zone, a moment ago.
    const QString time = got.take("time").toString();
    // The zone is required, as an offset or as Z, and fractions of a second are not allowed. The
    // time was taken out of the object before, because its value cannot be known in advance and
    // would spoil the comparison at the end.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d([+-]\d\d:\d\d|Z)$)")).match(time).hasMatch(),
             qPrintable(time));
    QVERIFY(qAbs(QDateTime::fromString(time, Qt::ISODate).secsTo(QDateTime::currentDateTime())) < 60);

    // The sum is that of the file as it lies on the disk, not of the samples made from it, so it
    // can be checked later against the file itself.
    const QByteArray sha = QCryptographicHash::hash(FileBytes(sound), QCryptographicHash::Sha256).toHex();
    line.replace("%PTY", rig.sim.ptyPath().toUtf8()).replace("%SOUND", sound.toUtf8()).replace("%SHA", sha)
        .replace("%BYTES", ModuleBytes.toUtf8());
    const QJsonObject want = QJsonDocument::fromJson(line).object();
    // A row that is not valid JSON would give an empty object; this names that cause before the
    // comparison does.
    QVERIFY(!want.isEmpty());
    QCOMPARE(got, want);
}

void TestCli::recordCannotBeWritten_data()
{
    QTest::addColumn<QString>("log");       // %DIR: the rig's directory, %FILE: a file in it
    QTest::addColumn<QString>("reason");

    QTest::newRow("a missing folder") << "%DIR/chybi/zaznam.jsonl" << "soubor nebo složka neexistuje";
    QTest::newRow("a folder") << "%DIR" << "je to složka, ne soubor";
    QTest::newRow("a file as a folder") << "%FILE/zaznam.jsonl" << "část cesty není složka";
}

// A clear error before anything is sent, with the system's reason in Czech.
void TestCli::recordCannotBeWritten()
{
    // The write itself is valid, so the record is the only thing that can stop it. Exit code 6
    // stands for that, and the simulator's empty log shows that the record is tried before the
    // first frame and not after the work is done.
    QFETCH(QString, log);
    QFETCH(QString, reason);

    Rig rig;
    START(rig);
    const QString file = rig.filePath("soubor.txt");
    QVERIFY(WriteFile(file, "text\n"));
    // %FILE is an existing ordinary file, so a path that goes on behind it cannot be opened.
    log.replace("%DIR", rig.files.path()).replace("%FILE", file);
    const CliRun run = RunCli({"--port", rig.sim.ptyPath(), "--log", log, "--json", "write", "--set", "reset=60"});
    QCOMPARE(run.exitCode, 6);
    const QString message = QStringLiteral("Záznam operací %1 nelze zapsat: %2").arg(log, reason);
    QCOMPARE(QString::fromUtf8(run.err), message + QLatin1Char('\n'));
    const QJsonObject error = QJsonDocument::fromJson(run.out).object().value("error").toObject();
    QCOMPARE(error.value("kind").toString(), QStringLiteral("log"));
    QTest::qWait(100);
    QVERIFY(rig.sim.stop());
    QCOMPARE(rig.sim.log().size(), 0);
}

// Three minutes of frames: run only by the ctest entry tst_cli_upload (label slow).
void TestCli::uploadWhole()
{
    // Checked before the simulator is started, so an ordinary run skips the test at no cost.
    if (!qEnvironmentVariableIsSet("NAVELO_SLOW_TESTS"))
        QSKIP("the whole upload runs as tst_cli_upload");
    Rig rig({QStringLiteral("--reply-delay-ms"), QStringLiteral("1")});
    START(rig);
    // More samples than the module holds: the upload stops at its last block.
    QByteArray samples;
    // Multiplying by 37 alone would repeat every 256 samples. The slowly growing i / 251 shifts
    // the pattern, so that a block stored 256 samples too far, or twice, does not look right by
    // chance.
    for (int i = 0; i < 30000; ++i)
        samples += char((i * 37 + i / 251) & 0xFF);
    const QString path = rig.filePath("cely.wav");
    QVERIFY(WriteFile(path, QByteArray("RIFF\0\0\0\0WAVEdata\0\0\0\0", 20) + samples));

    // The limit is 300000 ms, five minutes, as this upload runs with normal pacing and not with
    // --fast. 30000 samples at 22050 Hz are 1.36 s, of which 1.28 s fit and 0.08 s are left out.
    const CliRun run = RunCli({"--port", rig.sim.ptyPath(), "upload", path}, QString(), 300000);
    // The cut is said, and the upload goes on.
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("Zvukový soubor %1: Soubor má 1,36 s zvuku, paměť modulu pojme 1,28 s: "
                            "nahraje se prvních 1,28 s, zbylých 0,08 s se vynechá.\n").arg(path));
    QCOMPARE(run.exitCode, 0);
    // Indices 2 to 29999 hold the file's samples from its second on: 30000 is one past them.
    // navelo-cli runs under cs_CZ, whose decimal separator is a comma, as in the window.
    QCOMPARE(QString::fromUtf8(run.out),
             QStringLiteral("Zvuková data uložena do modulu: %1 (délka WAV: 1,36 s)\n").arg(path));
    QVERIFY(rig.sim.stop());
    // 881 blocks of 32 samples and 441 erases of 64. More would mean repeated frames or an upload
    // that went past the module's last block.
    QCOMPARE(rig.sim.received().size(), 1322);
    // The import puts two silent samples in front and drops the file's first one, so the file's
    // sample k, counted from 0, lies at index k + 1: index 2 holds sample 1.
    const QByteArray image = QByteArray(2, char(0x80)) + samples.mid(1);
    QCOMPARE(rig.sim.soundDump().left(28192).toHex(), image.left(28192).toHex());
}

// The window created in importAsTheWindow() needs a full application object, which this macro
// provides.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
