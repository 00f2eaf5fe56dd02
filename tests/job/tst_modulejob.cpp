// A job on one module, as a window or a bench runs it: its steps against
// kv8-sim over a real line, what it tells as it goes, the one result it ends
// with and what the module then holds.

#include "Kv8Sim.h"
#include "ModuleLine.h"
#include "StartImage.h"
#include "WaitFor.h"

#include <QtTest>

#include <algorithm>

namespace {

ConfigFile::Values FileValues()
{
    ConfigFile::Values values;
    for (const char *assignment : {"predzvaneni=20", "pokles_zavor=9", "reset=60", "mechanicke_zavory=false",
                                   "poloautomaticke_rizeni=true"})
        ConfigFile::assign(values, QLatin1String(assignment));
    return values;
}

struct Run
{
    QList<JobStep> started;
    QList<JobStep> done;
    QList<double> shares;
};

// Runs the plan to its end; stopAtShare >= 0 stops the job once that share
// of it is done.
JobResult RunJob(ModuleLine &line, const JobPlan &plan, Run &run, double stopAtShare = -1)
{
    ModuleJob &job = line.job();
    QObject context;
    QObject::connect(&job, &ModuleJob::stepStarted, &context, [&](JobStep s) { run.started << s; });
    QObject::connect(&job, &ModuleJob::stepDone, &context, [&](JobStep s) { run.done << s; });
    QObject::connect(&job, &ModuleJob::progressed, &context, [&](JobStep, double, double share) {
        run.shares << share;
        if (stopAtShare >= 0 && share >= stopAtShare)
            job.stop();
    });
    bool finished = false;
    QObject::connect(&job, &ModuleJob::finished, &context, [&] { finished = true; });
    job.start(plan);
    WaitFor([&] { return finished; }, 60000);
    return job.result();
}

} // namespace

using Steps = QList<JobStep>;
using End = JobResult::End;
using Change = JobResult::Change;

class TestModuleJob : public QObject
{
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
    void firmwareOfThisModuleOnly();
};

void TestModuleJob::steps_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<bool>("versionRequired");
    QTest::addColumn<double>("stopAtShare");      // -1: no stop
    QTest::addColumn<int>("end");
    QTest::addColumn<Steps>("stepsDone");
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<int>("configChange");
    QTest::addColumn<QByteArray>("memory");       // the module's bytes 16..31 afterwards

    const QByteArray held = StartMemory().mid(16, 16);
    const QByteArray written = StartMemory({{16, 0xFB}, {18, 20}, {19, 9}, {20, 60}}).mid(16, 16);
    const QStringList clean;
    QTest::newRow("version, configuration, check")
        << clean << false << -1.0 << int(End::Done) << Steps{JobStep::Config, JobStep::Verify} << true
        << int(Change::Complete) << written;
    QTest::newRow("a module that does not tell its version is no failure")
        << QStringList{"--drop", "1"} << false << -1.0 << int(End::Done) << Steps{JobStep::Config, JobStep::Verify}
        << false << int(Change::Complete) << written;
    QTest::newRow("unless the version is required: nothing else is sent")
        << QStringList{"--drop", "1"} << true << -1.0 << int(End::Failed) << Steps{} << false << int(Change::None)
        << held;
    // The write's own check finds the byte the module does not take, before
    // the job's check: the write is the step that failed, and it holds part.
    QTest::newRow("a byte the module does not take")
        << QStringList{"--corrupt-config", "18=5"} << false << -1.0 << int(End::Mismatch) << Steps{}
        << true << int(Change::Partial) << QByteArray(written).replace(2, 1, "\x05");
    QTest::newRow("silent during the write") << QStringList{"--mute-after", "20"} << false << -1.0 << int(End::Failed)
                                             << Steps{} << true << int(Change::Partial) << QByteArray();
    QTest::newRow("stopped during the write")
        << clean << false << 0.5 << int(End::Stopped) << Steps{} << true << int(Change::Partial) << QByteArray();
}

void TestModuleJob::steps()
{
    QFETCH(QStringList, simOptions);
    QFETCH(bool, versionRequired);
    QFETCH(double, stopAtShare);
    QFETCH(int, end);
    QFETCH(Steps, stepsDone);
    QFETCH(bool, firmware);
    QFETCH(int, configChange);
    QFETCH(QByteArray, memory);

    Kv8Sim sim(QStringList{"--config-init", StartInit()} + simOptions);
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ModuleLine line;
    QVERIFY(line.channel().open(sim.ptyPath()));
    JobPlan plan;
    plan.version = true;
    plan.versionRequired = versionRequired;
    plan.config = ConfigChange::allValues(FileValues());
    plan.verify = true;
    plan.fast = true;
    Run run;
    const JobResult result = RunJob(line, plan, run, stopAtShare);

    QCOMPARE(int(result.end), end);
    QCOMPARE(result.stepsDone, stepsDone);
    QCOMPARE(run.done.mid(1), stepsDone);  // the version query first, unless it ended the job
    QCOMPARE(result.firmware.has_value(), firmware);
    if (firmware)
        QCOMPARE(*result.firmware, std::uint8_t(0x1A));
    QCOMPARE(int(result.configChange), configChange);
    if (result.passed())
        QCOMPARE(result.failedStep, std::nullopt);
    else
        QCOMPARE(result.failedStep, run.started.last());
    // The share of the whole job only grows, and is whole at a good end.
    QVERIFY(std::is_sorted(run.shares.begin(), run.shares.end()));
    QVERIFY(run.shares.isEmpty() || (run.shares.first() > 0 && run.shares.last() <= 1));
    if (result.passed())
        QCOMPARE(run.shares.last(), 1.0);
    if (result.end == End::Mismatch) {
        QCOMPARE(result.differences.size(), 1);
        QCOMPARE(result.differences.first().key, QStringLiteral("predzvaneni"));
        QVERIFY(result.readBack.has_value());
    }
    QVERIFY(result.durationMs > 0);

    QVERIFY(sim.stop());
    if (!memory.isEmpty())
        QCOMPARE(sim.configDump().mid(16, 16).toHex(' '), memory.toHex(' '));
}

// A line serves one module after another: a job's firmware is its own
// module's answer, and one that does not answer has none.
void TestModuleJob::firmwareOfThisModuleOnly()
{
    Kv8Sim sim({"--drop", "2"});
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ModuleLine line;
    QVERIFY(line.channel().open(sim.ptyPath()));
    JobPlan plan;
    plan.version = true;
    Run first;
    QCOMPARE(RunJob(line, plan, first).firmware, std::optional<std::uint8_t>(0x1A));
    Run second;
    const JobResult result = RunJob(line, plan, second);
    QVERIFY(result.passed());
    QCOMPARE(result.firmware, std::nullopt);
}

QTEST_GUILESS_MAIN(TestModuleJob)
#include "tst_modulejob.moc"
