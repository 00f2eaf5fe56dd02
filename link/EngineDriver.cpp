#include "EngineDriver.h"

#include "SerialChannel.h"
#include "TransferEngine.h"

EngineDriver::EngineDriver(SerialChannel &channel, TransferEngine &engine, Ticking ticking, QObject *parent)
    : QObject(parent), m_channel(channel), m_engine(engine), m_ticking(ticking), m_timer(this),
      m_pacer(channel, engine, this)
{
    m_timer.setInterval(TransferEngine::TickIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    // The tick runs from the event queue, not inside the timer's own event:
    // Qt never delivers a timer's event again while it is still being
    // handled, and a box an operation ends with needs ticks to go on running
    // underneath it.
    connect(&m_timer, &QTimer::timeout, this,
            [this] { QMetaObject::invokeMethod(this, &EngineDriver::tick, Qt::QueuedConnection); });
    // A stop asked for is taken before the look, so that no frame follows it.
    connect(&m_pacer, &FastPacer::aboutToLook, this, &EngineDriver::stopIfAsked);
    connect(&m_pacer, &FastPacer::looked, this, [this] { noteStep(true); });
    if (m_ticking == Ticking::Always)
        m_timer.start();
}

bool EngineDriver::start(const std::function<void()> &starter)
{
    if (stopAsked() || !m_engine.isIdle())
        return false;
    starter();
    m_pacer.rearm();
    m_running = !m_engine.isIdle();
    // Restarted: the first tick an interval after the start, as the
    // operation's pace is counted.
    if (m_running && m_ticking == Ticking::WhileRunning)
        m_timer.start();
    return m_running;
}

void EngineDriver::cancel()
{
    const bool before = m_running || !m_engine.isIdle();
    m_engine.cancel();
    noteStep(before);
}

void EngineDriver::stopIfAsked()
{
    if (!m_engine.isIdle() && stopAsked())
        m_engine.cancel();
}

void EngineDriver::tick()
{
    // A tick posted before the operation ended finds nothing to do.
    if (m_ticking == Ticking::WhileRunning && !m_running)
        return;
    ++m_ticks;
    emit tickStarting();
    const bool before = m_running || !m_engine.isIdle();
    const auto step = [this] {
        stopIfAsked();
        m_engine.tick();
    };
    if (m_stepRunner)
        m_stepRunner(step);
    else
        step();
    m_pacer.rearm();
    emit tickEnded();
    noteStep(before);
}

void EngineDriver::noteStep(bool runningBefore)
{
    const bool idle = m_engine.isIdle();
    // A step nested under a box may already have told this end.
    if (!runningBefore || (!m_running && idle)) {
        m_running = !idle;
        return;
    }
    m_running = !idle;
    emit stepped();
    if (!idle)
        return;
    if (m_ticking == Ticking::WhileRunning)
        m_timer.stop();
    emit operationEnded();
}
