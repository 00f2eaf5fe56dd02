#pragma once

#include "ConfigImage.h"
#include "EngineView.h"
#include "EngineRunner.h"
#include "SerialChannel.h"
#include "SoundImage.h"
#include "TransferEngine.h"

#include <QString>

class TraceRecorder;
#include <functional>
#include <optional>

// The window's engine without the window: the same channel, frames, retries
// and 70 ms ticks, with each operation run to its end before the call returns.
// A stop asked for ends the running operation at its next frame boundary
// (TransferOutcome::Cancelled), and starts none.
class ModuleSession : private EngineView
{
public:
    // Called with the share of the running operation done, 0 to 1.
    using ProgressHandler = std::function<void(double done)>;
    // Looked at between frames: true asks the running operation to stop.
    using StopRequest = std::function<bool()>;

    ModuleSession();
    ~ModuleSession() override;

    bool open(const QString &device);
    const PortFailure &lastFailure() const { return m_channel.lastFailure(); }
    bool portLost() const { return m_channel.wasLost() || (m_opened && !m_channel.isOpen()); }

    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    void setStopRequest(StopRequest request) { m_stopRequest = std::move(request); }
    // Shown every byte on the line and the engine's view of each frame; set
    // before open() so that the trace begins with the port.
    void setTrace(TraceRecorder *trace);
    // Fast pacing: the next frame as soon as the reply is in.
    void setFastMode(bool fast) { m_engine.setFastMode(fast); }

    // The version byte, or nothing when the module did not answer or the
    // query was stopped (wasStopped()).
    std::optional<std::uint8_t> queryVersion();
    bool wasStopped() const { return m_outcome == TransferOutcome::Cancelled; }
    // Each gives the operation's outcome.
    TransferOutcome readConfiguration();
    TransferOutcome writeConfiguration();   // the image as it stands
    TransferOutcome uploadSound();
    // False when a stop was asked for and nothing was sent.
    bool testSound();

    ConfigImage &configuration() { return m_config; }
    SoundImage &sound() { return m_sound; }

private:
    bool stopRequested() const { return m_stopRequest && m_stopRequest(); }
    TransferOutcome run(void (TransferEngine::*start)(), int firstAddress, TransferOutcome unreported);
    void letLastReplyIn();

    void setProgress(int percent) override;
    void setProgressVisible(bool) override {}
    void versionQueryStarted() override {}
    void versionReceived(std::uint8_t version) override { m_version = version; }
    void configurationReceived() override {}
    void operationEnded(TransferOutcome outcome) override { m_outcome = outcome; }

    SerialChannel m_channel;
    ConfigImage m_config;
    SoundImage m_sound;
    TransferEngine m_engine;
    EngineRunner m_runner;
    ProgressHandler m_progress;
    StopRequest m_stopRequest;
    bool m_opened = false;
    int m_firstAddress = 0;
    std::optional<std::uint8_t> m_version;
    std::optional<TransferOutcome> m_outcome;
};
