#pragma once

#include "EngineDriver.h"

#include <functional>

class SerialChannel;
class TransferEngine;

// The engine's driver for code that waits: run() starts an operation and
// returns once the engine is idle again, the event loop running meanwhile.
class EngineRunner
{
public:
    EngineRunner(SerialChannel &channel, TransferEngine &engine);

    EngineDriver &driver() { return m_driver; }

    // Calls `start` (a starter of the engine) and runs the event loop until
    // the engine is idle: true then, false when tickLimit ticks ran first
    // (the operation is left running).
    bool run(const std::function<void()> &start, int tickLimit = -1);
    int ticks() const { return m_driver.ticks(); }

private:
    EngineDriver m_driver;
};
