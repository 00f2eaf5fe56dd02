/*
 * Runs a plan's steps as a chain that the driver's signal keeps going. beginStep() starts an
 * engine operation and returns; operationEnded() later sorts the outcome and, when it is good,
 * completeStep() moves on to the next beginStep(). Every end of a job goes through finish(), which
 * unhooks the callbacks that start() put on the view and the driver. The job's state is renewed by
 * each start(), while the engine, view and images are only referenced and must outlive a running
 * job.
 */
#include "ModuleJob.h"

#include "ConfigMapping.h"
#include "EngineDriver.h"
#include "HeadlessView.h"
#include "SerialChannel.h"

#include <QTimer>

namespace {

using Operation = TransferEngine::Operation;

} // namespace

ModuleJob::ModuleJob(EngineDriver &driver, HeadlessView &view, ConfigImage &config, SoundImage &sound,
                     QObject *parent)
    : QObject(parent), m_driver(driver), m_view(view), m_config(config), m_sound(sound)
{
    connect(&m_driver, &EngineDriver::operationEnded, this, &ModuleJob::operationEnded);
}

ModuleJob::~ModuleJob()
{
    // Both callbacks capture this object, so they must go with it when it is destroyed in mid-job.
    // Otherwise finish() has already cleared them.
    if (m_state.running) {
        m_view.progressed = nullptr;
        m_driver.setStopRequest(nullptr);
    }
}

void ModuleJob::start(const JobPlan &plan)
{
    if (m_state.running)
        return;
    // A fresh state also drops the last result and a stop asked for before this start.
    m_state = State();
    m_state.plan = plan;
    m_state.steps = plan.steps();
    m_state.itemsTotal = plan.plannedItems();
    m_state.running = true;
    m_state.clock.start();
    m_view.progressed = [this] { progress(); };
    m_driver.setStopRequest([this] { return stopRequested(); });
    // Set for slow jobs too, since the engine is shared and may still have an earlier job's
    // pacing.
    m_driver.engine().setFastMode(plan.fast);
    beginStep();
}

void ModuleJob::stop()
{
    m_state.stopAsked = true;
}

bool ModuleJob::stopRequested() const
{
    // Calling an empty std::function throws, so the request is tested before it is called.
    return m_state.stopAsked || (m_stopRequest && m_stopRequest());
}

void ModuleJob::beginStep()
{
    // Tested before the stop, so a stop that comes after the last step still ends as Done. An
    // empty plan finishes here too, before start() returns.
    if (m_state.at >= m_state.steps.size()) {
        finish(JobResult::End::Done);
        return;
    }
    if (stopRequested()) {
        fail(JobResult::End::Stopped);
        return;
    }
    const JobStep current = step();
    emit stepStarted(current);
    switch (current) {
    case JobStep::Version:
        // An answer left from an earlier query would otherwise pass for this module's own.
        m_view.version.reset();
        startOperation(Operation::VersionQuery);
        return;
    case JobStep::Read:
    case JobStep::Config:
        startOperation(Operation::ConfigRead);
        return;
    case JobStep::Verify:
        m_state.result.checking = true;
        startOperation(Operation::ConfigRead);
        return;
    case JobStep::Sound:
        m_sound = *m_state.plan.sound;
        // Partial from the start, as an upload that breaks off may have replaced some of the
        // sound.
        m_state.result.soundChange = JobResult::Change::Partial;
        startOperation(Operation::SoundUpload);
        return;
    case JobStep::SoundTest:
        // The module sends no answer: the step is done once the frame is out.
        m_driver.start([this] { m_driver.engine().testSound(); });
        completeStep();
        return;
    }
}

void ModuleJob::startOperation(Operation operation)
{
    m_state.operation = operation;
    // Lets operationEnded() tell an outcome of this operation from those already in the view's
    // list.
    m_state.outcomesBefore = m_view.outcomes.size();
    emit operationStarted(step(), operation);
    TransferEngine &engine = m_driver.engine();
    const bool started = m_driver.start([&] {
        switch (operation) {
        case Operation::VersionQuery:
            engine.startVersionQuery();
            break;
        case Operation::ConfigRead:
            engine.startConfigRead();
            break;
        case Operation::ConfigWrite:
            engine.startConfigWrite();
            break;
        case Operation::SoundUpload:
            engine.startSoundUpload();
            break;
        case Operation::None:
            break;
        }
    });
    // Only a stop keeps an idle engine from starting.
    if (!started) {
        m_state.operation = Operation::None;
        fail(JobResult::End::Stopped);
    }
}

void ModuleJob::operationEnded()
{
    // The sound test leaves the operation at None and completes its own step, so an end signalled
    // for it must not complete a second one.
    if (!m_state.running || m_state.operation == Operation::None)
        return;
    const Operation operation = m_state.operation;
    m_state.operation = Operation::None;
    if (operation == Operation::VersionQuery && m_view.version) {
        m_state.result.firmware = m_view.version;
        completeStep();
        return;
    }
    // An operation that added no outcome to the list counts as cancelled.
    const TransferOutcome outcome = m_view.outcomes.size() > m_state.outcomesBefore ? m_view.outcomes.last()
                                                                                      : TransferOutcome::Cancelled;
    if (outcome == TransferOutcome::Cancelled) {
        letLastReplyIn([this] { fail(JobResult::End::Stopped); });
        return;
    }
    if (isFailure(outcome)) {
        if (operation == Operation::VersionQuery && !m_state.plan.versionRequired) {
            // A module that does not tell its version is no failure here.
            letLastReplyIn([this] { completeStep(); });
            return;
        }
        JobResult &r = m_state.result;
        r.failure = outcome;
        r.cause = m_driver.engine().lastFailure();
        const SerialChannel &channel = m_driver.channel();
        // Read now, before the wait for a late reply, so that it tells the port's state at the
        // failure.
        r.portLost = channel.wasLost() || !channel.isOpen();
        if (r.cause.cause == TransferFailure::Cause::ValueNotHeld && !r.portLost) {
            // The write's own check found a byte the module does not take:
            // named as the job's check names a difference.
            ConfigImage read = m_config;
            // Only the reported byte is replaced in a copy of what was sent, so the comparison
            // shows that one address and not the rest of the image, which was not read back.
            read[r.cause.address] = static_cast<std::uint8_t>(r.cause.heldValue);
            r.differences = ConfigDifference::between(m_config, read);
            r.verified = false;
            r.readBack = read;
            letLastReplyIn([this] { fail(JobResult::End::Mismatch); });
            return;
        }
        letLastReplyIn([this] { fail(JobResult::End::Failed); });
        return;
    }
    m_state.itemsDone += TransferEngine::plannedItems(operation);
    operationDone();
}

void ModuleJob::operationDone()
{
    JobResult &r = m_state.result;
    switch (step()) {
    case JobStep::Read:
        r.held = m_config;
        break;
    case JobStep::Config:
        if (!r.held) {
            r.held = m_config;
            writeConfiguration();
            return;
        }
        r.written = m_config;
        r.configChange = JobResult::Change::Complete;
        break;
    case JobStep::Verify:
        r.checking = false;
        // steps() puts this step only after the configuration step, whose end sets `written`, so
        // the optional has a value here.
        r.differences = ConfigDifference::between(*r.written, m_config);
        r.verified = r.differences.isEmpty();
        if (!r.differences.isEmpty()) {
            r.readBack = m_config;
            fail(JobResult::End::Mismatch);
            return;
        }
        break;
    case JobStep::Sound:
        r.soundChange = JobResult::Change::Complete;
        r.soundSha256 = m_state.plan.soundSha256;
        break;
    case JobStep::Version:
    case JobStep::SoundTest:
        break;
    }
    completeStep();
}

// The module's own bytes around the values go back as they were.
void ModuleJob::writeConfiguration()
{
    JobResult &r = m_state.result;
    r.values = m_state.plan.config->valuesOver(*r.held);
    // The image still has the bytes just read, so those outside the fields go back unchanged.
    controlsToConfig(r.values, m_config);
    // A stop that came between the two operations leaves the write unsent.
    if (stopRequested()) {
        fail(JobResult::End::Stopped);
        return;
    }
    // Set before the first frame, since a write that fails midway may already have changed some
    // bytes.
    r.configChange = JobResult::Change::Partial;
    startOperation(Operation::ConfigWrite);
}

void ModuleJob::completeStep()
{
    // Taken before the index moves on, as step() would then name the next step or run past the
    // list.
    const JobStep done = step();
    if (JobSteps::isListed(done))
        m_state.result.stepsDone << done;
    emit stepDone(done);
    ++m_state.at;
    beginStep();
}

// The engine's share is that of the item just answered.
void ModuleJob::progress()
{
    const TransferEngine &engine = m_driver.engine();
    if (!m_state.running || engine.isIdle())
        return;
    const double share = engine.answeredShare();
    // With 16 items done, half of a 16-item operation answered and 48 in total, the job's share is
    // (16 + 8) / 48 = 0.5. A total of 0 gives 0 rather than a division by zero.
    const double items = m_state.itemsDone + share * TransferEngine::plannedItems(m_state.operation);
    emit progressed(step(), share, m_state.itemsTotal > 0 ? items / m_state.itemsTotal : 0.0);
}

// The reply comes in while the port is still open here and goes with it,
// rather than waiting in the driver or the adapter for the next program on
// the port, or the next operation, whose first exchange it would spoil. A
// try's time after the send is as long as the engine itself waits for a reply.
void ModuleJob::letLastReplyIn(const std::function<void()> &then)
{
    SerialChannel &channel = m_driver.channel();
    const std::optional<int> since = channel.msSinceSend();
    // With nothing sent, or the reply time already over, `then` runs at once, inside this call.
    if (!since || *since >= TransferEngine::TryTimeMs) {
        then();
        return;
    }
    // For a frame sent 40 ms ago the wait is TryTimeMs less 40. The job still counts as running
    // meanwhile, so start() does nothing, and with `this` as context the timer never fires on a
    // destroyed job.
    QTimer::singleShot(TransferEngine::TryTimeMs - *since, this, [this, then] {
        SerialChannel &line = m_driver.channel();
        // Polled first, so that bytes which have arrived but are not yet in the buffer are cleared
        // too.
        line.pollReceive();
        line.rxBuffer().clear();
        then();
    });
}

void ModuleJob::fail(JobResult::End end)
{
    // Needs a current step, which is why beginStep() looks for the end of the list before it can
    // fail.
    m_state.result.failedStep = step();
    finish(end);
}

void ModuleJob::finish(JobResult::End end)
{
    m_state.result.end = end;
    m_state.result.durationMs = m_state.clock.elapsed();
    m_state.running = false;
    m_view.progressed = nullptr;
    m_driver.setStopRequest(nullptr);
    // Comes last, with the job no longer running, so a slot may call start() from here. It must
    // take the result first, because start() replaces it.
    emit finished();
}
