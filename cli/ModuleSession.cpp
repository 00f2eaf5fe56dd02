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
    // Fast pacing ends operations between ticks too.
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        if (m_engine.isIdle())
            loop.quit();
    });
    timer.start();
    idle.start(5);
    m_pacer.rearm();
    loop.exec();
}

std::optional<std::uint8_t> ModuleSession::queryVersion()
{
    m_version.reset();
    m_engine.startVersionQuery();
    runUntilIdle();
    return m_version;
}

TransferOutcome ModuleSession::readConfiguration()
{
    m_outcome.reset();
    m_firstAddress = ConfigImage::FirstExchanged;
    m_engine.startConfigRead();
    runUntilIdle();
    return m_outcome.value_or(TransferOutcome::ConfigReadFailed);
}

TransferOutcome ModuleSession::writeConfiguration()
{
    m_outcome.reset();
    m_firstAddress = ConfigImage::FirstExchanged;
    m_engine.startConfigWrite();
    runUntilIdle();
    return m_outcome.value_or(TransferOutcome::ConfigWriteFailed);
}

TransferOutcome ModuleSession::uploadSound()
{
    m_outcome.reset();
    m_firstAddress = SoundImage::BaseAddress;
    m_engine.startSoundUpload();
    runUntilIdle();
    return m_outcome.value_or(TransferOutcome::SoundBlockFailed);
}

void ModuleSession::testSound()
{
    m_engine.testSound();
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
