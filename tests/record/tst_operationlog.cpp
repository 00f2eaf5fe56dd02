// The record file under a file size limit, which stands for a full disk:
// the kernel takes what fits of a write, then refuses the rest.

#include "ChildCase.h"
#include "OperationLog.h"
#include "OperationRecord.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestOperationLog : public QObject
{
    Q_OBJECT

private slots:
    void lineWholeOrNotAtAll_data();
    void lineWholeOrNotAtAll();
};

namespace {

const QByteArray Earlier = "{\"operation\": \"read\"}\n";

} // namespace

void TestOperationLog::lineWholeOrNotAtAll_data()
{
    QTest::addColumn<qint64>("room");      // bytes the limit leaves after the earlier line; -1: no limit
    QTest::addColumn<bool>("appended");

    QTest::newRow("room for the line") << qint64(-1) << true;
    QTest::newRow("part of the line fits: taken back") << qint64(10) << false;
    QTest::newRow("nothing fits") << qint64(0) << false;
}

void TestOperationLog::lineWholeOrNotAtAll()
{
    QFETCH(qint64, room);
    QFETCH(bool, appended);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The child runs as nobody where the tests run as root.
    if (::geteuid() == 0)
        QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), Nobody, Nobody), 0);
    const QString path = dir.filePath(QStringLiteral("zaznam.jsonl"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(Earlier), Earlier.size());
        if (::geteuid() == 0)
            QCOMPARE(::fchown(file.handle(), Nobody, Nobody), 0);
    }

    OperationRecord record;
    record.program = QStringLiteral("navelo-cli 1.0.0");
    record.operation = QStringLiteral("write");
    record.outcome = QStringLiteral("done");
    const QByteArray line = record.toJsonLine() + '\n';
    QVERIFY(line.size() > 10);

    const ChildResult child = runInChild(
        [&] {
            // A disk that is full says ENOSPC; the size limit's signal,
            // ignored, makes the write say EFBIG at the same place.
            std::signal(SIGXFSZ, SIG_IGN);
            const SystemReason reason = OperationLog(path).append(record);
            return reason.isNone() ? QByteArray("appended") : QByteArray("refused");
        },
        room < 0 ? 0 : rlim_t(Earlier.size() + room), false);
    QVERIFY2(child.died.isEmpty(), qPrintable(child.died));
    QCOMPARE(child.lines.value(0), appended ? QByteArray("appended") : QByteArray("refused"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), appended ? Earlier + line : Earlier);
}

QTEST_GUILESS_MAIN(TestOperationLog)
#include "tst_operationlog.moc"
