/*
 * Keeps the number of the first SIGINT or SIGTERM in a flag that other code polls through
 * caught(), so the handler itself does next to nothing.
 */
#include "StopSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void onStopSignal(int signal)
{
    if (caughtSignal != 0) {
        // Asked twice: the user wants out now.
        std::signal(signal, SIG_DFL);
        // The default action must be back by now, or this would only enter the handler again.
        std::raise(signal);
        return;
    }
    caughtSignal = signal;
}

} // namespace

void StopSignals::install()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

int StopSignals::caught()
{
    return caughtSignal;
}

QString StopSignals::name(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    default:
        break;
    }
    return QStringLiteral("signal %1").arg(signal);
}
