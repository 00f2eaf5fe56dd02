#include "ModuleSession.h"

#include "Frames.h"

#include <QEventLoop>
#include <QTimer>

ModuleSession::ModuleSession() : m_engine(m_channel, *this, m_config, m_sound) {}

ModuleSession::~ModuleSession()
{
    m_channel.close();
}

bool ModuleSession::open(const QString &device)
{
    m_opened = m_channel.open(device);
    return m_opened;
}

void ModuleSession::runUntilIdle()
{
    if (m_engine.isIdle())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(TransferEngine::TickIntervalMs);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        m_engine.tick();
        m_pacer.rearm();
    });
    // Fast pacing ends operations between ticks too. Every moment here is
    // between frames, since each goes out whole from one engine call.
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        if (stopRequested())
            m_engine.cancel();
        if (m_engine.isIdle())
            loop.quit();
    });
    timer.start();
    idle.start(5);
    m_pacer.rearm();
    loop.exec();
}

TransferOutcome ModuleSession::run(void (TransferEngine::*start)(), int firstAddress, TransferOutcome unreported)
{
    m_outcome.reset();
    if (stopRequested()) {
        m_outcome = TransferOutcome::Cancelled;
        return *m_outcome;
    }
    m_firstAddress = firstAddress;
    (m_engine.*start)();
    runUntilIdle();
    if (m_outcome == TransferOutcome::Cancelled)
        letLastReplyIn();
    return m_outcome.value_or(unreported);
}

// After a stop the module may still be answering the last frame. Its reply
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
