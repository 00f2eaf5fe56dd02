#pragma once

#include "OperationLog.h"
#include "OperationRecord.h"

#include <QByteArray>
#include <QString>

#include "PortCatalog.h"

#include <optional>

struct JobResult;
struct JobTemplate;

// The window's record of operations ([Options] LogFile=, off by default):
// one line per operation on the module, with what the module was last known
// to hold in this run (its firmware, its sixteen configuration bytes).
class WindowRecord
{
public:
    // path: the record's file, or "" for none.
    explicit WindowRecord(const QString &path);

    bool isOn() const { return m_log.has_value(); }
    QString path() const { return m_log ? m_log->path() : QString(); }
    // Whether a line can be written, before anything is sent.
    SystemReason check() const { return m_log ? m_log->check() : SystemReason(); }

    // A line for the operation just started; nothing when the record is off.
    void begin(const QString &operation, const QString &port, const QString &device);
    // The line begun and not yet ended; nothing when none is.
    OperationRecord *pending() { return m_pending ? &*m_pending : nullptr; }
    // Appends the pending line with its outcome ("done", "no_answer", ...).
    SystemReason end(const QString &outcome);

    // Where a job ran: the port as the window names it, its device, and the
    // user's name for the place or the module (the record's label).
    struct Place
    {
        QString port;
        QString device;
        QString label;
        PortIdentity identity;  // the adapter's serial number and /dev/serial names
    };
    // One line for a whole module's job ("program"), written at once: what
    // the job found and did, its outcome and its duration. Nothing when the
    // record is off.
    SystemReason appendJob(const JobResult &result, const JobTemplate &job, const Place &place);
    // A job's end as the record names it: "done", "no_answer", "port_lost",
    // "verify", "cancelled".
    static QString jobOutcome(const JobResult &result);

    // The firmware this module told; empty when it did not (a failed query).
    void setFirmware(const QString &caption) { m_firmware = caption; }
    const QString &firmware() const { return m_firmware; }
    // The module's bytes 16 to 31, as last read or written; empty when not known.
    void setModuleConfiguration(const QByteArray &bytes) { m_moduleConfiguration = bytes; }
    const QByteArray &moduleConfiguration() const { return m_moduleConfiguration; }

private:
    std::optional<OperationLog> m_log;
    std::optional<OperationRecord> m_pending;
    QString m_firmware;
    QByteArray m_moduleConfiguration;
};
