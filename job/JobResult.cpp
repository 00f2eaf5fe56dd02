/*
 * Copies a job's findings into its record, leaving the firmware, image and hash fields untouched
 * where the job has none to give.
 */
#include "JobResult.h"

#include "OperationRecord.h"
#include "Texts.h"

void JobResult::addTo(OperationRecord &record, bool steps) const
{
    if (firmware)
        record.firmware = Texts::versionCaption(*firmware);
    if (held)
        record.configBefore = OperationRecord::exchangedBytes(*held);
    if (written)
        record.configAfter = OperationRecord::exchangedBytes(*written);
    if (readBack)
        record.configReadBack = OperationRecord::exchangedBytes(*readBack);
    record.verified = verified;
    // The hash stands for a whole sound, so an upload that ended partway records none.
    if (soundChange == Change::Complete)
        record.soundSha256 = soundSha256;
    if (!steps)
        return;
    record.stepsDone = JobSteps::names(stepsDone);
    if (failedStep && JobSteps::isListed(*failedStep))
        record.failedStep = JobSteps::name(*failedStep);
}
