// navelo-cli's SIGINT and SIGTERM, raised in a child process of their own:
// the first asks for a stop, a second ends the program at once, as the
// signal would without navelo-cli's handler.

#include "StopSignals.h"

#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TestStopSignals : public QObject
{
    Q_OBJECT

private slots:
    void firstAsksSecondEnds_data();
    void firstAsksSecondEnds();
};

void TestStopSignals::firstAsksSecondEnds_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("count");      // raised one after the other
    QTest::addColumn<bool>("killed");    // the child ends by the signal, not by its own exit

    QTest::newRow("SIGINT once: a stop asked for") << SIGINT << 1 << false;
    QTest::newRow("SIGINT twice: out at once") << SIGINT << 2 << true;
    QTest::newRow("SIGTERM twice: out at once") << SIGTERM << 2 << true;
}

void TestStopSignals::firstAsksSecondEnds()
{
    QFETCH(int, signal);
    QFETCH(int, count);
    QFETCH(bool, killed);

    // raise() runs the handler before it returns, so no two signals merge
    // into one as they could when sent from outside.
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        StopSignals::install();
        for (int i = 0; i < count; ++i)
            std::raise(signal);
        ::_exit(StopSignals::caught() == signal ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    if (killed) {
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signal);
    } else {
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
}

QTEST_APPLESS_MAIN(TestStopSignals)
#include "tst_stopsignals.moc"
