#include "WindowRecord.h"

#include <QDateTime>

WindowRecord::WindowRecord(const QString &path)
{
    if (!path.isEmpty())
        m_log.emplace(path);
}

void WindowRecord::begin(const QString &operation, const QString &port, const QString &device)
{
    if (!m_log)
        return;
    m_pending.emplace();
    m_pending->program = OperationRecord::thisProgram();
    m_pending->operation = operation;
    m_pending->port = port;
    m_pending->device = device;
}

SystemReason WindowRecord::end(const QString &outcome)
{
    if (!m_pending)
        return SystemReason();
    OperationRecord record = *m_pending;
    m_pending.reset();
    record.time = QDateTime::currentDateTime();
    record.firmware = m_firmware;
    record.outcome = outcome;
    return m_log->append(record);
}
