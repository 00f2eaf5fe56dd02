/*
 * Runs jobs on one serial port and turns the job's signals into the texts and numbers a table row
 * displays. A started job and a probe for a module both go through startJob() and the same
 * ModuleJob, and both come back to ended(); m_probing tells them apart, so a probe changes neither
 * the result nor the share shown. With the timer on, m_armed decides whether an answering module
 * gets the stored job: start() clears it, and a probe without an answer, or a closed port, sets it
 * again.
 */
#include "BenchRow.h"

#include "JobReport.h"
#include "JobResult.h"
#include "JobTexts.h"
#include "PortDiagnosis.h"
#include "Texts.h"

namespace {

// About once a second, as a person would look.
constexpr int ProbeIntervalMs = 1000;

} // namespace

BenchRow::BenchRow(const PortEntry &port, const QString &name, QObject *parent)
    : QObject(parent), m_port(port), m_name(name)
{
    m_step = JobTexts::rowIdle();
    m_probeTimer.setInterval(ProbeIntervalMs);
    connect(&m_probeTimer, &QTimer::timeout, this, &BenchRow::probe);
    ModuleJob &job = m_line.job();
    connect(&job, &ModuleJob::stepStarted, this, [this](JobStep step) {
        if (m_probing)
            return;
        m_step = JobTexts::stepCaption(JobSteps::name(step));
        emit changed();
    });
    connect(&job, &ModuleJob::progressed, this, [this](JobStep, double, double jobShare) {
        if (m_probing)
            return;
        // The cast cuts off the fraction, so a share of 0.999 shows 99; ended() sets 100 for a job
        // that passed.
        m_percent = int(jobShare * 100);
        m_progressCaption = m_pace.caption(jobShare);
        emit changed();
    });
    connect(&job, &ModuleJob::finished, this, &BenchRow::ended);
}

BenchRow::~BenchRow()
{
    m_probeTimer.stop();
    m_line.job().stop();
}

QString BenchRow::nameKey(const PortEntry &port)
{
    const PortIdentity identity = identifyPort(port.path, {port});
    if (!identity.serialNumber.isEmpty())
        return identity.serialNumber;
    if (!identity.byPath.isEmpty())
        return identity.byPath;
    return port.path;
}

// True during a probe too, since probes use the same job; start() returns false then.
bool BenchRow::isRunning() const
{
    return const_cast<ModuleLine &>(m_line).job().isRunning();
}

bool BenchRow::openPort()
{
    if (m_line.channel().isOpen())
        return true;
    if (m_line.channel().open(m_port.path))
        return true;
    m_reason = Texts::portOpenFailed(m_port.path, diagnosePortFailure(m_line.channel().lastFailure()));
    emit changed();
    return false;
}

bool BenchRow::start(const JobTemplate &job, bool fast)
{
    if (isRunning() || !openPort())
        return false;
    m_job = job;
    m_fast = fast;
    // Whatever answers after this job is the module it programmed.
    m_armed = false;
    startJob(job.plan(fast), false);
    return true;
}

void BenchRow::startJob(const JobPlan &plan, bool probe)
{
    // Set before the job starts, because the handlers of its signals read it.
    m_probing = probe;
    if (!probe) {
        m_result = Result::None;
        m_firmware.clear();
        m_percent = 0;
        m_progressCaption.clear();
        m_pace.start();
        emit changed();
    }
    m_line.job().start(plan);
}

void BenchRow::stop()
{
    m_line.job().stop();
}

void BenchRow::setAutoStart(bool on, const JobTemplate &job, bool fast)
{
    // m_armed is left as it is: a module programmed just before this was switched on does not get
    // the job again until a probe finds it gone.
    m_job = job;
    m_fast = fast;
    if (on) {
        m_probeTimer.start();
        if (!isRunning())
            m_step = JobTexts::rowWaiting();
    } else {
        m_probeTimer.stop();
        if (!isRunning())
            m_step = JobTexts::rowIdle();
    }
    emit changed();
}

void BenchRow::probe()
{
    // The timer keeps ticking through a job, and those ticks are dropped here.
    if (isRunning())
        return;
    // A port gone (an adapter pulled out) took its module with it, however
    // soon it is back; the reason it does not open is said when a job
    // cannot start, not every second.
    if (!m_line.channel().isOpen()) {
        if (!m_armed) {
            m_armed = true;
            m_step = JobTexts::rowWaiting();
            emit changed();
        }
        if (!m_line.channel().open(m_port.path))
            return;
    }
    JobPlan plan;
    plan.version = true;
    plan.fast = m_fast;
    startJob(plan, true);
}

void BenchRow::ended()
{
    const JobResult &result = m_line.job().result();
    if (m_probing) {
        m_probing = false;
        if (!result.firmware) {
            // No module there: the next one that answers gets the job.
            if (!m_armed) {
                m_armed = true;
                m_step = JobTexts::rowWaiting();
                emit changed();
            }
            return;
        }
        // The timer may have been switched off while the probe ran, and then no job follows.
        // start() refuses while a job runs, so this counts on the job being over by the time it
        // emits finished.
        if (m_armed && m_probeTimer.isActive())
            start(m_job, m_fast);
        return;
    }
    m_firmware = JobReport::firmware(result);
    m_result = result.passed() ? Result::Passed : Result::Failed;
    m_reason = result.passed() ? QString() : JobReport::reason(result, label(), m_port.path);
    // A failure leaves the step it failed at in view.
    if (result.passed()) {
        m_step = m_probeTimer.isActive() ? JobTexts::rowRemove() : JobTexts::rowIdle();
        m_percent = 100;
        m_progressCaption.clear();
    } else if (result.end == JobResult::End::Stopped) {
        m_step = JobTexts::rowStopped();
    }
    emit changed();
    emit finished(result);
}
