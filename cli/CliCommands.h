#pragma once

#include "CliOutput.h"
#include "CliRequest.h"
#include "ConfigFile.h"
#include "ConfigImage.h"
#include "ModuleSession.h"
#include "OperationLog.h"
#include "OperationRecord.h"
#include "PortChoice.h"
#include "ProgressLine.h"
#include "SoundImport.h"
#include "TraceRecorder.h"

#include <optional>

// navelo-cli's commands. Every check of the input runs before the port is
// opened, so bad input sends nothing; each command then runs its operations
// through a ModuleSession, and with a record (--log, LogFile=) appends one
// line about what it did once the port was tried.
class CliCommands
{
public:
    // logPath: the record's file, or "" for none.
    CliCommands(const CliRequest &request, const QString &logPath, CliOutput &out);

    // The exit code, after the output and the record are written.
    int run();

private:
    // How far this run has changed the module's configuration or sound.
    enum class Change { None, Partial, Complete };

    int dispatch();
    int ports();
    int version();
    int read();
    int write();
    int upload();
    int program();
    int testSound();
    int traceInfo();

    // Before the port.
    int takeConfiguration(const QString &path);
    int takeSound(const QString &path);
    int checkLog();
    int openPort();

    // The operations, each ending in Done or a reported failure.
    int readModule(const QString &label);
    int writeConfiguration();
    int verifyConfiguration();
    int uploadSound();
    // The version, also for the output and the record; nothing when the
    // module did not tell or a stop came (m_session.wasStopped()).
    std::optional<std::uint8_t> queryVersion();

    // One bar per operation, or with a job (program) one for all.
    void beginOperation(const QString &label, int frames);
    void endOperation();

    int operationFailed(TransferOutcome outcome);
    int interrupted();
    int configFailed(const QString &source, const ConfigFile::Error &error);
    int fail(int code, const QString &kind, const QString &message, QJsonObject details = {});
    QString moduleState() const;
    int conclude(int code);

    const CliRequest &m_request;
    CliOutput &m_out;
    ProgressLine m_progress;
    // Before the session: the port's closing still goes into the trace.
    std::optional<TraceRecorder> m_trace;
    ModuleSession m_session;
    PortChoice m_port;
    bool m_portTried = false;
    std::optional<OperationLog> m_log;
    OperationRecord m_record;
    QString m_errorKind;

    ConfigFile::Values m_values;      // what a write sends, or (with --set) what it changes
    bool m_fromSets = false;
    ConfigImage m_written;
    QString m_soundPath;              // absolute, native
    SoundImportResult m_sound;
    QString m_versionCaption;

    Change m_configChange = Change::None;
    bool m_verifying = false;
    Change m_soundChange = Change::None;
    int m_jobFrames = 0;              // program: the frames of the whole job, else 0
    int m_jobFramesDone = 0;
};
