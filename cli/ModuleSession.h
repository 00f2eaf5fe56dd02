#pragma once

#include "ConfigImage.h"
#include "EngineView.h"
#include "FastPacer.h"
#include "SerialChannel.h"
#include "SoundImage.h"
#include "TransferEngine.h"

#include <QString>
#include <functional>
#include <optional>

// The window's engine without the window: the same channel, frames, retries
// and 70 ms ticks, with each operation run to its end before the call returns.
class ModuleSession : private EngineView
{
public:
    // Called with the share of the running operation done, 0 to 1.
    using ProgressHandler = std::function<void(double done)>;

    ModuleSession();
    ~ModuleSession() override;

    bool open(const QString &device);
    const PortFailure &lastFailure() const { return m_channel.lastFailure(); }
    bool portLost() const { return m_channel.wasLost() || (m_opened && !m_channel.isOpen()); }

    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    // Fast pacing: the next frame as soon as the reply is in.
    void setFastMode(bool fast) { m_engine.setFastMode(fast); }

    // The version byte, or nothing when the module did not answer.
    std::optional<std::uint8_t> queryVersion();
    // Each gives the operation's outcome.
    TransferOutcome readConfiguration();
    TransferOutcome writeConfiguration();   // the image as it stands
    TransferOutcome uploadSound();
    void testSound();

    ConfigImage &configuration() { return m_config; }
    SoundImage &sound() { return m_sound; }

private:
    void runUntilIdle();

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
    FastPacer m_pacer{m_channel, m_engine};
    ProgressHandler m_progress;
    bool m_opened = false;
    int m_firstAddress = 0;
    std::optional<std::uint8_t> m_version;
    std::optional<TransferOutcome> m_outcome;
};
