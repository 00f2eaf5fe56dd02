#pragma once

#include "EngineView.h"
#include "HeadlessView.h"

#include <QObject>

// The engine's view in the window: every call goes first to a HeadlessView,
// which a job on the window's engine reads, and then to the window as a
// signal. While a job runs the window hears only the progress: the job, not
// the window, decides what a read or an ended operation means.
class WindowView : public QObject, public EngineView
{
    Q_OBJECT
public:
    using QObject::QObject;

    HeadlessView &headless() { return m_headless; }
    // A job owns the engine's calls from now until setJobRunning(false).
    void setJobRunning(bool running) { m_jobRunning = running; }
    bool isJobRunning() const { return m_jobRunning; }

    void setProgress(int percent) override;
    void setProgressVisible(bool visible) override;
    void versionQueryStarted() override;
    void versionReceived(std::uint8_t version) override;
    void configurationReceived() override;
    void operationEnded(TransferOutcome outcome) override;

signals:
    void progressChanged(int percent);
    void progressVisibilityChanged(bool visible);
    void versionQueryBegun();
    void versionArrived(std::uint8_t version);
    void configurationArrived();
    // May be modal: it returns once the user has closed the box.
    void operationFinished(TransferOutcome outcome);

private:
    HeadlessView m_headless;
    bool m_jobRunning = false;
};
