#pragma once

namespace Cli {

// navelo-cli's exit codes, as the README and --help list them.
enum ExitCode {
    Done = 0,
    BadInput = 1,        // usage error, bad configuration file or --set
    PortFailed = 2,      // the port cannot be opened (or went away)
    NoAnswer = 3,        // the module did not answer, after the window's retries
    VerifyFailed = 4,    // the module holds other values than were written
    SoundFileFailed = 5, // sound file unreadable or of unknown format
    LogFailed = 6,       // the record (--log, LogFile=) cannot be written
    SoundSilent = 7,     // the sound is (nearly) silent and --allow-silent was not given
    // Stopped by a signal: 128 and the signal's number, as shells report it
    // (130 for SIGINT, 143 for SIGTERM).
    Interrupted = 128,
};

} // namespace Cli
