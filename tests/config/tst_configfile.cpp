// The configuration file: what it accepts, what it refuses and how the
// refusal is worded, and that writing then reading gives the same values.

#include "ConfigFile.h"
#include "ConfigImage.h"
#include "Texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using ConfigFile::Error;

namespace {

// Parses to 5, 3, 40 and two zeros. It has no version and no clamped key, so the rows built on it
// also show that both are optional.
const QByteArray Good = R"({"format": "kv8-config", "format_version": 1, "predzvaneni": 5, "pokles_zavor": 3,
                            "reset": 40, "mechanicke_zavory": false, "poloautomaticke_rizeni": false})";

// Good with one key's value replaced, or the key dropped when `value` is empty.
QByteArray with(const char *key, const QByteArray &value)
{
    // Works on the parsed object, not the text, so the result is valid JSON even when the value is
    // wrong for the key. Its keys come out sorted, not in the order of Good.
    QJsonObject o = QJsonDocument::fromJson(Good).object();
    if (value.isEmpty())
        o.remove(QLatin1String(key));
    else
        o.insert(QLatin1String(key), QJsonDocument::fromJson("[" + value + "]").array().at(0));
    // The indented output puts each key on a line of its own with one blank after the colon, a
    // form that the "lowest" row's text replacement depends on.
    return QJsonDocument(o).toJson();
}

} // namespace

// Lets the refuses and assign tables hold the expected kind in a column.
Q_DECLARE_METATYPE(Error::Kind)

class TestConfigFile : public QObject
{
    Q_OBJECT
private slots:
    void accepts_data();
    void accepts();
    void refuses_data();
    void refuses();
    void savedFileReadsBack();
    void fromImageShowsWhatTheWindowShows();
    void assign_data();
    void assign();
};

void TestConfigFile::accepts_data()
{
    QTest::addColumn<QByteArray>("text");
    // The first row shows the order: predzvaneni 5, pokles_zavor 3 and reset 40, then
    // mechanicke_zavory and poloautomaticke_rizeni as 0 or 1.
    QTest::addColumn<QList<int>>("values");  // in fields() order
    QTest::addColumn<QString>("version");

    QTest::newRow("issue's example") << Good << QList<int>{5, 3, 40, 0, 0} << QString();
    // The second key is changed by text replacement in what with() returns. If the pattern did not
    // match, pokles_zavor would stay 3 and the row would fail.
    QTest::newRow("lowest") << with("predzvaneni", "3").replace("\"pokles_zavor\": 3", "\"pokles_zavor\": 1")
                            << QList<int>{3, 1, 40, 0, 0} << QString();
    QTest::newRow("highest, options on, version")
        << QByteArray(R"({"version": "KV 1.10", "format": "kv8-config", "format_version": 1, "predzvaneni": 40,
                         "pokles_zavor": 20, "reset": 200, "mechanicke_zavory": true, "poloautomaticke_rizeni": true})")
        << QList<int>{40, 20, 200, 1, 1} << QStringLiteral("KV 1.10");
    QTest::newRow("integer written as 12.0") << with("predzvaneni", "12.0") << QList<int>{12, 3, 40, 0, 0} << QString();
}

void TestConfigFile::accepts()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, values);
    QFETCH(QString, version);
    const ConfigFile::Parsed parsed = ConfigFile::parse(text);
    // Comes before the values so that a refused file shows the parser's own message and not just a
    // list that does not match.
    QVERIFY2(parsed.error.ok(), qPrintable(Texts::configFileError(QStringLiteral("f"), parsed.error)));
    QList<int> got;
    // Goes through the field table, so a field added there makes this list longer and every row of
    // the table must then grow with it.
    for (const ConfigField &f : ConfigField::all())
        got << parsed.values.value(f.id);
    QCOMPARE(got, values);
    QCOMPARE(parsed.version, version);
}

void TestConfigFile::refuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Error::Kind>("kind");
    QTest::addColumn<QString>("key");
    // Words the message must hold: the key and what it may be.
    QTest::addColumn<QStringList>("message");

    QTest::newRow("empty") << QByteArray() << Error::Malformed << QString() << QStringList{"JSON"};
    // The first 40 bytes end inside the key format_version, just before its closing quote.
    QTest::newRow("cut short") << Good.left(40) << Error::Malformed << QString() << QStringList{"JSON"};
    // The length is given because the size bytes contain zeros; read as a C string the header
    // would end after five bytes.
    QByteArray wav("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    wav += QByteArray(20, '\0') + "data" + QByteArray(8, '\x80');
    QTest::newRow("a WAV file") << wav << Error::Malformed << QString() << QStringList{"JSON"};
    QTest::newRow("array") << QByteArray("[1, 2]") << Error::NotAnObject << QString() << QStringList{"objekt"};
    // The misspelt key is added beside the correct one, so no key is missing and only the unknown
    // one can be the reason. The message must also offer the right spelling.
    QTest::newRow("unknown key") << with("predzvanen", "5") << Error::UnknownKey << "predzvanen"
                                 << QStringList{"\"predzvanen\"", "predzvaneni"};
    for (const char *key : {"predzvaneni", "pokles_zavor", "reset"}) {
        // The limits come from the field table, so the rows follow it when a range changes. For
        // reset, 10 to 200, the refused neighbours are 9 and 201.
        const ConfigField *f = ConfigField::find(QLatin1String(key));
        const QString range = QStringLiteral("%1 až %2").arg(f->minimum).arg(f->maximum);
        QTest::addRow("%s missing", key) << with(key, {}) << Error::MissingKey << key << QStringList{key, range};
        QTest::addRow("%s below", key) << with(key, QByteArray::number(f->minimum - 1)) << Error::OutOfRange << key
                                       << QStringList{key, range};
        QTest::addRow("%s above", key) << with(key, QByteArray::number(f->maximum + 1)) << Error::OutOfRange << key
                                       << QStringList{key, range};
        // 12 lies in all three ranges, and so does 12.5 below, so these rows can be refused only
        // for the type and not for the size.
        QTest::addRow("%s as text", key) << with(key, "\"12\"") << Error::WrongType << key << QStringList{key, range};
        QTest::addRow("%s fraction", key) << with(key, "12.5") << Error::WrongType << key << QStringList{key, range};
        QTest::addRow("%s as bool", key) << with(key, "true") << Error::WrongType << key << QStringList{key, range};
    }
    // Cut to eight bits 256 would be 0, so the range has to be judged on the full number.
    QTest::newRow("reset above a byte") << with("reset", "256") << Error::OutOfRange << "reset"
                                        << QStringList{"reset", "10 až 200"};
    // A file needs a real true or false here, while assign accepts mechanicke_zavory=0 on its
    // side.
    QTest::newRow("option as 0") << with("mechanicke_zavory", "0") << Error::WrongType << "mechanicke_zavory"
                                 << QStringList{"mechanicke_zavory", "true nebo false"};
    QTest::newRow("option missing") << with("poloautomaticke_rizeni", {}) << Error::MissingKey
                                    << "poloautomaticke_rizeni" << QStringList{"poloautomaticke_rizeni", "true nebo false"};
    QTest::newRow("other format") << with("format", "\"kv9-config\"") << Error::WrongFormat << "format"
                                  << QStringList{"format", "\"kv8-config\""};
    QTest::newRow("no format") << with("format", {}) << Error::MissingKey << "format" << QStringList{"format"};
    QTest::newRow("format version 2") << with("format_version", "2") << Error::WrongFormatVersion << "format_version"
                                      << QStringList{"format_version", "musí být 1"};
    // The version may be left out, but when present it must be text. The clamped row below applies
    // the same rule to a list.
    QTest::newRow("version not text") << with("version", "26") << Error::WrongType << "version"
                                      << QStringList{"version", "text"};
    QTest::newRow("clamped not a list") << with("clamped", "3") << Error::WrongType << "clamped"
                                        << QStringList{"clamped", "seznam"};
}

void TestConfigFile::refuses()
{
    QFETCH(QByteArray, text);
    QFETCH(Error::Kind, kind);
    QFETCH(QString, key);
    QFETCH(QStringList, message);
    const ConfigFile::Parsed parsed = ConfigFile::parse(text);
    // The kind and the key are compared exactly, while the message is only searched for certain
    // parts, so its wording can change as long as it names the file, the key and what is allowed.
    QCOMPARE(parsed.error.kind, kind);
    QCOMPARE(parsed.error.key, key);
    const QString shown = Texts::configFileError(QStringLiteral("konf.json"), parsed.error);
    QVERIFY(shown.startsWith(QStringLiteral("konf.json: ")));
    for (const QString &part : message)
        QVERIFY2(shown.contains(part), qPrintable(shown + QStringLiteral(" lacks ") + part));
}

void TestConfigFile::savedFileReadsBack()
{
    QTemporaryDir dir;
    ConfigFile::Values values;
    // PolovinaDir is left unset on purpose of the comparison below: a field still at its default
    // has to come back from the file as well.
    values.setValue(ConfigField::Predzvaneni, 40);
    values.setValue(ConfigField::PoklesZavor, 1);
    values.setValue(ConfigField::Reset, 137);
    values.setValue(ConfigField::Mechanika, 1);
    const QString path = dir.filePath(QStringLiteral("k.json"));
    // What `read -o` saves of a module holding 0 s: the bound is the value,
    // the module's own value only a note.
    const QList<ClampedValue> clamped{{ConfigField::PoklesZavor, 0, 1}};
    // The version contains quotes, which save must escape; unescaped they would end the string
    // early and load would refuse the file.
    QVERIFY(ConfigFile::save(path, values, QStringLiteral("KV \"1\".10"), clamped).ok());
    const ConfigFile::Parsed back = ConfigFile::load(path);
    QVERIFY2(back.error.ok(), qPrintable(Texts::configFileError(path, back.error)));
    QVERIFY(back.values == values);
    QCOMPARE(back.version, QStringLiteral("KV \"1\".10"));

    // The documented key order, one key a line.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> keys;
    // The raw text is read because QJsonObject sorts its keys, so a parsed file could not show the
    // order they were written in.
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Split at the quotes, a line such as "reset": 40 has its key at index 1. Lines without a
        // colon are only brackets. The clamped entries must share the line of their key, since an
        // inner line with a colon would add a name to the list.
        if (line.contains(':'))
            keys << line.trimmed().split('"').value(1);
    }
    QCOMPARE(keys, (QList<QByteArray>{"format", "format_version", "version", "predzvaneni", "pokles_zavor", "reset",
                                      "mechanicke_zavory", "poloautomaticke_rizeni", "clamped"}));
    // readAll left the position at the end, so without this the second read would return nothing
    // to parse.
    QVERIFY(file.seek(0));
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("clamped")).toArray(),
             QJsonArray({QJsonObject{{"key", "pokles_zavor"}, {"held", 0}, {"value", 1}}}));

    // The folders do not exist. save has to report that as FileFailed and not create them, and
    // load answers an absent file with the same kind.
    const Error unwritable = ConfigFile::save(dir.filePath(QStringLiteral("no/such/dir/k.json")), values);
    QCOMPARE(unwritable.kind, Error::FileFailed);
    QCOMPARE(ConfigFile::load(dir.filePath(QStringLiteral("absent.json"))).error.kind, Error::FileFailed);
}

void TestConfigFile::fromImageShowsWhatTheWindowShows()
{
    ConfigImage image;
    image[16] = 0xFD;   // mechanika on, polovina off
    image[18] = 0;
    image[19] = 255;
    image[20] = 77;
    // Applies the same limits as the panel does: 0 rises to 3, 255 falls to 20, and 77 lies inside
    // its range and passes unchanged.
    const ConfigFile::Values v = ConfigFile::Values::fromImage(image);
    QCOMPARE(v.value(ConfigField::Mechanika), 1);
    QCOMPARE(v.value(ConfigField::PolovinaDir), 0);
    QCOMPARE(v.value(ConfigField::Predzvaneni), 3);
    QCOMPARE(v.value(ConfigField::PoklesZavor), 20);
    QCOMPARE(v.value(ConfigField::Reset), 77);
    // Each value brought into range is named, with what the module holds.
    QCOMPARE(ClampedValue::in(image),
             (QList<ClampedValue>{{ConfigField::Predzvaneni, 0, 3}, {ConfigField::PoklesZavor, 255, 20}}));
    // Both bytes now sit exactly on a bound, 3 as a minimum and 20 as a maximum. A bound is part
    // of the range, so nothing is reported.
    image[18] = 3;
    image[19] = 20;
    QCOMPARE(ClampedValue::in(image), QList<ClampedValue>());
}

void TestConfigFile::assign_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<Error::Kind>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("values");  // after the assignment, when it succeeds

    // Each row that succeeds lists all five values, so an assignment that also changed another
    // field would fail.
    QTest::newRow("time") << "predzvaneni=12" << Error::None << QString() << QList<int>{12, 3, 40, 0, 0};
    QTest::newRow("top of range") << "reset=200" << Error::None << QString() << QList<int>{5, 3, 200, 0, 0};
    QTest::newRow("option") << "mechanicke_zavory=true" << Error::None << QString() << QList<int>{5, 3, 40, 1, 0};
    QTest::newRow("out of range") << "pokles_zavor=21" << Error::OutOfRange << "pokles_zavor" << QList<int>{};
    // -10 is a whole number and so a range error. The next three rows do not read as plain decimal
    // numbers, and even the blank after 20 is not trimmed, so they are type errors.
    QTest::newRow("negative") << "reset=-10" << Error::OutOfRange << "reset" << QList<int>{};
    QTest::newRow("hex") << "reset=0x20" << Error::WrongType << "reset" << QList<int>{};
    QTest::newRow("blank") << "reset=" << Error::WrongType << "reset" << QList<int>{};
    QTest::newRow("trailing blank") << "reset=20 " << Error::WrongType << "reset" << QList<int>{};
    // What `read` prints goes back in, in either language, and so do 1 and 0.
    QTest::newRow("option as 1") << "poloautomaticke_rizeni=1" << Error::None << QString()
                                 << QList<int>{5, 3, 40, 0, 1};
    QTest::newRow("option as ano") << "mechanicke_zavory=ano" << Error::None << QString() << QList<int>{5, 3, 40, 1, 0};
    QTest::newRow("option as Yes") << "poloautomaticke_rizeni=Yes" << Error::None << QString()
                                   << QList<int>{5, 3, 40, 0, 1};
    for (const char *off : {"ne", "no", "false", "0"})
        QTest::addRow("option as %s", off) << QStringLiteral("mechanicke_zavory=%1").arg(QLatin1String(off))
                                           << Error::None << QString() << QList<int>{5, 3, 40, 0, 0};
    QTest::newRow("option as a word it does not know") << "mechanicke_zavory=možná" << Error::WrongType
                                                       << "mechanicke_zavory" << QList<int>{};
    QTest::newRow("option with a blank") << "mechanicke_zavory=ano " << Error::WrongType << "mechanicke_zavory"
                                         << QList<int>{};
    QTest::newRow("unknown key") << "hlasitost=3" << Error::UnknownKey << "hlasitost" << QList<int>{};
    // format is a key of the file but not one of the fields, so assign treats it as unknown.
    QTest::newRow("format is no value") << "format=kv8-config" << Error::UnknownKey << "format" << QList<int>{};
    // Without an equals sign there is no key to split off, and the whole text is reported as the
    // key.
    QTest::newRow("no equals sign") << "predzvaneni" << Error::BadAssignment << "predzvaneni" << QList<int>{};
}

void TestConfigFile::assign()
{
    QFETCH(QString, assignment);
    QFETCH(Error::Kind, kind);
    QFETCH(QString, key);
    QFETCH(QList<int>, values);
    // Starts from the defaults, which the rows expect to be 5, 3, 40, 0 and 0.
    ConfigFile::Values v;
    const Error e = ConfigFile::assign(v, assignment);
    QCOMPARE(e.kind, kind);
    QCOMPARE(e.key, key);
    // Refused rows carry an empty values list, so the comparison below must not be reached; the
    // message is checked for the key instead.
    if (kind != Error::None) {
        QVERIFY(Texts::configFileError(QStringLiteral("--set"), e).contains(key));
        return;
    }
    QList<int> got;
    for (const ConfigField &f : ConfigField::all())
        got << v.value(f.id);
    QCOMPARE(got, values);
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
