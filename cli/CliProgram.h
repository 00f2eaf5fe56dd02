#pragma once

#include "ExitCode.h"

#include <QStringList>

// navelo-cli. Runs inside a QCoreApplication; prints on stdout and stderr
// and gives the exit code.
namespace Cli {

int run(const QStringList &arguments);

} // namespace Cli
