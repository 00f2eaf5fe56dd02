#pragma once

#include "EngineView.h"

#include <QList>

#include <cstdint>
#include <functional>
#include <optional>

// The engine's view where no window shows anything: it only keeps what the
// engine told, for whoever drives the engine without a window (navelo-cli's
// jobs, kv8-soak, upload-bench, the engine's fuzz target). A window that runs
// a job on its own engine passes the engine's calls on to one of these.
class HeadlessView : public EngineView
{
public:
    void setProgress(int percent) override
    {
        ++progressSteps;
        lastPercent = percent;
        if (progressed)
            progressed();
    }
    void setProgressVisible(bool) override {}
    void versionQueryStarted() override {}
    void versionReceived(std::uint8_t byte) override { version = byte; }
    void configurationReceived() override {}
    void operationEnded(TransferOutcome outcome) override { outcomes.append(outcome); }

    std::optional<std::uint8_t> version;   // the last version an answered query brought
    QList<TransferOutcome> outcomes;       // every operation's end, in order
    int progressSteps = 0;                 // items answered, as the bar was moved
    int lastPercent = -1;
    // Called as each item is answered, while TransferEngine::answeredShare()
    // counts it.
    std::function<void()> progressed;
};
