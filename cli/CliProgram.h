#pragma once

#include <QStringList>

// navelo-cli's commands. Runs inside a QCoreApplication; prints on stdout
// and stderr and gives the exit code.
namespace Cli {

enum ExitCode {
    Done = 0,
    BadInput = 1,        // usage error, bad configuration file or --set
    PortFailed = 2,      // the port cannot be opened (or went away)
    NoAnswer = 3,        // the module did not answer, after the window's retries
    VerifyFailed = 4,    // the configuration read back differs from the one written
    SoundFileFailed = 5, // sound file unreadable or of unknown format
};

int run(const QStringList &arguments);

} // namespace Cli
