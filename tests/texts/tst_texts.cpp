#include "SystemReason.h"
#include "Texts.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    void versionCaption_data();
    void versionCaption();
    void outcomes_data();
    void outcomes();
    void portOpenFailed();
    void systemReasons_data();
    void systemReasons();
};

void TestTexts::versionCaption_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("caption");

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
    QTest::addColumn<bool>("warning");

    QTest::newRow("version unanswered: silent") << TransferOutcome::VersionUnanswered << QString() << true;
    QTest::newRow("read") << TransferOutcome::ConfigRead << QStringLiteral("Data načteny ") << false;
    QTest::newRow("read failed") << TransferOutcome::ConfigReadFailed << QStringLiteral("Chyba čtení dat !") << true;
    QTest::newRow("written") << TransferOutcome::ConfigWritten << QStringLiteral("Data uloženy ") << false;
    QTest::newRow("write failed") << TransferOutcome::ConfigWriteFailed << QStringLiteral("Chyba zapisu dat !") << true;
    QTest::newRow("uploaded") << TransferOutcome::SoundUploaded << QStringLiteral("Zvuková data uložena ") << false;
    QTest::newRow("erase failed") << TransferOutcome::SoundEraseFailed << QStringLiteral("Chyba mazani dat !") << true;
    QTest::newRow("block failed: same text as a write") << TransferOutcome::SoundBlockFailed
                                                        << QStringLiteral("Chyba zapisu dat !") << true;
    QTest::newRow("cancelled") << TransferOutcome::Cancelled << QStringLiteral("Přenos přerušen") << true;
}

void TestTexts::outcomes()
{
    QFETCH(TransferOutcome, outcome);
    QFETCH(QString, text);
    QFETCH(bool, warning);
    QCOMPARE(Texts::outcomeText(outcome), text);
    QCOMPARE(Texts::outcomeIsWarning(outcome), warning);
}

void TestTexts::portOpenFailed()
{
    QCOMPARE(Texts::portOpenFailed(3), QStringLiteral("Chyba otevření  COM3  "));
    QCOMPARE(Texts::portOpenFailed(-2), QStringLiteral("Chyba otevření  COM-2  "));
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

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("soubor.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    path.replace("%DIR", dir.path()).replace("%FILE", file.fileName());
    const QString systemText = QStringLiteral("Input/output error (system)");
    QCOMPARE(Texts::systemReason(SystemReason::ofFile(path, errorCode, systemText)), reason);
}

QTEST_GUILESS_MAIN(TestTexts)
#include "tst_texts.moc"
