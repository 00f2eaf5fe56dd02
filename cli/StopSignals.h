#pragma once

#include <QString>

// SIGINT and SIGTERM while navelo-cli runs. The first asks for a stop, which
// the running operation takes at its next frame boundary; a second one ends
// the program at once, as the signal otherwise would.
class StopSignals
{
public:
    static void install();
    // The signal's number, 0 while none came.
    static int caught();
    static QString name(int signal);   // "SIGINT", "SIGTERM"
};
