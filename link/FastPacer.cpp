/*
 * Arriving bytes post a look and a try's deadline fires one; each look lets the engine handle the
 * line, then sets the timer for the limit that follows.
 */
#include "FastPacer.h"

#include "SerialChannel.h"
#include "TransferEngine.h"

FastPacer::FastPacer(SerialChannel &channel, TransferEngine &engine, QObject *parent)
    : QObject(parent), m_engine(engine)
{
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &FastPacer::look);
    connect(&channel, &SerialChannel::bytesArrived, this, [this] {
        // One posted look serves all bytes that come in before it runs.
        if (m_lookPosted || !m_engine.fastMode())
            return;
        m_lookPosted = true;
        QMetaObject::invokeMethod(this, &FastPacer::look, Qt::QueuedConnection);
    });
}

void FastPacer::look()
{
    // Cleared before the engine runs, so that bytes arriving during lineEvent() can post another
    // look.
    m_lookPosted = false;
    emit aboutToLook();
    m_engine.lineEvent();
    rearm();
    emit looked();
}

void FastPacer::rearm()
{
    const std::optional<int> left = m_engine.msUntilDeadline();
    if (!left) {
        m_deadline.stop();
        return;
    }
    // One millisecond past the limit, so that the try has run out when looked at.
    m_deadline.start(*left + 1);
}
