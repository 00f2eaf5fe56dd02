#pragma once

#include "JobTally.h"
#include "JobTemplate.h"
#include "ProgressPace.h"

#include <QObject>

#include <memory>

class ClientArea;
class ConfigImage;
class EngineDriver;
class ModuleJob;
class SoundImage;
class StatusLine;
class WindowLog;
class WindowPort;
class WindowView;
struct JobResult;

// "Naprogramovat modul" on the window's own port and engine: the whole job
// (ModuleJob) after the window asked its questions, with one bar for the
// whole job, its step in the job's line and then its result there, large,
// with the count since the start; one line in the record. While it runs the
// engine's view tells only the progress to the window.
class WindowJob : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        WindowPort &port;
        WindowLog &log;
        WindowView &view;
        EngineDriver &driver;
        ConfigImage &config;    // the engine's images
        SoundImage &sound;
        ClientArea *client;
        StatusLine *status;
    };

    explicit WindowJob(const Parts &parts, QObject *parent = nullptr);
    ~WindowJob() override;

    // False when it did not start: the record's line cannot be written (said in a box).
    bool start(const JobTemplate &job, bool fast);
    // At the next frame boundary; the job's line then says what happened.
    void stop();
    // Also while it lets the last reply in between its operations.
    bool isRunning() const;
    // Whether the window should say nothing more (it is closing).
    void setQuiet(bool quiet) { m_quiet = quiet; }

signals:
    void started();
    // After the line, the record and the count are updated; a failure's box
    // follows only after this.
    void finished(const JobResult &result);

private:
    void progressed(double jobShare);
    void ended();

    Parts m_parts;
    std::unique_ptr<ModuleJob> m_job;
    JobTemplate m_template;
    ProgressPace m_pace;
    JobTally m_tally;
    QString m_step;
    bool m_quiet = false;
};
