/*
 * Builds the lines of the record in two ways. A single operation is begun, filled in by its
 * command through pending() and appended by end(), while a whole job is written by appendJob() in
 * one go and leaves the pending line alone. Both do nothing when there is no log.
 */
#include "WindowRecord.h"

#include "JobResult.h"
#include "JobTemplate.h"

#include <QDateTime>

WindowRecord::WindowRecord(const QString &path)
{
    // An empty path leaves the log without a value, which is what isOn() and the methods below
    // test.
    if (!path.isEmpty())
        m_log.emplace(path);
}

void WindowRecord::begin(const QString &operation, const QString &port, const QString &device)
{
    if (!m_log)
        return;
    // A line still pending from before is discarded, not appended.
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
    // The line is copied and cleared before the append, so a failed append does not leave it
    // pending for the next operation.
    OperationRecord record = *m_pending;
    m_pending.reset();
    record.time = QDateTime::currentDateTime();
    // Taken at the end, so that a version learned during the operation is already in its line.
    record.firmware = m_firmware;
    record.outcome = outcome;
    return m_log->append(record);
}

SystemReason WindowRecord::appendJob(const JobResult &result, const JobTemplate &job, const Place &place)
{
    if (!m_log)
        return SystemReason();
    OperationRecord record;
    record.program = OperationRecord::thisProgram();
    record.operation = QStringLiteral("program");
    record.port = place.port;
    record.device = place.device;
    record.label = place.label;
    record.setPortIdentity(place.identity);
    if (job.sound) {
        record.soundFile = job.soundPath;
        record.soundSamples = job.soundImport.uploadedSamples;
        record.soundSeconds = job.soundImport.uploadedSeconds;
    }
    // The firmware only from this module's own answer.
    result.addTo(record);
    // Milliseconds become fractional seconds: 1500 gives 1.5.
    record.durationSeconds = double(result.durationMs) / 1000.0;
    record.time = QDateTime::currentDateTime();
    record.outcome = jobOutcome(result);
    return m_log->append(record);
}

QString WindowRecord::jobOutcome(const JobResult &result)
{
    switch (result.end) {
    case JobResult::End::Done:
        return QStringLiteral("done");
    case JobResult::End::Failed:
        // A lost port outranks the failure it caused, such as a missing answer.
        return result.portLost ? QStringLiteral("port_lost") : OperationRecord::outcomeName(result.failure);
    case JobResult::End::Mismatch:
        return OperationRecord::outcomeName(TransferOutcome::ConfigWriteMismatch);
    case JobResult::End::Stopped:
        return OperationRecord::outcomeName(TransferOutcome::Cancelled);
    }
    return QString();
}
