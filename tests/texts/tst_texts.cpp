/*
 * Checks, row by row, the exact strings and failure flags that Texts, NumberFormat and
 * SystemReason give for fixed inputs. Qt Test pairs a slot with the slot of the same name ending
 * in _data: the data slot declares typed columns and fills the rows, then the test slot runs once
 * per row and fetches the columns by name. A column and its QFETCH variable must therefore agree
 * in name and type. The cases share no state, so their order does not matter; only systemReasons
 * makes files, in a temporary folder.
 */
#include "ConfigDifference.h"
#include "NumberFormat.h"
#include "SystemReason.h"
#include "Texts.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

// Qt Test finds the cases through the meta-object, so each must stay a private slot. Renaming one
// means renaming its data slot too, or it runs without its rows.
class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    void versionCaption_data();
    void versionCaption();
    void outcomes_data();
    void outcomes();
    void failureCauses_data();
    void failureCauses();
    void generalNumbers_data();
    void generalNumbers();
    void systemReasons_data();
    void systemReasons();
};

void TestTexts::versionCaption_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("caption");

    // The byte's high half is the number before the point and the low half the one after, both in
    // decimal: 0x1A splits into 1 and 10, so the caption ends in 1.10.
    QTest::newRow("0x1A") << 0x1A << QStringLiteral("KV 1.10");
    QTest::newRow("0x21") << 0x21 << QStringLiteral("KV 2.1");
    QTest::newRow("0x00") << 0x00 << QStringLiteral("KV 0.0");
    QTest::newRow("0xFF") << 0xFF << QStringLiteral("KV 15.15");
}

void TestTexts::versionCaption()
{
    QFETCH(int, version);
    QFETCH(QString, caption);
    QCOMPARE(Texts::versionCaption(static_cast<std::uint8_t>(version)), caption);
}

void TestTexts::outcomes_data()
{
    QTest::addColumn<TransferOutcome>("outcome");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warning");  // a failure: its box is a warning

    // An empty text does not mean success: the flag is checked apart from the text, and here it is
    // still true.
    QTest::newRow("version unanswered: silent") << TransferOutcome::VersionUnanswered << QString() << true;
    QTest::newRow("read") << TransferOutcome::ConfigRead << QStringLiteral("Data načteny ") << false;
    QTest::newRow("read failed") << TransferOutcome::ConfigReadFailed << QStringLiteral("Chyba čtení dat !") << true;
    QTest::newRow("written") << TransferOutcome::ConfigWritten << QStringLiteral("Data uloženy ") << false;
    QTest::newRow("write failed") << TransferOutcome::ConfigWriteFailed << QStringLiteral("Chyba zapisu dat !") << true;
    QTest::newRow("uploaded") << TransferOutcome::SoundUploaded << QStringLiteral("Zvuková data uložena ") << false;
    QTest::newRow("erase failed") << TransferOutcome::SoundEraseFailed << QStringLiteral("Chyba mazani dat !") << true;
    QTest::newRow("block failed: same text as a write") << TransferOutcome::SoundBlockFailed
                                                        << QStringLiteral("Chyba zapisu dat !") << true;
    // Being cancelled counts as a failure for isFailure, so this row expects a warning too.
    QTest::newRow("cancelled") << TransferOutcome::Cancelled << QStringLiteral("Přenos přerušen") << true;
}

void TestTexts::outcomes()
{
    QFETCH(TransferOutcome, outcome);
    QFETCH(QString, text);
    QFETCH(bool, warning);
    QCOMPARE(Texts::outcomeText(outcome), text);
    QCOMPARE(isFailure(outcome), warning);
}

void TestTexts::failureCauses_data()
{
    QTest::addColumn<TransferFailure>("failure");
    QTest::addColumn<QList<ConfigDifference>>("found");
    QTest::addColumn<QString>("text");

    using C = TransferFailure::Cause;
    const QList<ConfigDifference> none;
    // The numbers after the cause are an address and the value found there; -1 stands where a row
    // has none, and no expected text shows it.
    QTest::newRow("none") << TransferFailure{C::None, -1, -1} << none << QString();
    QTest::newRow("no reply") << TransferFailure{C::NoReply, 18, -1} << none
                              << QStringLiteral("Příčina: modul neodpověděl na adresu 18 ani na třetí pokus.");
    QTest::newRow("spoiled") << TransferFailure{C::RepliesSpoiled, 4096, -1} << none
                             << QStringLiteral("Příčina: odpovědi modulu na adresu 4096 byly i po třech pokusech "
                                               "poškozené.");
    QTest::newRow("disagree") << TransferFailure{C::RepliesDisagree, 20, -1} << none
                              << QStringLiteral("Příčina: dvě čtení adresy 20 daly různé hodnoty.");
    // A difference lists kind, key, address, value written and value held, so 150 and 10 become
    // "zapsáno 150 s" and "drží 10 s". The kind Time brings the unit.
    QTest::newRow("a time not held, by key")
        << TransferFailure{C::ValueNotHeld, 20, 10}
        << QList<ConfigDifference>{{ConfigDifference::Time, QStringLiteral("reset"), 20, 150, 10}}
        << QStringLiteral("Příčina: kontrola našla v modulu jiné hodnoty: reset zapsáno 150 s, modul drží 10 s.");
    // An option's 1 and 0 read "ano" and "ne"; a byte without a key is named by its address and
    // shown in decimal, 0xFD as 253 and 0xF9 as 249. The failure's own 0xFB (251) stays out, as
    // the listed differences take its place.
    QTest::newRow("an option and a raw byte")
        << TransferFailure{C::ValueNotHeld, 16, 0xFB}
        << QList<ConfigDifference>{{ConfigDifference::Option, QStringLiteral("mechanicke_zavory"), 16, 1, 0},
                                   {ConfigDifference::Byte, QString(), 16, 0xFD, 0xF9}}
        << QStringLiteral("Příčina: kontrola našla v modulu jiné hodnoty: mechanicke_zavory zapsáno ano, modul drží "
                          "ne; bajt 16 zapsáno 253, modul drží 249.");
    // With no differences to list, the text falls back on the failure's own address and value, 31
    // and 7.
    QTest::newRow("not held, nothing a key shows")
        << TransferFailure{C::ValueNotHeld, 31, 7} << none
        << QStringLiteral("Příčina: kontrola našla v modulu jiné hodnoty: adresa 31 drží 7.");
}

void TestTexts::failureCauses()
{
    QFETCH(TransferFailure, failure);
    QFETCH(QList<ConfigDifference>, found);
    QFETCH(QString, text);
    QCOMPARE(Texts::failureCause(failure, found), text);
}

// The sound's length caption cuts this form to four characters; the rows
// are the forms its exponents and signs take.
void TestTexts::generalNumbers_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 1.0 << "C" << "1";
    QTest::newRow("zero") << 0.0 << "C" << "0";
    QTest::newRow("fraction, Czech separator") << 1.4948 << "cs_CZ" << "1,4948";
    // The usual 'g' format would give 4.54e-05 here and 1.5e+16 in the next row.
    QTest::newRow("small, never an exponent") << 0.0000454 << "C" << "0.0000454";
    QTest::newRow("large, zeros written out") << 1.5e16 << "C" << "15000000000000000";
    // Rounding happens at the fifteenth significant digit, hence the final 7; the leading zero
    // does not count.
    QTest::newRow("15 significant digits") << 2.0 / 3.0 << "C" << "0.666666666666667";
    QTest::newRow("negative") << -12.25 << "cs_CZ" << "-12,25";
}

void TestTexts::generalNumbers()
{
    QFETCH(double, number);
    QFETCH(QString, localeName);
    QFETCH(QString, text);
    QCOMPARE(NumberFormat::general(number, QLocale(localeName)), text);
}

void TestTexts::systemReasons_data()
{
    QTest::addColumn<QString>("path");        // %DIR: an existing folder; %FILE: a file in it
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("reason");

    // The common reasons in Czech, whatever language the system's words are in.
    QTest::newRow("missing") << "%DIR/nic.json" << ENOENT << "soubor nebo složka neexistuje";
    QTest::newRow("permission") << "%FILE" << EACCES << "přístup odepřen";
    QTest::newRow("not permitted") << "%FILE" << EPERM << "přístup odepřen";
    // Error code 0 says nothing, so the answer has to come from the path itself. That is why the
    // test needs a real folder and file.
    QTest::newRow("a folder, told by Qt without errno") << "%DIR" << 0 << "je to složka, ne soubor";
    QTest::newRow("a file on the way") << "%FILE/x" << ENOTDIR << "část cesty není složka";
    QTest::newRow("a device in use") << "%FILE" << EBUSY << "používá ho jiný program";
    QTest::newRow("read-only") << "%FILE" << EROFS << "systém souborů je jen pro čtení";
    QTest::newRow("full") << "%FILE" << ENOSPC << "na disku není místo";
    // Where the system sets no errno, a missing path still says so.
    QTest::newRow("missing, no errno") << "%DIR/nic.json" << 0 << "soubor nebo složka neexistuje";
    // Rarer reasons in the system's own words.
    QTest::newRow("rare") << "%FILE" << EIO << "Input/output error (system)";
}

void TestTexts::systemReasons()
{
    QFETCH(QString, path);
    QFETCH(int, errorCode);
    QFETCH(QString, reason);

    // Each row gets a new folder, deleted with its contents when the slot returns; nic.json is
    // never created in it.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("soubor.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The rows were filled before this folder existed, so its real path goes in only now. replace
    // changes the string in place and returns it, which lets the calls chain.
    path.replace("%DIR", dir.path()).replace("%FILE", file.fileName());
    // Every row passes this same text, but only the EIO row expects it back; in the others the
    // code or the path must win.
    const QString systemText = QStringLiteral("Input/output error (system)");
    QCOMPARE(Texts::systemReason(SystemReason::ofFile(path, errorCode, systemText)), reason);
}

// This main creates a QCoreApplication, so no display is needed. The moc include must follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTexts)
#include "tst_texts.moc"
