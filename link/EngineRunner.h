#pragma once

#include "FastPacer.h"
#include "TransferEngine.h"

#include <functional>

class SerialChannel;

// Drives the engine without a window, as the window does: a tick every
// interval on a precise timer, run from the event queue, and the fast pacer
// between ticks. run() starts an operation and returns once the engine is
// idle again, between ticks too.
class EngineRunner
{
public:
    EngineRunner(SerialChannel &channel, TransferEngine &engine, int intervalMs = TransferEngine::TickIntervalMs);

    // Run at the start of every tick, before the engine's step, and at its end.
    std::function<void()> beforeTick;
    std::function<void()> afterTick;
    // Looked at before every tick and every look of the fast pacer: true
    // cancels the running operation, which is then between two frames.
    std::function<bool()> cancelWhen;

    // Calls `start` (a starter of the engine) and runs the event loop until
    // the engine is idle: true then, false when tickLimit ticks ran first
    // (the operation is left running).
    bool run(const std::function<void()> &start, int tickLimit = -1);
    int ticks() const { return m_ticks; }

private:
    void cancelIfAsked();

    TransferEngine &m_engine;
    FastPacer m_pacer;
    int m_intervalMs;
    int m_ticks = 0;
};
