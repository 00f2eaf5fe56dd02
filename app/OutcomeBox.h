#pragma once

#include "TransferOperation.h"
#include "TransferOutcome.h"

#include <QString>

class ConfigImage;

// The box of an operation's end: the module tool's own first line; for a
// failure, below it why (the adapter gone, or what the engine found at the
// item it stopped at); then what the module now holds after a stop or a
// write or upload that failed part-way. Empty when no box is shown.
namespace OutcomeBox {

// written: the image the operation sent; portProblem: in words, the adapter
// gone or the port not open; empty while the port is in place.
QString text(TransferOutcome outcome, TransferOperation operation, const TransferFailure &failure,
             const ConfigImage &written, const QString &portProblem);

} // namespace OutcomeBox
