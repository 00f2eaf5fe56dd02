#pragma once

#include "ConfigDifference.h"
#include "ConfigFile.h"
#include "ConfigImage.h"
#include "JobStep.h"
#include "TransferOutcome.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

struct OperationRecord;

// How a job on one module ended, and what it found and left there.
struct JobResult
{
    enum class End {
        Done,       // every step asked for
        Failed,     // an operation of failedStep failed: `failure` says how
        Mismatch,   // the module holds other values than were written: `differences`
        Stopped,    // a stop was asked for; nothing was sent after it
    };
    // How far the job has changed the module's configuration or sound.
    enum class Change { None, Partial, Complete };

    End end = End::Done;
    TransferOutcome failure = TransferOutcome::Cancelled;
    TransferFailure cause;                  // Failed: why, as the engine saw it
    bool portLost = false;                  // Failed: the port went away meanwhile
    QList<JobStep> stepsDone;
    std::optional<JobStep> failedStep;      // the step that failed or was stopped

    // This module's own answer to this job's query; none when it did not tell.
    std::optional<std::uint8_t> firmware;
    std::optional<ConfigImage> held;        // what the module held, as read
    ConfigFile::Values values;              // what the write sent, as values
    std::optional<ConfigImage> written;     // what the write sent, once it completed
    std::optional<ConfigImage> readBack;    // what the check found, when it differed
    std::optional<bool> verified;
    QList<ConfigDifference> differences;
    QByteArray soundSha256;                 // the sound uploaded, once it was

    Change configChange = Change::None;
    Change soundChange = Change::None;
    bool checking = false;                  // the check had begun and not ended
    qint64 durationMs = 0;

    bool passed() const { return end == End::Done; }
    // The job's part of its record line: the firmware, the configuration
    // bytes, the check, the sound's hash and, when `steps`, the steps done
    // and failed (JobSteps::isListed).
    void addTo(OperationRecord &record, bool steps = true) const;
};
