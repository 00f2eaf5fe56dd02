#include "EngineRunner.h"

#include "SerialChannel.h"

#include <QEventLoop>
#include <QTimer>

EngineRunner::EngineRunner(SerialChannel &channel, TransferEngine &engine, int intervalMs)
    : m_engine(engine), m_pacer(channel, engine), m_intervalMs(intervalMs)
{
}

void EngineRunner::cancelIfAsked()
{
    if (cancelWhen && !m_engine.isIdle() && cancelWhen())
        m_engine.cancel();
}

bool EngineRunner::run(const std::function<void()> &start, int tickLimit)
{
    start();
    m_pacer.rearm();
    if (m_engine.isIdle())
        return true;

    QEventLoop loop;
    QTimer timer;
    timer.setInterval(m_intervalMs);
    timer.setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    bool ended = false;
    auto tick = [&] {
        if (ended)
            return;
        ++m_ticks;
        cancelIfAsked();
        if (beforeTick)
            beforeTick();
        m_engine.tick();
        m_pacer.rearm();
        if (afterTick)
            afterTick();
        ended = m_engine.isIdle();
        if (ended || (tickLimit >= 0 && ++ticks >= tickLimit))
            loop.quit();
    };
    // As in the window: the tick runs from the event queue, not inside the
    // timer's own event, so that it can run nested under a box too.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { QMetaObject::invokeMethod(&loop, tick, Qt::QueuedConnection); });
    // Fast pacing ends operations between ticks.
    QObject::connect(&m_pacer, &FastPacer::looked, &loop, [&] {
        cancelIfAsked();
        if (m_engine.isIdle()) {
            ended = true;
            loop.quit();
        }
    });
    timer.start();
    loop.exec();
    return ended;
}
