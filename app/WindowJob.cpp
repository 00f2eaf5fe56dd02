/*
 * Runs one module job at a time for the window and keeps the displays in step with it. start()
 * refuses, or prepares the view, pace and progress bar and then hands the plan to ModuleJob, whose
 * signals bring back step names, progress and the end. ended() takes down the running state and
 * passes the result to the log, tally, status line and finished(), then to a warning box unless
 * quiet.
 */
#include "WindowJob.h"

#include "ClientArea.h"
#include "EngineDriver.h"
#include "JobReport.h"
#include "JobTexts.h"
#include "MessageBoxes.h"
#include "ModuleJob.h"
#include "OperationRecord.h"
#include "StatusLine.h"
#include "Texts.h"
#include "WindowLog.h"
#include "WindowPort.h"
#include "WindowView.h"

WindowJob::WindowJob(const Parts &parts, QObject *parent)
    : QObject(parent), m_parts(parts),
      m_job(std::make_unique<ModuleJob>(parts.driver, parts.view.headless(), parts.config, parts.sound))
{
    // The name is kept because progressed() receives only the job's share and still has to show
    // the current step.
    connect(m_job.get(), &ModuleJob::stepStarted, this, [this](JobStep step) {
        m_step = JobSteps::name(step);
        m_parts.status->showJobRunning(JobTexts::running(m_step, QString()));
    });
    connect(m_job.get(), &ModuleJob::progressed, this,
            [this](JobStep, double, double jobShare) { progressed(jobShare); });
    connect(m_job.get(), &ModuleJob::finished, this, &WindowJob::ended);
}

// Defaulted here, where ModuleJob is a complete type, as the unique_ptr needs to delete it.
WindowJob::~WindowJob() = default;

bool WindowJob::isRunning() const
{
    return m_job->isRunning();
}

bool WindowJob::start(const JobTemplate &job, bool fast)
{
    // A busy engine refuses the start without a message, even when this object has no job of its
    // own.
    if (isRunning() || !m_parts.driver.engine().isIdle())
        return false;
    // Checked before anything is sent; the line itself is written at the end.
    WindowRecord &record = m_parts.log.record();
    if (const SystemReason reason = record.check(); !reason.isNone()) {
        MessageBoxes::showWarning(WindowLog::failureText(record.path(), reason) + QLatin1Char('\n')
                                  + Texts::operationNotStarted());
        return false;
    }
    // Kept until ended(), which records the template beside the result.
    m_template = job;
    const JobPlan plan = job.plan(fast);
    m_parts.port.noteCommandStart();
    m_parts.view.setJobRunning(true);
    m_pace.start();
    m_parts.status->setResult(QString());
    m_parts.client->setProgress(0);
    m_parts.client->setProgressVisible(true);
    emit started();
    m_job->start(plan);
    return true;
}

void WindowJob::stop()
{
    if (!isRunning())
        return;
    m_job->stop();
    // At once, between two frames, rather than at the next tick.
    m_parts.driver.cancel();
}

void WindowJob::progressed(double jobShare)
{
    const QString caption = m_pace.caption(jobShare);
    // The cast drops the fraction: a share of 0.379 shows 37, and 100 appears only at the full
    // share.
    m_parts.client->setProgress(int(jobShare * 100));
    m_parts.client->setProgressCaption(caption);
    m_parts.status->showJobRunning(JobTexts::running(m_step, caption));
}

void WindowJob::ended()
{
    m_parts.view.setJobRunning(false);
    m_parts.client->setProgressVisible(false);
    const JobResult &result = m_job->result();
    const QString port = m_parts.port.label();
    const QString device = m_parts.port.device();

    // What this module told, and nothing of an earlier one.
    const QString firmware = JobReport::firmware(result);
    m_parts.log.record().setFirmware(firmware);
    m_parts.client->setVersionCaption(firmware.isEmpty() ? Texts::versionUnknown() : firmware);
    m_parts.status->setFirmware(firmware.isEmpty() ? QString() : Texts::firmwareStatus(firmware));
    // Bytes written outside a check replace the recorded configuration, any other change empties
    // it, and with no change it stays as it was.
    if (result.written && !result.checking)
        m_parts.log.record().setModuleConfiguration(OperationRecord::exchangedBytes(*result.written));
    else if (result.configChange != JobResult::Change::None)
        m_parts.log.record().setModuleConfiguration(QByteArray());

    m_tally.add(result.passed());
    m_parts.status->showJobResult(JobReport::line(result, port, device), result.passed());
    m_parts.status->setTally(m_tally.text());
    const SystemReason recordFailure = m_parts.log.record().appendJob(
        result, m_template, {port, device, QString(), identifyPort(device, m_parts.port.ports()->ports())});
    // Cleared only after the status line and the record have taken their port details.
    m_parts.port.clearLostAtCommand();
    emit finished(result);
    if (m_quiet)
        return;
    QString text;
    if (!result.passed()) {
        text = JobReport::reason(result, port, device);
        if (const QString state = JobReport::moduleState(result); !state.isEmpty())
            text += QLatin1Char('\n') + state;
    }
    // A job that passed still warns when its record could not be written; the line break is added
    // only after a failure text.
    if (!recordFailure.isNone())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n"))
                + WindowLog::failureText(m_parts.log.record().path(), recordFailure);
    if (!text.isEmpty())
        MessageBoxes::showWarning(text);
}
