#include "ModuleSession.h"

#include "Frames.h"
#include "TraceRecorder.h"

#include <QEventLoop>
#include <QTimer>

ModuleSession::ModuleSession() : m_engine(m_channel, *this, m_config, m_sound), m_runner(m_channel, m_engine)
{
    m_runner.cancelWhen = [this] { return stopRequested(); };
}

ModuleSession::~ModuleSession()
{
    m_channel.close();
}

void ModuleSession::setTrace(TraceRecorder *trace)
{
    m_channel.setTap(trace);
    m_engine.setWatcher(trace);
}

bool ModuleSession::open(const QString &device)
{
    m_opened = m_channel.open(device);
    return m_opened;
}

TransferOutcome ModuleSession::run(void (TransferEngine::*start)(), int firstAddress, TransferOutcome unreported)
{
    m_outcome.reset();
    if (stopRequested()) {
        m_outcome = TransferOutcome::Cancelled;
        return *m_outcome;
    }
    m_firstAddress = firstAddress;
    m_runner.run([&] { (m_engine.*start)(); });
    // A frame that went unanswered, or a stop, may still be answered.
    if (m_outcome && isFailure(*m_outcome))
        letLastReplyIn();
    return m_outcome.value_or(unreported);
}

// After a stop or a try that ran out (the version query waits two ticks, a
// slow line answers later) the module may still be answering the last frame,
// and a fast operation straight after would send at once. Its reply
// comes in while the port is still open here and goes with it, rather than
// waiting in the driver or the adapter for the next program on the port,
// whose first exchange it would spoil. A try's time after the send is as
// long as the engine itself waits for a reply.
void ModuleSession::letLastReplyIn()
{
    const std::optional<int> since = m_channel.msSinceSend();
    if (!since || *since >= TransferEngine::TryTimeMs)
        return;
    QEventLoop loop;
    QTimer::singleShot(TransferEngine::TryTimeMs - *since, &loop, &QEventLoop::quit);
    loop.exec();
    m_channel.pollReceive();
    m_channel.rxBuffer().clear();
}

std::optional<std::uint8_t> ModuleSession::queryVersion()
{
    m_version.reset();
    // An answered query reports no outcome, only the version.
    run(&TransferEngine::startVersionQuery, 0, TransferOutcome::VersionUnanswered);
    return m_version;
}

TransferOutcome ModuleSession::readConfiguration()
{
    return run(&TransferEngine::startConfigRead, ConfigImage::FirstExchanged, TransferOutcome::ConfigReadFailed);
}

TransferOutcome ModuleSession::writeConfiguration()
{
    return run(&TransferEngine::startConfigWrite, ConfigImage::FirstExchanged, TransferOutcome::ConfigWriteFailed);
}

TransferOutcome ModuleSession::uploadSound()
{
    return run(&TransferEngine::startSoundUpload, SoundImage::BaseAddress, TransferOutcome::SoundBlockFailed);
}

bool ModuleSession::testSound()
{
    if (stopRequested())
        return false;
    m_engine.testSound();
    return true;
}

// The engine's percent counts from address 0, so a configuration transfer
// would start at 52 %; the share here counts the operation's own items.
void ModuleSession::setProgress(int)
{
    const TransferEngine::Status &s = m_engine.status();
    if (!m_progress || s.operation.kind == TransferEngine::Operation::None)
        return;
    const int itemSize = s.operation.kind == TransferEngine::Operation::SoundUpload ? Frames::SoundBlockSamples : 1;
    const double total = s.operation.endAddress + itemSize - m_firstAddress;
    if (total > 0)
        m_progress((s.item.address + itemSize - m_firstAddress) / total);
}
