#include "CliCommands.h"

#include "CliJson.h"
#include "CliTexts.h"
#include "ConfigDifference.h"
#include "ConfigMapping.h"
#include "ExitCode.h"
#include "OutcomeExit.h"
#include "PortCatalog.h"
#include "PortDiagnosis.h"
#include "StopSignals.h"
#include "Texts.h"

#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>

#include <cerrno>

using namespace Cli;

namespace {

// Frames of each operation, to share one bar among a job's operations.
constexpr int ConfigFrames = 16;
constexpr int UploadFrames = 1322;

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

CliCommands::CliCommands(const CliRequest &request, const QString &logPath, CliOutput &out)
    : m_request(request), m_out(out), m_progress(CliOutput::stderrIsTerminal() && !request.quiet)
{
    m_out.object().insert(QStringLiteral("command"), request.command);
    m_session.setProgressHandler([this](double done) { m_progress.update(done); });
    m_session.setStopRequest([] { return StopSignals::caught() != 0; });
    m_session.setFastMode(request.fast);
    if (!logPath.isEmpty())
        m_log.emplace(logPath);
    m_record.program = OperationRecord::thisProgram();
    m_record.operation = request.command;
    m_record.label = request.label;
}

int CliCommands::run()
{
    return conclude(dispatch());
}

int CliCommands::dispatch()
{
    const QString &c = m_request.command;
    if (c == QLatin1String("ports"))
        return ports();
    if (c == QLatin1String("version"))
        return version();
    if (c == QLatin1String("read"))
        return read();
    if (c == QLatin1String("write"))
        return write();
    if (c == QLatin1String("upload"))
        return upload();
    if (c == QLatin1String("program"))
        return program();
    if (c == QLatin1String("trace-info"))
        return traceInfo();
    return testSound();
}

int CliCommands::ports()
{
    const QList<PortEntry> entries = SystemPortProvider().ports();
    QJsonArray list;
    for (const PortEntry &e : entries) {
        m_out.result(CliTexts::portLine(describePort(e), e.storedDevice()));
        list.append(CliJson::port(e));
    }
    if (entries.isEmpty())
        m_out.note(CliTexts::noPorts());
    m_out.object().insert(QStringLiteral("ports"), list);
    return Done;
}

int CliCommands::version()
{
    if (const int code = checkLog())
        return code;
    if (const int code = openPort())
        return code;
    const std::optional<std::uint8_t> version = queryVersion();
    if (!version)
        return operationFailed(m_session.wasStopped() ? TransferOutcome::Cancelled
                                                      : TransferOutcome::VersionUnanswered);
    m_out.result(CliTexts::versionLine(m_versionCaption));
    m_out.object().insert(QStringLiteral("version"), m_versionCaption);
    m_out.object().insert(QStringLiteral("version_byte"), int(*version));
    return Done;
}

int CliCommands::read()
{
    if (const int code = checkLog())
        return code;
    if (const int code = openPort())
        return code;
    // The version goes into the file when the module tells it.
    if (!queryVersion() && m_session.wasStopped())
        return interrupted();
    if (const int code = readModule(CliTexts::progressReading()))
        return code;
    const ConfigFile::Values values = ConfigFile::Values::fromImage(m_session.configuration());
    m_record.configBefore = OperationRecord::exchangedBytes(m_session.configuration());

    if (m_request.hasOutput) {
        const QString path = nativePath(m_request.output);
        const ConfigFile::Error e = ConfigFile::save(m_request.output, values, m_versionCaption);
        if (!e.ok())
            return configFailed(path, e);
        m_out.note(CliTexts::configurationSaved(path));
        m_out.object().insert(QStringLiteral("saved"), path);
        if (!m_versionCaption.isEmpty())
            m_out.object().insert(QStringLiteral("version"), m_versionCaption);
        m_out.object().insert(QStringLiteral("configuration"), CliJson::values(values));
        return Done;
    }
    if (!m_versionCaption.isEmpty())
        m_out.result(CliTexts::versionLine(m_versionCaption));
    for (const QString &line : CliTexts::configurationLines(values))
        m_out.result(line);
    m_out.setDocument(ConfigFile::toText(values, m_versionCaption));
    return Done;
}

int CliCommands::write()
{
    if (const int code = takeConfiguration(m_request.arguments.value(0)))
        return code;
    if (const int code = checkLog())
        return code;
    if (const int code = openPort())
        return code;
    if (const int code = writeConfiguration())
        return code;
    return m_request.verify ? verifyConfiguration() : int(Done);
}

int CliCommands::upload()
{
    if (const int code = takeSound(m_request.arguments.first()))
        return code;
    if (const int code = checkLog())
        return code;
    if (const int code = openPort())
        return code;
    return uploadSound();
}

int CliCommands::program()
{
    const bool config = !m_request.config.isEmpty();
    const bool sound = !m_request.sound.isEmpty();
    if (config) {
        if (const int code = takeConfiguration(m_request.config))
            return code;
    }
    if (sound) {
        if (const int code = takeSound(m_request.sound))
            return code;
    }
    if (const int code = checkLog())
        return code;
    if (const int code = openPort())
        return code;
    // For the record and the output; a module that does not tell is no failure here.
    if (!queryVersion() && m_session.wasStopped())
        return interrupted();
    if (!m_versionCaption.isEmpty()) {
        m_out.result(CliTexts::versionLine(m_versionCaption));
        m_out.object().insert(QStringLiteral("version"), m_versionCaption);
    }

    QStringList steps;
    if (config)
        steps << QStringLiteral("config");
    if (config && m_request.verify)
        steps << QStringLiteral("verify");
    if (sound)
        steps << QStringLiteral("sound");
    m_jobFrames = (config ? 2 * ConfigFrames : 0) + (config && m_request.verify ? ConfigFrames : 0)
                  + (sound ? UploadFrames : 0);
    m_progress.begin(CliTexts::progressProgramming());

    QStringList done;
    QStringList doneCaptions;
    for (const QString &step : steps) {
        int code = Done;
        if (step == QLatin1String("config"))
            code = writeConfiguration();
        else if (step == QLatin1String("verify"))
            code = verifyConfiguration();
        else
            code = uploadSound();
        if (code != Done) {
            m_progress.end();
            m_record.stepsDone = done;
            m_record.failedStep = step;
            m_out.object().insert(QStringLiteral("steps_done"), QJsonArray::fromStringList(done));
            m_out.object().insert(QStringLiteral("failed_step"), step);
            // A stop is no failed step: its own line says what the module holds.
            if (m_errorKind != QLatin1String("interrupted"))
                CliOutput::printLine(stderr, CliTexts::programStepFailed(CliTexts::stepCaption(step), doneCaptions));
            return code;
        }
        done << step;
        doneCaptions << CliTexts::stepCaption(step);
    }
    m_progress.end();
    m_record.stepsDone = done;
    m_out.object().insert(QStringLiteral("steps_done"), QJsonArray::fromStringList(done));
    m_out.note(CliTexts::programDone(doneCaptions));
    return Done;
}

int CliCommands::testSound()
{
    if (const int code = checkLog())
        return code;
    if (const int code = openPort())
        return code;
    // The module gives no answer to this frame.
    if (!m_session.testSound())
        return interrupted();
    m_out.note(CliTexts::soundTestSent());
    m_out.object().insert(QStringLiteral("sent"), true);
    return Done;
}

int CliCommands::traceInfo()
{
    const QString path = m_request.arguments.first();
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const SystemReason reason = SystemReason::ofFile(path, errno, file.errorString());
        return fail(BadInput, QStringLiteral("trace_file"),
                    CliTexts::traceFileFailed(nativePath(path), Texts::systemReason(reason)));
    }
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

int CliCommands::takeConfiguration(const QString &path)
{
    if (!m_request.sets.isEmpty()) {
        // Checked now against defaults; applied to the module's own values once read.
        m_fromSets = true;
        for (const QString &assignment : m_request.sets) {
            const ConfigFile::Error e = ConfigFile::assign(m_values, assignment);
            if (!e.ok())
                return configFailed(QStringLiteral("--set"), e);
        }
        return Done;
    }
    const ConfigFile::Parsed parsed = ConfigFile::load(path);
    if (!parsed.error.ok())
        return configFailed(nativePath(path), parsed.error);
    m_values = parsed.values;
    return Done;
}

int CliCommands::takeSound(const QString &path)
{
    m_soundPath = nativePath(QFileInfo(path).absoluteFilePath());
    // The window's own import: the same bytes for the module, the same caption.
    m_sound = importSoundFile(path, m_session.sound(), [](int) { return StopSignals::caught() == 0; });
    QString reason;
    QString kind = QStringLiteral("file");
    switch (m_sound.status) {
    case SoundImportResult::Loaded:
        m_record.soundFile = m_soundPath;
        m_record.soundSha256 = m_sound.sha256;
        m_record.soundSamples = m_sound.uploadedSamples;
        m_record.soundSeconds = m_sound.uploadedSeconds;
        return Done;
    case SoundImportResult::Cancelled:
        return interrupted();
    case SoundImportResult::OpenFailed:
    case SoundImportResult::ReadFailed:
        reason = m_sound.reason.isNone() ? m_sound.errorMessage : Texts::systemReason(m_sound.reason);
        break;
    case SoundImportResult::UnknownFormat:
        reason = CliTexts::unknownSoundFormat();
        kind = QStringLiteral("unknown_format");
        break;
    case SoundImportResult::Truncated:
        reason = CliTexts::soundFileIncomplete();
        kind = QStringLiteral("incomplete");
        break;
    case SoundImportResult::Empty:
        reason = CliTexts::soundFileEmpty();
        kind = QStringLiteral("empty");
        break;
    }
    return fail(SoundFileFailed, kind, CliTexts::soundFileFailed(m_soundPath, reason));
}

int CliCommands::checkLog()
{
    if (!m_log)
        return Done;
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
        return interrupted();
    m_port = PortChoice::choose(m_request.port);
    m_portTried = true;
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
        m_session.setTrace(&*m_trace);
    }
    if (m_session.open(m_port.device))
        return Done;
    const PortDiagnosis diagnosis = diagnosePortFailure(m_session.lastFailure());
    return fail(PortFailed, QStringLiteral("port"), CliTexts::portOpenFailed(m_port.caption(), diagnosis),
                {{QStringLiteral("cause"), CliJson::causeName(diagnosis.cause)},
                 {QStringLiteral("reason"), CliTexts::portReason(diagnosis)}});
}

std::optional<std::uint8_t> CliCommands::queryVersion()
{
    const std::optional<std::uint8_t> version = m_session.queryVersion();
    if (version) {
        m_versionCaption = Texts::versionCaption(*version);
        m_record.firmware = m_versionCaption;
    }
    return version;
}

int CliCommands::readModule(const QString &label)
{
    beginOperation(label, ConfigFrames);
    const TransferOutcome outcome = m_session.readConfiguration();
    endOperation();
    return outcome == TransferOutcome::ConfigRead ? int(Done) : operationFailed(outcome);
}

int CliCommands::writeConfiguration()
{
    // The module's own bytes around the five values go back as they were.
    if (const int code = readModule(CliTexts::progressReading()))
        return code;
    ConfigImage &image = m_session.configuration();
    m_record.configBefore = OperationRecord::exchangedBytes(image);
    if (m_fromSets) {
        m_values = ConfigFile::Values::fromImage(image);
        for (const QString &assignment : m_request.sets)
            ConfigFile::assign(m_values, assignment);
    }
    controlsToConfig(m_values, image);
    m_written = image;

    // A stop that came between two operations leaves this one unsent.
    if (StopSignals::caught())
        return interrupted();
    m_configChange = Change::Partial;
    beginOperation(CliTexts::progressWriting(), ConfigFrames);
    const TransferOutcome outcome = m_session.writeConfiguration();
    endOperation();
    if (outcome != TransferOutcome::ConfigWritten)
        return operationFailed(outcome);
    m_configChange = Change::Complete;
    m_record.configAfter = OperationRecord::exchangedBytes(m_written);
    m_out.note(CliTexts::configurationWritten());
    m_out.object().insert(QStringLiteral("written"), true);
    m_out.object().insert(QStringLiteral("configuration"), CliJson::values(m_values));
    return Done;
}

int CliCommands::verifyConfiguration()
{
    m_verifying = true;
    const int code = readModule(CliTexts::progressVerifying());
    if (code)
        return code;
    m_verifying = false;
    const ConfigImage &read = m_session.configuration();
    const QList<ConfigDifference> found = ConfigDifference::between(m_written, read);
    m_record.verified = found.isEmpty();
    m_out.object().insert(QStringLiteral("verified"), found.isEmpty());
    if (found.isEmpty()) {
        m_out.note(CliTexts::verified());
        return Done;
    }
    m_record.configReadBack = OperationRecord::exchangedBytes(read);
    QString message = CliTexts::verifyFailed(m_port.caption());
    for (const ConfigDifference &d : found) {
        message += QLatin1Char('\n')
                   + CliTexts::verifyDifference(CliJson::differenceKey(d), CliJson::shown(CliJson::differenceValue(d, d.written)),
                                                CliJson::shown(CliJson::differenceValue(d, d.read)));
    }
    m_out.object().insert(QStringLiteral("differences"), CliJson::differences(found));
    return fail(VerifyFailed, QStringLiteral("verify"), message);
}

int CliCommands::uploadSound()
{
    // A stop that came between two operations leaves this one unsent.
    if (StopSignals::caught())
        return interrupted();
    m_soundChange = Change::Partial;
    beginOperation(CliTexts::progressUploading(), UploadFrames);
    const TransferOutcome outcome = m_session.uploadSound();
    endOperation();
    if (outcome != TransferOutcome::SoundUploaded)
        return operationFailed(outcome);
    m_soundChange = Change::Complete;
    // The caption's second line, when the sound was cut, goes on the same line.
    const QString caption = Texts::soundLengthCaption(m_sound, QLocale()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_out.note(CliTexts::soundUploaded(m_soundPath, caption));
    m_out.object().insert(QStringLiteral("file"), m_soundPath);
    m_out.object().insert(QStringLiteral("length"), caption);
    m_out.object().insert(QStringLiteral("uploaded_samples"), m_sound.uploadedSamples);
    m_out.object().insert(QStringLiteral("sha256"), QString::fromLatin1(m_sound.sha256.toHex()));
    return Done;
}

void CliCommands::beginOperation(const QString &label, int frames)
{
    if (m_jobFrames == 0) {
        m_progress.begin(label);
        return;
    }
    m_progress.setSpan(double(m_jobFramesDone) / m_jobFrames, double(m_jobFramesDone + frames) / m_jobFrames);
    m_jobFramesDone += frames;
}

void CliCommands::endOperation()
{
    if (m_jobFrames == 0)
        m_progress.end();
}

int CliCommands::operationFailed(TransferOutcome outcome)
{
    m_progress.end();
    if (outcome == TransferOutcome::Cancelled)
        return interrupted();
    if (m_session.portLost())
        return fail(PortFailed, QStringLiteral("port_lost"), CliTexts::portLost(m_port.caption()));
    const OutcomeExit meaning = OutcomeExit::of(outcome);
    return fail(meaning.code, meaning.kind, CliTexts::operationFailed(outcome, m_port.caption()));
}

int CliCommands::interrupted()
{
    m_progress.end();
    const int signal = StopSignals::caught();
    const QString name = StopSignals::name(signal);
    return fail(Interrupted + signal, QStringLiteral("interrupted"), CliTexts::interrupted(name, moduleState()),
                {{QStringLiteral("signal"), name}});
}

// What the module holds after a stop, from how far this run got.
QString CliCommands::moduleState() const
{
    const QString port = m_port.caption();
    if (!m_portTried)
        return CliTexts::nothingSent();
    if (m_soundChange == Change::Partial)
        return CliTexts::soundIncomplete(port, m_configChange == Change::Complete);
    if (m_configChange == Change::Partial)
        return CliTexts::configurationPartial(port);
    if (m_configChange == Change::Complete)
        return m_verifying ? CliTexts::configurationNotChecked(port) : CliTexts::configurationOnly(port);
    return CliTexts::moduleUnchanged(port);
}

int CliCommands::configFailed(const QString &source, const ConfigFile::Error &error)
{
    const QJsonObject details = CliJson::configError(error);
    return fail(BadInput, details.value(QStringLiteral("kind")).toString(), Texts::configFileError(source, error),
                details);
}

int CliCommands::fail(int code, const QString &kind, const QString &message, QJsonObject details)
{
    m_progress.end();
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
        m_record.outcome = m_errorKind.isEmpty() ? QStringLiteral("done") : m_errorKind;
        m_record.exitCode = code;
        const SystemReason reason = m_log->append(m_record);
        if (!reason.isNone()) {
            const QString message = Texts::operationLogFailed(nativePath(m_log->path()), Texts::systemReason(reason));
            if (code == Done)
                code = fail(LogFailed, QStringLiteral("log"), message);
            else
                CliOutput::printLine(stderr, message);
        }
    }
    return m_out.finish(code);
}
