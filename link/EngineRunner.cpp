/*
 * Turns the driver's signals into a blocking call: a local event loop runs until the operation
 * ends or enough ticks have passed.
 */
#include "EngineRunner.h"

#include "TransferEngine.h"

#include <QEventLoop>

EngineRunner::EngineRunner(SerialChannel &channel, TransferEngine &engine)
    : m_driver(channel, engine, EngineDriver::Ticking::WhileRunning)
{
}

bool EngineRunner::run(const std::function<void()> &start, int tickLimit)
{
    // Nothing to wait for: true if the engine is idle, false if another operation keeps it busy.
    if (!m_driver.start(start))
        return m_driver.engine().isIdle();
    QEventLoop loop;
    // The driver counts ticks over its whole life: after 120 ticks, a tickLimit of 50 stops at
    // 170.
    const int limit = m_driver.ticks() + tickLimit;
    const QMetaObject::Connection ended =
        QObject::connect(&m_driver, &EngineDriver::operationEnded, &loop, &QEventLoop::quit);
    const QMetaObject::Connection counted = QObject::connect(&m_driver, &EngineDriver::tickEnded, &loop, [&] {
        if (tickLimit >= 0 && m_driver.ticks() >= limit)
            loop.quit();
    });
    loop.exec();
    QObject::disconnect(ended);
    QObject::disconnect(counted);
    return m_driver.engine().isIdle();
}
