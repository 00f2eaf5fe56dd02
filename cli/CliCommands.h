#pragma once

#include "CliOutput.h"
#include "CliRequest.h"
#include "ConfigFile.h"
#include "JobPlan.h"
#include "ModuleLine.h"
#include "OperationLog.h"
#include "OperationRecord.h"
#include "PortCatalog.h"
#include "PortChoice.h"
#include "ProgressLine.h"
#include "SoundImport.h"
#include "TraceRecorder.h"

#include <optional>

// navelo-cli's commands. Every check of the input runs before the port is
// opened, so bad input sends nothing; a command that talks to the module
// then runs one job on its port (ModuleJob), printing as the job's steps end,
// and with a record (--log, LogFile=) appends one line about what it did
// once the port was tried.
class CliCommands
{
public:
    // logPath: the record's file, or "" for none.
    CliCommands(const CliRequest &request, const QString &logPath, CliOutput &out);

    // The exit code, after the output and the record are written.
    int run();

private:
    int dispatch();
    int ports();
    int traceInfo();

    // Before the port: the command's files, then the record.
    int takeInput();
    int takeConfiguration(const QString &path);
    int takeSound(const QString &path);
    int soundLoaded();
    int checkLog();
    int openPort();

    // The command's job, what it prints as it goes and at its end.
    JobPlan plan() const;
    int runJob();
    int runBench();
    void operationStarted(JobStep step, TransferEngine::Operation operation);
    void stepDone(JobStep step);
    int jobEnded(const JobResult &result);
    int succeeded(const JobResult &result);
    int read(const JobResult &result);
    QString soundCaption() const;

    int interruptedBeforePort();
    int configFailed(const QString &source, const ConfigFile::Error &error);
    int fail(int code, const QString &kind, const QString &message, QJsonObject details = {});
    int conclude(int code);

    bool isProgram() const { return m_request.command == CliRequest::Command::Program; }

    const CliRequest &m_request;
    CliOutput &m_out;
    ProgressLine m_progress;
    bool m_barBegun = false;
    // Before the line: the port's closing still goes into the trace.
    std::optional<TraceRecorder> m_trace;
    ModuleLine m_line;
    PortChoice m_port;
    PortIdentity m_identity;     // where the opened port sits, for the record
    bool m_portTried = false;
    std::optional<OperationLog> m_log;
    OperationRecord m_record;
    QString m_errorKind;

    std::optional<ConfigChange> m_change;  // what a write sends over the module's values
    QString m_soundPath;                   // absolute, native
    SoundImportResult m_sound;
    SoundImage m_soundImage;
};
