#include "BenchPort.h"

#include "OperationRecord.h"

namespace {

// How often an armed port asks whether a module is there.
constexpr int LookIntervalMs = 1000;
// Looks in a row without an answer after which a programmed module is gone:
// one lost reply is no module taken away.
constexpr int GoneAfterLooks = 2;

JobPlan versionOnly()
{
    JobPlan plan;
    plan.version = true;
    plan.versionRequired = true;
    return plan;
}

} // namespace

BenchPort::BenchPort(const PortChoice &port, const QString &tracePath, bool fast, QObject *parent)
    : QObject(parent), m_port(port)
{
    if (!tracePath.isEmpty()) {
        TraceFormat::Header header;
        header.program = OperationRecord::thisProgram();
        header.port = port.shownName();
        header.device = port.device;
        header.pacing = TraceFormat::pacingName(fast);
        m_trace.emplace(tracePath, header);
        m_line.setTrace(&*m_trace);
    }
    m_looks.setSingleShot(true);
    m_looks.setInterval(LookIntervalMs);
    connect(&m_looks, &QTimer::timeout, this, &BenchPort::look);
    ModuleJob &job = m_line.job();
    connect(&job, &ModuleJob::progressed, this, [this](JobStep step, double, double share) {
        if (!m_probing)
            emit progressed(step, share);
    });
    connect(&job, &ModuleJob::stepDone, this, [this](JobStep step) {
        if (!m_probing)
            emit stepDone(step);
    });
    connect(&job, &ModuleJob::finished, this, &BenchPort::jobFinished);
}

bool BenchPort::open()
{
    if (!m_line.channel().open(m_port.device))
        return false;
    m_identity = identifyPort(m_port.device, SystemPortProvider().ports());
    return true;
}

void BenchPort::program(const JobPlan &plan, int number)
{
    m_number = number;
    m_state = State::Programming;
    m_probing = false;
    m_line.job().start(plan);
}

void BenchPort::arm()
{
    m_armed = true;
    m_state = State::Armed;
    look();
}

void BenchPort::disarm()
{
    m_armed = false;
    m_looks.stop();
}

void BenchPort::lookLater()
{
    if (m_armed)
        m_looks.start();
}

// An unplugged adapter comes back as the same device: it is opened again.
void BenchPort::look()
{
    if (!m_armed || m_line.job().isRunning())
        return;
    // A port that went away took its module with it.
    if (!m_line.channel().isOpen() && m_state == State::Programmed)
        m_state = State::Armed;
    if (!m_line.channel().isOpen() && !open()) {
        const PortFailure &failure = lastFailure();
        if (failure.error != m_lastOpenError) {
            m_lastOpenError = failure.error;
            emit openFailed();
        }
        lookLater();
        return;
    }
    m_lastOpenError = -1;
    m_probing = true;
    m_line.job().start(versionOnly());
}

void BenchPort::probed()
{
    const JobResult &result = m_line.job().result();
    if (result.end == JobResult::End::Stopped)
        return;
    const bool answered = result.passed();
    if (result.portLost)
        m_line.channel().close();
    if (m_state == State::Programmed) {
        m_unanswered = answered ? 0 : m_unanswered + 1;
        // Taken away: with the adapter, or from it.
        if (result.portLost || m_unanswered >= GoneAfterLooks)
            m_state = State::Armed;
        lookLater();
        return;
    }
    if (!answered) {
        lookLater();
        return;
    }
    emit moduleFound();
}

void BenchPort::jobFinished()
{
    if (m_probing) {
        m_probing = false;
        probed();
        return;
    }
    m_state = State::Programmed;
    m_unanswered = 0;
    if (m_line.job().result().portLost)
        m_line.channel().close();
    emit programmed();
    lookLater();
}
