#pragma once

#include "ExitCode.h"
#include "TransferOutcome.h"

#include <QString>

namespace Cli {

// What an engine outcome means on the command line: the exit code and the
// "kind" of its JSON error ("" for success). The one place that maps them,
// so that a new outcome is a new case here; a module holding other values
// than a write sent is VerifyFailed, never NoAnswer.
struct OutcomeExit
{
    ExitCode code;
    QString kind;

    // Cancelled gives Interrupted, to which the caller adds the signal's number.
    static OutcomeExit of(TransferOutcome outcome);
};

} // namespace Cli
