/*
 * Composes the text of the box that ends an operation, one line per fact. The outcome's own line
 * comes first, then for a failure other than a cancel its cause, then what the module is left
 * holding. The parts are joined by newlines, so a case that adds no line gives an empty string.
 */
#include "OutcomeBox.h"

#include "ConfigDifference.h"
#include "ConfigImage.h"
#include "Texts.h"

namespace OutcomeBox {

QString text(TransferOutcome outcome, TransferOperation operation, const TransferFailure &failure,
             const ConfigImage &written, const QString &portProblem)
{
    QStringList lines;
    if (const QString first = Texts::outcomeText(outcome); !first.isEmpty())
        lines << first;
    if (isFailure(outcome) && outcome != TransferOutcome::Cancelled) {
        // An adapter gone or a port not open explains the failure; the
        // engine's cause would only say that nothing answered.
        if (!portProblem.isEmpty()) {
            lines << portProblem;
        } else if (!lines.isEmpty()) {
            QList<ConfigDifference> found;
            // A negative heldValue means there is no byte to compare. Otherwise a copy of the
            // written image gets the one byte found at the address, so the comparison covers that
            // byte alone.
            if (failure.cause == TransferFailure::Cause::ValueNotHeld && failure.heldValue >= 0) {
                ConfigImage held = written;
                held[failure.address] = static_cast<std::uint8_t>(failure.heldValue);
                found = ConfigDifference::between(written, held);
            }
            if (const QString cause = Texts::failureCause(failure, found); !cause.isEmpty())
                lines << cause;
        }
    }
    const bool partWay = outcome == TransferOutcome::ConfigWriteFailed || outcome == TransferOutcome::ConfigWriteMismatch
                         || outcome == TransferOutcome::SoundEraseFailed || outcome == TransferOutcome::SoundBlockFailed;
    if (outcome == TransferOutcome::Cancelled || partWay)
        lines << Texts::moduleStateAfter(operation);
    return lines.join(QLatin1Char('\n'));
}

} // namespace OutcomeBox
