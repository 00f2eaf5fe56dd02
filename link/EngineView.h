#pragma once

#include "TransferOutcome.h"

#include <cstdint>

// What the transfer engine tells its user: progress, the version, a finished
// configuration read, and how each operation ended. operationEnded() may be
// modal: it returns once the user has closed the box, and ticks run nested
// meanwhile. The engine is idle whenever it calls operationEnded().
class EngineView
{
public:
    virtual ~EngineView() = default;

    virtual void setProgress(int percent) = 0;
    virtual void setProgressVisible(bool visible) = 0;

    virtual void versionQueryStarted() = 0;
    virtual void versionReceived(std::uint8_t version) = 0;
    // All sixteen bytes are in the image; called before the outcome.
    virtual void configurationReceived() = 0;

    virtual void operationEnded(TransferOutcome outcome) = 0;
};
