/*
 * Maps an engine outcome to its exit code and error kind in one switch, from which JobVerdict
 * takes both for a failed job.
 */
#include "OutcomeExit.h"

namespace Cli {

OutcomeExit OutcomeExit::of(TransferOutcome outcome)
{
    switch (outcome) {
    case TransferOutcome::ConfigRead:
    case TransferOutcome::ConfigWritten:
    case TransferOutcome::SoundUploaded:
        return {Done, QString()};
    case TransferOutcome::VersionUnanswered:
    case TransferOutcome::ConfigReadFailed:
    case TransferOutcome::ConfigWriteFailed:
    case TransferOutcome::SoundEraseFailed:
    case TransferOutcome::SoundBlockFailed:
        return {NoAnswer, QStringLiteral("no_answer")};
    case TransferOutcome::ConfigWriteMismatch:
        // The module answered; its read-back found other values.
        return {VerifyFailed, QStringLiteral("verify")};
    case TransferOutcome::Cancelled:
        return {Interrupted, QStringLiteral("interrupted")};
    }
    // Reached only by a value outside the cases above. It counts as a failure, so an unmapped
    // outcome does not pass for success.
    return {NoAnswer, QStringLiteral("no_answer")};
}

} // namespace Cli
