#pragma once

#include "JobPlan.h"
#include "JobResult.h"
#include "TransferEngine.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class ConfigImage;
class EngineDriver;
class HeadlessView;
class SoundImage;

// One job on one module, without blocking: the steps of a JobPlan, each an
// operation (or two) of the engine that `driver` runs, one after another as
// the driver tells each end. It knows nothing of texts or windows: it tells
// its progress and steps, and ends with one JobResult. A job runs on an
// engine it does not own: the view that engine tells (a HeadlessView, or one
// its owner passes the engine's calls on to) and the images it uses. Several
// jobs, each on its own line, run side by side in one event loop.
class ModuleJob : public QObject
{
    Q_OBJECT
public:
    ModuleJob(EngineDriver &driver, HeadlessView &view, ConfigImage &config, SoundImage &sound,
              QObject *parent = nullptr);
    ~ModuleJob() override;

    // Looked at before every engine step and every step of the job, with
    // stop(): true ends the job at the next frame boundary.
    void setStopRequest(std::function<bool()> request) { m_stopRequest = std::move(request); }

    // Begins the plan's first step; finished() follows. Nothing while a job runs.
    void start(const JobPlan &plan);
    // Ends the job at the next frame boundary: nothing more is sent.
    void stop();
    bool isRunning() const { return m_state.running; }
    // Final once finished() came; while the job runs, what it has found so far.
    const JobResult &result() const { return m_state.result; }

signals:
    void stepStarted(JobStep step);
    // Each operation of a step: the configuration step reads, then writes.
    void operationStarted(JobStep step, TransferEngine::Operation operation);
    // As each item is answered: the share of the running operation and of
    // the whole job, 0 to 1 (the version query and the sound test count no items).
    void progressed(JobStep step, double operationShare, double jobShare);
    void stepDone(JobStep step);
    void finished();

private:
    // Everything a running job knows, in one place.
    struct State
    {
        JobPlan plan;
        QList<JobStep> steps;
        int at = 0;                           // the step running, in `steps`
        TransferEngine::Operation operation = TransferEngine::Operation::None;
        qsizetype outcomesBefore = 0;         // the view's outcomes when the operation began
        bool running = false;
        bool stopAsked = false;
        int itemsDone = 0;                    // of the operations that ended well
        int itemsTotal = 0;
        QElapsedTimer clock;
        JobResult result;
    };

    bool stopRequested() const;
    JobStep step() const { return m_state.steps.at(m_state.at); }
    void beginStep();
    void startOperation(TransferEngine::Operation operation);
    void operationEnded();
    void operationDone();
    void writeConfiguration();
    void completeStep();
    void progress();
    // After an operation that failed or was stopped: the module may still
    // answer the last frame.
    void letLastReplyIn(const std::function<void()> &then);
    void fail(JobResult::End end);
    void finish(JobResult::End end);

    EngineDriver &m_driver;
    HeadlessView &m_view;
    ConfigImage &m_config;
    SoundImage &m_sound;
    std::function<bool()> m_stopRequest;
    State m_state;
};
