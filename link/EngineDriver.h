#pragma once

#include "FastPacer.h"

#include <QObject>
#include <QTimer>

#include <functional>

class SerialChannel;
class TransferEngine;

// Runs a TransferEngine at its pace: a tick every TransferEngine::TickIntervalMs
// on a precise timer, posted to the event queue so that it can also run
// nested under a modal box, and with fast pacing the FastPacer's looks
// between ticks. Starting an operation returns at once; operationEnded()
// tells its end. The window, navelo-cli's jobs and the tools each drive their
// engines through one of these, several of them side by side in one event
// loop.
class EngineDriver : public QObject
{
    Q_OBJECT
public:
    enum class Ticking {
        Always,         // from the start on, also while idle: each tick receives (the window)
        WhileRunning,   // the first tick an interval after a start, none while idle
    };

    EngineDriver(SerialChannel &channel, TransferEngine &engine, Ticking ticking, QObject *parent = nullptr);

    // The tick timer, a child of the driver, for the window to name and the
    // tools' quick runs to shorten.
    QTimer *timer() { return &m_timer; }
    TransferEngine &engine() const { return m_engine; }
    SerialChannel &channel() const { return m_channel; }

    // Looked at before every engine step, tick or look, and before a start:
    // true cancels the running operation, which is then between two frames,
    // and starts none.
    void setStopRequest(std::function<bool()> request) { m_stopRequest = std::move(request); }
    // Each tick's step runs inside it (the window's guard against an error
    // that would escape the event loop); called directly without one.
    using StepRunner = std::function<void(const std::function<void()> &step)>;
    void setStepRunner(StepRunner runner) { m_stepRunner = std::move(runner); }

    // Calls `starter` (a starter of the engine) and paces what it started;
    // false when nothing runs after it: a stop was asked for, the busy engine
    // dropped the start, or the starter awaits nothing (the sound test).
    bool start(const std::function<void()> &starter);
    // Ends the running operation at once, between two frames.
    void cancel();
    // An operation started through this driver, or seen at a step, is running.
    bool isRunning() const { return m_running; }
    // Ticks run so far.
    int ticks() const { return m_ticks; }

signals:
    // Around each tick's step, the stop's look included.
    void tickStarting();
    void tickEnded();
    // After each step of a running operation, tick or look, its last included.
    void stepped();
    // The operation ended: the engine is idle again and has told its view.
    void operationEnded();

private:
    void tick();
    bool stopAsked() const { return m_stopRequest && m_stopRequest(); }
    void stopIfAsked();
    void noteStep(bool runningBefore);

    SerialChannel &m_channel;
    TransferEngine &m_engine;
    Ticking m_ticking;
    QTimer m_timer;
    FastPacer m_pacer;
    std::function<bool()> m_stopRequest;
    StepRunner m_stepRunner;
    bool m_running = false;
    int m_ticks = 0;
};
