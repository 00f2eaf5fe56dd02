/*
 * Carries out one command-line request and turns it into an exit code. run() hands the request to
 * dispatch(), which answers the port list and the trace summary directly; other commands first
 * load their input and check the log, then either go to a bench of ports or open one port and run
 * a ModuleJob in a local event loop. The job's signals report steps as they end, and jobEnded()
 * turns the result into output. The methods share the JSON object in m_out and the record in
 * m_record, and conclude() closes both whichever way the command ended.
 */
#include "CliCommands.h"

#include "CliJson.h"
#include "CliTexts.h"
#include "ExitCode.h"
#include "JobVerdict.h"
#include "PortCatalog.h"
#include "PortDiagnosis.h"
#include "ProgramBench.h"
#include "StopSignals.h"
#include "Texts.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>

#include <cerrno>

using namespace Cli;

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The bar's label for each operation of a command that shows one bar per operation.
QString operationLabel(JobStep step, TransferEngine::Operation operation)
{
    // The step decides before the operation does, because the switch below has no label of its own
    // for checking.
    if (step == JobStep::Verify)
        return CliTexts::progressVerifying();
    switch (operation) {
    case TransferEngine::Operation::ConfigWrite:
        return CliTexts::progressWriting();
    case TransferEngine::Operation::SoundUpload:
        return CliTexts::progressUploading();
    // VersionQuery gets no bar, since operationStarted() returns before asking for a label; it is
    // listed so that the switch names its values without a default and a compiler can warn about a
    // new one.
    case TransferEngine::Operation::ConfigRead:
    case TransferEngine::Operation::VersionQuery:
    case TransferEngine::Operation::None:
        break;
    }
    return CliTexts::progressReading();
}

} // namespace

// A bar is drawn just when stderr is a terminal and --quiet was not given, so redirected output
// holds no bar.
CliCommands::CliCommands(const CliRequest &request, const QString &logPath, CliOutput &out)
    : m_request(request), m_out(out), m_progress(CliOutput::stderrIsTerminal() && !request.quiet)
{
    m_out.object().insert(QStringLiteral("command"), CliRequest::commandName(request.command));
    // Without a path m_log stays empty, and checkLog() and conclude() take that as no log wanted.
    if (!logPath.isEmpty())
        m_log.emplace(logPath);
    m_record.program = OperationRecord::thisProgram();
    m_record.operation = CliRequest::commandName(request.command);
    m_record.label = request.label;

    ModuleJob &job = m_line.job();
    // The job asks this function whether to stop, so a signal ends it through its normal result
    // and the output and record are still written.
    job.setStopRequest([] { return StopSignals::caught() != 0; });
    QObject::connect(&job, &ModuleJob::operationStarted, &job,
                     [this](JobStep step, TransferEngine::Operation operation) { operationStarted(step, operation); });
    // With program one bar spans the whole job, so it follows the job's share; otherwise a bar
    // covers one operation and follows that operation's share.
    QObject::connect(&job, &ModuleJob::progressed, &job, [this](JobStep, double operationShare, double jobShare) {
        m_progress.update(isProgram() ? jobShare : operationShare);
    });
    QObject::connect(&job, &ModuleJob::stepDone, &job, [this](JobStep step) { stepDone(step); });
}

int CliCommands::run()
{
    // conclude() gets failures too, even those from before the port, because it is what finishes
    // the output.
    return conclude(dispatch());
}

// The preamble every command on the module shares: its files, the record,
// the port; then its job.
int CliCommands::dispatch()
{
    switch (m_request.command) {
    case CliRequest::Command::Ports:
        return ports();
    case CliRequest::Command::TraceInfo:
        return traceInfo();
    default:
        break;
    }
    // A nonzero code ends the command, so these helpers must return zero, Done, to let it go on.
    if (const int code = takeInput())
        return code;
    // Checked before a port is opened, so an unusable log stops the command while the module is
    // still untouched.
    if (const int code = checkLog())
        return code;
    // A bench leaves here without openPort(), so m_portTried stays false and conclude() appends no
    // record of its own; the bench gets the log instead.
    if (m_request.isBench())
        return runBench();
    if (const int code = openPort())
        return code;
    return runJob();
}

// Several ports, or module after module: the input is checked once, and
// every port gets its own job and record line.
int CliCommands::runBench()
{
    // openPort() makes the same check, but a bench does not pass through it.
    if (StopSignals::caught())
        return interruptedBeforePort();
    ProgramBench::Input input;
    // plan() reads what takeInput() stored, the configuration change and the sound image, so it
    // must come after it.
    input.plan = plan();
    input.record = m_record;
    if (!m_soundPath.isEmpty())
        input.soundNote = CliTexts::soundUploaded(m_soundPath, soundCaption());
    // The bench gets a bare pointer to the log, null when there is none; the log is a member here
    // and outlives the local bench.
    ProgramBench bench(m_request, input, m_log ? &*m_log : nullptr, m_out);
    return bench.run();
}

int CliCommands::ports()
{
    const QList<PortEntry> entries = SystemPortProvider().ports();
    QJsonArray list;
    for (const PortEntry &e : entries) {
        m_out.result(CliTexts::portLine(describePort(e), e.storedDevice()));
        list.append(CliJson::port(e));
    }
    // No ports is no error: the note is given, the JSON list is empty and the code is still Done.
    if (entries.isEmpty())
        m_out.note(CliTexts::noPorts());
    m_out.object().insert(QStringLiteral("ports"), list);
    return Done;
}

int CliCommands::traceInfo()
{
    const QString path = m_request.arguments.first();
    QFile file(path);
    // Cleared first, so that a value left by an earlier call is not taken for the reason this open
    // failed.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const SystemReason reason = SystemReason::ofFile(path, errno, file.errorString());
        return fail(BadInput, QStringLiteral("trace_file"),
                    CliTexts::traceFileFailed(nativePath(path), Texts::systemReason(reason)));
    }
    // Filled in by parse(), so that the message can point to the line that was not understood.
    int errorLine = 0;
    const std::optional<TraceFormat::Trace> trace = TraceFormat::parse(file.readAll(), &errorLine);
    if (!trace)
        return fail(BadInput, QStringLiteral("trace_file"), CliTexts::traceFileInvalid(nativePath(path), errorLine));
    const TraceSummary summary = TraceSummary::of(*trace);
    for (const QString &line : CliTexts::traceSummaryLines(nativePath(path), trace->header, summary))
        m_out.result(line);
    m_out.object().insert(QStringLiteral("file"), nativePath(path));
    CliJson::addTraceSummary(m_out.object(), trace->header, summary);
    return Done;
}

// Loads and checks the files and assignments before a port is touched, and leaves the results in
// m_change, m_sound and m_soundImage for plan(). Commands without input pass straight through.
int CliCommands::takeInput()
{
    switch (m_request.command) {
    case CliRequest::Command::Write:
        // value(0) yields an empty string when no file was named, as may happen with --set, where
        // first() would need an argument to be there.
        return takeConfiguration(m_request.arguments.value(0));
    case CliRequest::Command::Upload:
        return takeSound(m_request.arguments.first());
    case CliRequest::Command::Program:
        // The configuration comes first, and if it is bad the sound is not imported. Either may be
        // left out.
        if (!m_request.config.isEmpty()) {
            if (const int code = takeConfiguration(m_request.config))
                return code;
        }
        return m_request.sound.isEmpty() ? int(Done) : takeSound(m_request.sound);
    default:
        break;
    }
    return Done;
}

int CliCommands::takeConfiguration(const QString &path)
{
    // Assignments take precedence: when there are some, path is not read at all.
    if (!m_request.sets.isEmpty()) {
        // Checked now against defaults; applied to the module's own values once read.
        ConfigFile::Values values;
        for (const QString &assignment : m_request.sets) {
            // The values filled here are thrown away; the loop serves to find a bad assignment,
            // and the first one refuses the command.
            const ConfigFile::Error e = ConfigFile::assign(values, assignment);
            if (!e.ok())
                return configFailed(QStringLiteral("--set"), e);
        }
        m_change = ConfigChange::assignments(m_request.sets);
        return Done;
    }
    const ConfigFile::Parsed parsed = ConfigFile::load(path);
    if (!parsed.error.ok())
        return configFailed(nativePath(path), parsed.error);
    // A file gives a change of all values, while the assignments above are kept as such and leave
    // the other values to the module.
    m_change = ConfigChange::allValues(parsed.values);
    return Done;
}

int CliCommands::takeSound(const QString &path)
{
    // Made absolute, so the record and the messages name the file without depending on the working
    // directory.
    m_soundPath = nativePath(QFileInfo(path).absoluteFilePath());
    // The window's own import: the same bytes for the module, the same caption.
    m_sound = importSoundFile(path, m_soundImage, [](int) { return StopSignals::caught() == 0; });
    QString reason;
    // The kind for plain system errors; the cases below replace it where they know better.
    QString kind = QStringLiteral("file");
    QJsonObject details;
    switch (m_sound.status) {
    case SoundImportResult::Loaded:
        return soundLoaded();
    // The callback given to the import returns false once a signal was caught, so a cancelled
    // import is reported as an interruption.
    case SoundImportResult::Cancelled:
        return interruptedBeforePort();
    case SoundImportResult::OpenFailed:
    case SoundImportResult::ReadFailed:
    case SoundImportResult::Truncated:
        // The three statuses share one test: a file that is not damaged failed for a system reason
        // and keeps the kind "file"; a damaged one becomes "incomplete" and carries the importer's
        // own message as detail.
        if (!m_sound.damaged()) {
            reason = Texts::systemReason(m_sound.reason);
            break;
        }
        reason = CliTexts::soundFileDamaged(m_sound.errorMessage);
        kind = QStringLiteral("incomplete");
        details.insert(QStringLiteral("detail"), m_sound.errorMessage);
        break;
    case SoundImportResult::UnknownFormat:
        reason = CliTexts::unknownSoundFormat();
        kind = QStringLiteral("unknown_format");
        break;
    case SoundImportResult::Empty:
        reason = CliTexts::soundFileEmpty();
        kind = QStringLiteral("empty");
        break;
    }
    return fail(SoundFileFailed, kind, CliTexts::soundFileFailed(m_soundPath, reason), details);
}

// Said before anything is sent: a cut, and a sound the crossing would not
// make heard, which goes only when the user says so.
int CliCommands::soundLoaded()
{
    const QLocale locale;
    const QString cut = Texts::soundCutNote(m_sound, locale);
    if (!cut.isEmpty()) {
        CliOutput::printLine(stderr, CliTexts::soundNote(m_soundPath, cut));
        m_out.object().insert(QStringLiteral("sound_cut"), CliJson::soundCut(m_sound));
    }
    // Without allowSilent the command fails here, before the port is opened; with it the same note
    // is a warning and the peak goes into the JSON object.
    if (m_sound.nearlySilent()) {
        const QString silent = Texts::soundSilentNote(m_sound, locale);
        if (!m_request.allowSilent)
            return fail(SoundSilent, QStringLiteral("silent"), CliTexts::soundSilentRefused(m_soundPath, silent),
                        CliJson::soundPeak(m_sound));
        CliOutput::printLine(stderr, CliTexts::soundNote(m_soundPath, silent));
        m_out.object().insert(QStringLiteral("sound_silent"), CliJson::soundPeak(m_sound));
    }
    // Reached just for a sound that will be sent, so a refused one leaves these fields of the
    // record unset.
    m_record.soundFile = m_soundPath;
    m_record.soundSha256 = m_sound.sha256;
    m_record.soundSamples = m_sound.uploadedSamples;
    m_record.soundSeconds = m_sound.uploadedSeconds;
    return Done;
}

int CliCommands::checkLog()
{
    if (!m_log)
        return Done;
    // A failure here comes before m_portTried is set, so conclude() does not go on to append to
    // the same log.
    const SystemReason reason = m_log->check();
    if (reason.isNone())
        return Done;
    return fail(LogFailed, QStringLiteral("log"),
                Texts::operationLogFailed(nativePath(m_log->path()), Texts::systemReason(reason)));
}

int CliCommands::openPort()
{
    // Nothing has gone out when a stop came before.
    if (StopSignals::caught())
        return interruptedBeforePort();
    m_port = PortChoice::choose(m_request.port());
    // Set before the open, so a port that would not open still gets its line in the log.
    m_portTried = true;
    // Inserted before the open too, so the output of a failed open also names the port and device.
    m_out.object().insert(QStringLiteral("port"), m_port.shownName());
    m_out.object().insert(QStringLiteral("device"), m_port.device);
    if (!m_request.trace.isEmpty()) {
        TraceFormat::Header header;
        header.program = m_record.program;
        header.port = m_port.shownName();
        header.device = m_port.device;
        header.pacing = TraceFormat::pacingName(m_request.fast);
        m_trace.emplace(m_request.trace, header);
        // Said once; the transfer goes on without it.
        m_trace->failed = [path = nativePath(m_request.trace)](const SystemReason &reason) {
            CliOutput::printLine(stderr, Texts::lineTraceFailed(path, Texts::systemReason(reason)));
        };
        // The trace is attached before the open below, so it is in place from the port's first
        // use.
        m_line.setTrace(&*m_trace);
    }
    if (m_line.channel().open(m_port.device)) {
        // Looked up after a successful open; after a failed one the record gets m_identity as it
        // was constructed.
        m_identity = identifyPort(m_port.device, SystemPortProvider().ports());
        return Done;
    }
    const PortDiagnosis diagnosis = diagnosePortFailure(m_line.channel().lastFailure());
    return fail(PortFailed, QStringLiteral("port"), CliTexts::portOpenFailed(m_port.caption(), diagnosis),
                {{QStringLiteral("cause"), CliJson::causeName(diagnosis.cause)},
                 {QStringLiteral("reason"), CliTexts::portReason(diagnosis)}});
}

// Translates the request into steps. For program with a configuration and a sound this gives
// version, config and sound, with versionRequired and read false; without --config, m_change was
// not set and plan.config stays empty.
JobPlan CliCommands::plan() const
{
    using C = CliRequest::Command;
    const C c = m_request.command;
    JobPlan plan;
    plan.fast = m_request.fast;
    // The version, also for the output and the record.
    plan.version = c == C::Version || c == C::Read || c == C::Program;
    // Just the version command fails for want of a version; read and program take it as an extra,
    // so their code must cope with a result that has no firmware.
    plan.versionRequired = c == C::Version;
    plan.read = c == C::Read;
    if (c == C::Write || c == C::Program)
        plan.config = m_change;
    plan.verify = m_request.verify;
    // The path is the sign that takeSound() ran; program without a sound leaves it empty and the
    // plan gets no sound.
    if ((c == C::Upload || c == C::Program) && !m_soundPath.isEmpty()) {
        plan.sound = m_soundImage;
        plan.soundSha256 = m_sound.sha256;
    }
    plan.soundTest = c == C::TestSound;
    return plan;
}

int CliCommands::runJob()
{
    ModuleJob &job = m_line.job();
    QEventLoop loop;
    // Connected before start(), so an end that comes early in the loop is not missed.
    QObject::connect(&job, &ModuleJob::finished, &loop, &QEventLoop::quit);
    job.start(plan());
    // A job may already have ended inside start(). Its finished signal then came before the loop
    // ran, where quit() has no effect, and exec() would wait for good.
    if (job.isRunning())
        loop.exec();
    return jobEnded(job.result());
}

// One bar per operation, or with program one for the whole job.
void CliCommands::operationStarted(JobStep step, TransferEngine::Operation operation)
{
    // The version query shows no bar. With program this also puts off the shared bar until the
    // first other operation.
    if (operation == TransferEngine::Operation::VersionQuery)
        return;
    if (!isProgram()) {
        m_progress.begin(operationLabel(step, operation));
        return;
    }
    // Later operations of the same program find the flag set and leave the running bar alone, so
    // it does not start over at each step.
    if (!m_barBegun)
        m_progress.begin(CliTexts::progressProgramming());
    m_barBegun = true;
}

void CliCommands::stepDone(JobStep step)
{
    // The bar of a program spans its steps and is ended by jobEnded() or fail().
    if (!isProgram())
        m_progress.end();
    // The job may still be running; the result holds what it has gathered so far, and what is
    // reported here stays in the output even if a later step fails.
    const JobResult &result = m_line.job().result();
    switch (step) {
    case JobStep::Version:
        // The version and read commands show the version once the job has passed; firmware may be
        // missing because program does not require it.
        if (isProgram() && result.firmware) {
            const QString caption = Texts::versionCaption(*result.firmware);
            m_out.result(CliTexts::versionLine(caption));
            m_out.object().insert(QStringLiteral("version"), caption);
        }
        break;
    case JobStep::Config: {
        m_out.note(CliTexts::configurationWritten());
        m_out.object().insert(QStringLiteral("written"), true);
        m_out.object().insert(QStringLiteral("configuration"), CliJson::values(result.values));
        // Without the module's earlier values there is nothing to compare and the list is empty.
        // m_change is set here, since this step comes from plan.config, which is a copy of it.
        const QList<ClampedValue> clamped = result.held ? m_change->clampedOver(*result.held) : QList<ClampedValue>();
        if (!clamped.isEmpty()) {
            m_out.result(CliTexts::clampedWritten(clamped));
            m_out.object().insert(QStringLiteral("clamped"), ConfigFile::clampedJson(clamped));
        }
        break;
    }
    case JobStep::Verify:
        m_out.note(CliTexts::verified());
        // The key is true here and false after a mismatch in jobEnded(); it is absent when no
        // check was completed.
        m_out.object().insert(QStringLiteral("verified"), true);
        break;
    case JobStep::Sound: {
        const QString caption = soundCaption();
        m_out.note(CliTexts::soundUploaded(m_soundPath, caption));
        m_out.object().insert(QStringLiteral("file"), m_soundPath);
        m_out.object().insert(QStringLiteral("length"), caption);
        m_out.object().insert(QStringLiteral("uploaded_samples"), m_sound.uploadedSamples);
        m_out.object().insert(QStringLiteral("sha256"), QString::fromLatin1(m_sound.sha256.toHex()));
        break;
    }
    // Their output waits for the whole job to pass and is given by succeeded() and read().
    case JobStep::Read:
    case JobStep::SoundTest:
        break;
    }
}

int CliCommands::jobEnded(const JobResult &result)
{
    m_progress.end();
    // Added before success and failure part ways, so the log record has the job's data in both
    // cases.
    result.addTo(m_record, isProgram());
    // Stopped during the version query, program has begun none of its steps.
    const bool stepsBegun = isProgram() && result.failedStep != JobStep::Version;
    // On success failedStep is empty, which compares unequal to Version, so a passed program lists
    // its steps as well.
    if (stepsBegun)
        m_out.object().insert(QStringLiteral("steps_done"), QJsonArray::fromStringList(JobSteps::names(result.stepsDone)));
    if (result.passed())
        return succeeded(result);

    // The differences go into the JSON object before the verdict below words the failure.
    if (result.end == JobResult::End::Mismatch) {
        m_out.object().insert(QStringLiteral("verified"), false);
        m_out.object().insert(QStringLiteral("differences"), CliJson::differences(result.differences));
    }
    const JobVerdict verdict = JobVerdict::of(result, m_port, StopSignals::caught());
    // The error itself is printed first; the line that names the failed step and the steps already
    // done follows it.
    const int code = fail(verdict.code, verdict.kind, verdict.message, verdict.details);
    if (stepsBegun && result.failedStep) {
        const QString step = JobSteps::name(*result.failedStep);
        m_out.object().insert(QStringLiteral("failed_step"), step);
        // A stop is no failed step: its own line says what the module holds.
        if (result.end != JobResult::End::Stopped)
            CliOutput::printLine(stderr, CliTexts::programStepFailed(CliTexts::stepCaption(step),
                                                                     JobVerdict::stepCaptions(result.stepsDone)));
    }
    return code;
}

int CliCommands::succeeded(const JobResult &result)
{
    // Empty when no firmware byte came; read and program can pass without one.
    const QString version = result.firmware ? Texts::versionCaption(*result.firmware) : QString();
    switch (m_request.command) {
    case CliRequest::Command::Version:
        m_out.result(CliTexts::versionLine(version));
        m_out.object().insert(QStringLiteral("version"), version);
        // Read without a test because plan() makes the version a requirement for this command.
        m_out.object().insert(QStringLiteral("version_byte"), int(*result.firmware));
        break;
    case CliRequest::Command::Read:
        // Returns a code of its own, because saving to a file can still fail after the module was
        // read well.
        return read(result);
    case CliRequest::Command::Program:
        m_out.note(CliTexts::programDone(JobVerdict::stepCaptions(result.stepsDone)));
        break;
    case CliRequest::Command::TestSound:
        m_out.note(CliTexts::soundTestSent());
        m_out.object().insert(QStringLiteral("sent"), true);
        break;
    // Write and upload have already reported their results in stepDone().
    default:
        break;
    }
    return Done;
}

int CliCommands::read(const JobResult &result)
{
    const QString version = result.firmware ? Texts::versionCaption(*result.firmware) : QString();
    // Relies on a passed job with plan.read, which leaves the module's image in held. The values
    // and the list of clamped ones are taken from the same image.
    const ConfigFile::Values values = ConfigFile::Values::fromImage(*result.held);
    const QList<ClampedValue> clamped = ClampedValue::in(*result.held);
    if (m_request.hasOutput) {
        const QString path = nativePath(m_request.output);
        // Saved before the keys below are inserted, so "saved" does not appear when writing
        // failed. configFailed() then sets the error kind, which becomes the outcome in the log
        // although the transfer itself passed.
        const ConfigFile::Error e = ConfigFile::save(m_request.output, values, version, clamped);
        if (!e.ok())
            return configFailed(path, e);
        m_out.note(CliTexts::configurationSaved(path));
        if (!clamped.isEmpty())
            m_out.result(CliTexts::clampedRead(clamped));
        m_out.object().insert(QStringLiteral("saved"), path);
        if (!version.isEmpty())
            m_out.object().insert(QStringLiteral("version"), version);
        m_out.object().insert(QStringLiteral("configuration"), CliJson::values(values));
        if (!clamped.isEmpty())
            m_out.object().insert(QStringLiteral("clamped"), ConfigFile::clampedJson(clamped));
        return Done;
    }
    if (!version.isEmpty())
        m_out.result(CliTexts::versionLine(version));
    for (const QString &line : CliTexts::configurationLines(values))
        m_out.result(line);
    if (!clamped.isEmpty())
        m_out.result(CliTexts::clampedRead(clamped));
    // Without an output file the configuration text becomes the document, made from the same
    // values, version and clamped list that save() gets above.
    m_out.setDocument(ConfigFile::toText(values, version, clamped));
    return Done;
}

// The window's length caption; its second line, when the sound was cut, on the same line.
QString CliCommands::soundCaption() const
{
    return Texts::soundLengthCaption(m_sound, QLocale()).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

int CliCommands::interruptedBeforePort()
{
    // Callers come here after a signal was caught, and its number is added to the exit code:
    // SIGINT, 2, gives Interrupted + 2.
    const QString name = StopSignals::name(StopSignals::caught());
    return fail(Interrupted + StopSignals::caught(), QStringLiteral("interrupted"),
                CliTexts::interrupted(name, CliTexts::nothingSent()), {{QStringLiteral("signal"), name}});
}

int CliCommands::configFailed(const QString &source, const ConfigFile::Error &error)
{
    // The kind is taken from the details, so the JSON error and the log's outcome use the same
    // word.
    const QJsonObject details = CliJson::configError(error);
    return fail(BadInput, details.value(QStringLiteral("kind")).toString(), Texts::configFileError(source, error),
                details);
}

// The common way out for errors. It returns the code it was given, so callers can report and
// return in one statement; details is a copy and may be extended here.
int CliCommands::fail(int code, const QString &kind, const QString &message, QJsonObject details)
{
    // Ends a bar that may still be open, so the message does not land on its line.
    m_progress.end();
    // Kept for conclude(), which writes it as the record's outcome; while it is empty the outcome
    // is "done".
    m_errorKind = kind;
    details.insert(QStringLiteral("kind"), kind);
    m_out.error(message, details);
    return code;
}

// The record once the port was tried: bad input, found before, leaves none.
int CliCommands::conclude(int code)
{
    if (m_log && m_portTried) {
        m_record.time = QDateTime::currentDateTime();
        m_record.port = m_port.shownName();
        m_record.device = m_port.device;
        m_record.setPortIdentity(m_identity);
        m_record.outcome = m_errorKind.isEmpty() ? QStringLiteral("done") : m_errorKind;
        m_record.exitCode = code;
        // The record is complete by now: outcome and exit code are those of the command, before a
        // failing log can change them.
        const SystemReason reason = m_log->append(m_record);
        if (!reason.isNone()) {
            const QString message = Texts::operationLogFailed(nativePath(m_log->path()), Texts::systemReason(reason));
            // A log that cannot be written turns success into LogFailed, but does not hide an
            // earlier error: a command that ended with PortFailed keeps that code and gets one
            // more line on stderr.
            if (code == Done)
                code = fail(LogFailed, QStringLiteral("log"), message);
            else
                CliOutput::printLine(stderr, message);
        }
    }
    // Comes last, because the append above may still add an error and change the code.
    return m_out.finish(code);
}
