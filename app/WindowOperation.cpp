/*
 * Runs a command's start as one sequence in which a refusal comes before the starter is called, so
 * a false result means the engine was left alone.
 */
#include "WindowOperation.h"

#include "EngineDriver.h"
#include "OperationRecord.h"
#include "TransferEngine.h"
#include "WindowLog.h"
#include "WindowPort.h"

bool WindowOperation::start(const QString &recordName, const std::function<void()> &starter,
                            const std::function<void(OperationRecord &)> &fill)
{
    const TransferEngine &engine = m_driver.engine();
    // A busy engine would drop the start: the line pending then is another's.
    if (!engine.isIdle())
        return false;
    m_port.noteCommandStart();
    if (!m_log.begin(recordName, m_port.label(), m_port.channel().device()))
        return false;
    if (OperationRecord *line = m_log.record().pending(); line && fill)
        fill(*line);
    m_driver.start(starter);
    // Read after the starter, because the engine's status tells the kind only then. A refused
    // start returns earlier and keeps the previous kind.
    m_kind = engine.status().operation.kind;
    return true;
}
