#include "Texts.h"

#include <QtTest>

class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    void versionCaption_data();
    void versionCaption();
    void outcomes_data();
    void outcomes();
    void portOpenFailed();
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

QTEST_GUILESS_MAIN(TestTexts)
#include "tst_texts.moc"
