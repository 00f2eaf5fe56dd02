#include "CliProgram.h"

#include "ConfigFile.h"
#include "ConfigMapping.h"
#include "ModuleSession.h"
#include "PortCatalog.h"
#include "PortDevice.h"
#include "PortDiagnosis.h"
#include "SettingsFile.h"
#include "Texts.h"
#include "WavImport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace Cli {

namespace {

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void printLine(std::FILE *stream, const QString &line)
{
    print(stream, line + QLatin1Char('\n'));
}

bool stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(::fileno(stderr)) != 0;
#endif
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What goes to stdout: lines one by one, or one JSON object at the end.
class Output
{
public:
    Output(bool json, bool quiet) : m_json(json), m_quiet(quiet) {}

    bool isJson() const { return m_json; }
    bool isQuiet() const { return m_quiet; }

    // A fact the command was asked for: always shown.
    void result(const QString &line)
    {
        if (!m_json)
            printLine(stdout, line);
    }
    // A confirmation: left out with --quiet.
    void note(const QString &line)
    {
        if (!m_json && !m_quiet)
            printLine(stdout, line);
    }
    // Errors go to stderr in every mode.
    void error(const QString &line) { printLine(stderr, line); }

    QJsonObject &object() { return m_object; }
    // Printed instead of the object: the configuration file's own text.
    void setDocument(const QByteArray &text) { m_document = text; }

    int finish(int code)
    {
        if (!m_json)
            return code;
        if (!m_document.isEmpty() && code == Done) {
            print(stdout, QString::fromUtf8(m_document));
            return code;
        }
        m_object.insert(QStringLiteral("exit_code"), code);
        print(stdout, QString::fromUtf8(QJsonDocument(m_object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        return code;
    }

    // The message on stderr and, with --json, as the object's "error".
    int fail(int code, const QString &message, QJsonObject details)
    {
        error(message);
        details.insert(QStringLiteral("message"), message);
        m_object.insert(QStringLiteral("error"), details);
        return finish(code);
    }

private:
    bool m_json;
    bool m_quiet;
    QJsonObject m_object;
    QByteArray m_document;
};

// The bar on stderr, redrawn in place; only on a terminal.
class ProgressLine
{
public:
    explicit ProgressLine(bool enabled) : m_enabled(enabled) {}
    ~ProgressLine() { end(); }

    void begin(const QString &label)
    {
        end();
        m_label = label;
        m_clock.start();
    }

    void update(double done)
    {
        if (!m_enabled)
            return;
        constexpr int Width = 30;
        const int filled = int(std::lround(done * Width));
        QString line = QStringLiteral("\r%1 [%2%3] %4 %")
                           .arg(m_label.leftJustified(8), QString(filled, QLatin1Char('#')),
                                QString(Width - filled, QLatin1Char('-')))
                           .arg(int(std::lround(done * 100)), 3);
        if (done > 0) {
            const double left = m_clock.elapsed() / 1000.0 * (1 - done) / done;
            line += QStringLiteral("  ") + Texts::cliTimeLeft(int(std::lround(left)));
        }
        print(stderr, line + QStringLiteral("   "));
        m_shown = true;
    }

    void end()
    {
        if (m_shown)
            print(stderr, QStringLiteral("\n"));
        m_shown = false;
    }

private:
    bool m_enabled;
    bool m_shown = false;
    QString m_label;
    QElapsedTimer m_clock;
};

struct Request
{
    QString command;
    QStringList arguments;
    QString port;
    bool json = false;
    bool quiet = false;
    bool verify = false;
    bool fast = false;
    QStringList sets;
    bool hasOutput = false;
    QString output;
};

struct PortChoice
{
    QString name;     // "COM3", or empty for a device given by path
    QString device;
    QString caption() const { return Texts::cliPortCaption(name, device); }
};

PortChoice choosePort(const QString &given)
{
    static const QRegularExpression comPort(QStringLiteral("^COM(-?[0-9]{1,9})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    int number = 0;
    if (given.isEmpty()) {
        // As the window starts: a device chosen by path stands for every
        // number; else the stored number, COM1 when none is stored.
        const QString chosen = SettingsFile().chosenDevice();
        if (!chosen.isEmpty())
            return {QString(), chosen};
        number = SettingsFile().startPortNumber();
    } else if (const QRegularExpressionMatch m = comPort.match(given); m.hasMatch()) {
        number = m.captured(1).toInt();
    } else {
        return {QString(), given};
    }
    return {PortDevice::portName(number), SettingsFile().deviceForPort(number)};
}

QString causeName(PortDiagnosis::Cause cause)
{
    switch (cause) {
    case PortDiagnosis::Cause::PermissionDenied: return QStringLiteral("permission_denied");
    case PortDiagnosis::Cause::Busy: return QStringLiteral("busy");
    case PortDiagnosis::Cause::NotPresent: return QStringLiteral("not_present");
    case PortDiagnosis::Cause::Other: break;
    }
    return QStringLiteral("other");
}

QString errorKindName(ConfigFile::Error::Kind kind)
{
    using E = ConfigFile::Error;
    switch (kind) {
    case E::None: break;
    case E::FileFailed: return QStringLiteral("file");
    case E::Malformed: return QStringLiteral("malformed");
    case E::NotAnObject: return QStringLiteral("not_an_object");
    case E::MissingKey: return QStringLiteral("missing_key");
    case E::UnknownKey: return QStringLiteral("unknown_key");
    case E::WrongType: return QStringLiteral("wrong_type");
    case E::OutOfRange: return QStringLiteral("out_of_range");
    case E::WrongFormat: return QStringLiteral("wrong_format");
    case E::WrongFormatVersion: return QStringLiteral("wrong_format_version");
    case E::BadAssignment: return QStringLiteral("bad_assignment");
    }
    return QString();
}

QJsonObject configErrorObject(const ConfigFile::Error &e)
{
    QJsonObject o{{QStringLiteral("kind"), errorKindName(e.kind)}};
    if (!e.key.isEmpty())
        o.insert(QStringLiteral("key"), e.key);
    if (e.expectedType == ConfigFile::Error::IntegerType) {
        o.insert(QStringLiteral("minimum"), e.minimum);
        o.insert(QStringLiteral("maximum"), e.maximum);
    }
    if (!e.detail.isEmpty())
        o.insert(QStringLiteral("value"), e.detail);
    if (e.offset >= 0)
        o.insert(QStringLiteral("offset"), e.offset);
    return o;
}

QJsonObject valuesObject(const ConfigFile::Values &values)
{
    QJsonObject o;
    for (const ConfigFile::Field &f : ConfigFile::fields()) {
        const int v = f.get(values);
        if (f.type == ConfigFile::Field::Boolean)
            o.insert(QLatin1String(f.key), v != 0);
        else
            o.insert(QLatin1String(f.key), v);
    }
    return o;
}

struct Difference
{
    QString key;
    QJsonValue written;
    QJsonValue read;
};

QString shown(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isString())
        return v.toString();
    return QString::number(v.toInt());
}

// What the module holds differently from what was written, by key where a
// key shows the byte, else by address.
QList<Difference> differences(const ConfigImage &written, const ConfigImage &read)
{
    QList<Difference> found;
    auto byteDifference = [&](int address) {
        found.append({QStringLiteral("adresa %1").arg(address),
                      QStringLiteral("0x%1").arg(written[address], 2, 16, QLatin1Char('0')),
                      QStringLiteral("0x%1").arg(read[address], 2, 16, QLatin1Char('0'))});
    };
    for (int address = ConfigImage::FirstExchanged; address <= ConfigImage::LastExchanged; ++address) {
        if (written[address] == read[address])
            continue;
        switch (address) {
        case ConfigImage::FlagsByte: {
            const std::uint8_t w = written[address];
            const std::uint8_t r = read[address];
            const std::uint8_t optionBits = ConfigImage::MechanikaBit | ConfigImage::PolovinaDirBit;
            if ((w ^ r) & ConfigImage::MechanikaBit)
                found.append({QStringLiteral("mechanicke_zavory"), (w & ConfigImage::MechanikaBit) == 0,
                              (r & ConfigImage::MechanikaBit) == 0});
            if ((w ^ r) & ConfigImage::PolovinaDirBit)
                found.append({QStringLiteral("poloautomaticke_rizeni"), (w & ConfigImage::PolovinaDirBit) == 0,
                              (r & ConfigImage::PolovinaDirBit) == 0});
            if ((w ^ r) & ~optionBits)
                byteDifference(address);
            break;
        }
        case ConfigImage::PredzvaneniByte:
            found.append({QStringLiteral("predzvaneni"), written[address], read[address]});
            break;
        case ConfigImage::PoklesCasByte:
            found.append({QStringLiteral("pokles_zavor"), written[address], read[address]});
            break;
        case ConfigImage::ResetByte:
            found.append({QStringLiteral("reset"), written[address], read[address]});
            break;
        default:
            byteDifference(address);
        }
    }
    return found;
}

class Commands
{
public:
    Commands(const Request &request, Output &out)
        : m_request(request), m_out(out), m_progress(stderrIsTerminal() && !request.quiet)
    {
        m_out.object().insert(QStringLiteral("command"), request.command);
        m_session.setProgressHandler([this](double done) { m_progress.update(done); });
        m_session.setFastMode(request.fast);
    }

    int run()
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
        return testSound();
    }

private:
    int openPort()
    {
        m_port = choosePort(m_request.port);
        m_out.object().insert(QStringLiteral("port"), m_port.name.isEmpty() ? m_port.device : m_port.name);
        m_out.object().insert(QStringLiteral("device"), m_port.device);
        if (m_session.open(m_port.device))
            return Done;
        const PortDiagnosis diagnosis = diagnosePortFailure(m_session.lastFailure());
        return m_out.fail(PortFailed, Texts::cliPortOpenFailed(m_port.caption(), diagnosis),
                          {{QStringLiteral("kind"), QStringLiteral("port")},
                           {QStringLiteral("cause"), causeName(diagnosis.cause)},
                           {QStringLiteral("reason"), Texts::cliPortReason(diagnosis)}});
    }

    int noAnswer(TransferOutcome outcome)
    {
        m_progress.end();
        if (m_session.portLost())
            return m_out.fail(PortFailed, Texts::cliPortLost(m_port.caption()),
                              {{QStringLiteral("kind"), QStringLiteral("port_lost")}});
        return m_out.fail(NoAnswer, Texts::cliNoAnswer(outcome), {{QStringLiteral("kind"), QStringLiteral("no_answer")}});
    }

    int readModule(const QString &label)
    {
        m_progress.begin(label);
        const TransferOutcome outcome = m_session.readConfiguration();
        m_progress.end();
        return outcome == TransferOutcome::ConfigRead ? int(Done) : noAnswer(outcome);
    }

    int ports()
    {
        const QList<PortEntry> entries = SystemPortProvider().ports();
        QJsonArray list;
        for (const PortEntry &e : entries) {
            m_out.result(Texts::cliPortLine(describePort(e), e.storedDevice()));
            QJsonObject o{{QStringLiteral("system_name"), e.systemName},
                          {QStringLiteral("path"), e.path},
                          {QStringLiteral("stable_path"), e.stablePath},
                          {QStringLiteral("description"), e.description},
                          {QStringLiteral("manufacturer"), e.manufacturer},
                          {QStringLiteral("serial_number"), e.serialNumber},
                          {QStringLiteral("shown"), describePort(e)}};
            if (e.vendorId)
                o.insert(QStringLiteral("vendor_id"), int(*e.vendorId));
            if (e.productId)
                o.insert(QStringLiteral("product_id"), int(*e.productId));
            list.append(o);
        }
        if (entries.isEmpty())
            m_out.note(Texts::cliNoPorts());
        m_out.object().insert(QStringLiteral("ports"), list);
        return m_out.finish(Done);
    }

    int version()
    {
        if (const int code = openPort())
            return code;
        const std::optional<std::uint8_t> version = m_session.queryVersion();
        if (!version)
            return noAnswer(TransferOutcome::VersionUnanswered);
        const QString caption = Texts::versionCaption(*version);
        m_out.result(Texts::cliVersionLine(caption));
        m_out.object().insert(QStringLiteral("version"), caption);
        m_out.object().insert(QStringLiteral("version_byte"), int(*version));
        return m_out.finish(Done);
    }

    int read()
    {
        if (const int code = openPort())
            return code;
        // The version goes into the file when the module tells it.
        const std::optional<std::uint8_t> version = m_session.queryVersion();
        const QString caption = version ? Texts::versionCaption(*version) : QString();
        if (const int code = readModule(Texts::cliProgressReading()))
            return code;
        const ConfigFile::Values values = ConfigFile::Values::fromImage(m_session.configuration());

        if (m_request.hasOutput) {
            const QString path = nativePath(m_request.output);
            const ConfigFile::Error e = ConfigFile::save(m_request.output, values, caption);
            if (!e.ok())
                return m_out.fail(BadInput, Texts::configFileError(path, e), configErrorObject(e));
            m_out.note(Texts::cliConfigurationSaved(path));
            m_out.object().insert(QStringLiteral("saved"), path);
            if (!caption.isEmpty())
                m_out.object().insert(QStringLiteral("version"), caption);
            m_out.object().insert(QStringLiteral("configuration"), valuesObject(values));
            return m_out.finish(Done);
        }
        if (!caption.isEmpty())
            m_out.result(Texts::cliVersionLine(caption));
        for (const QString &line : Texts::cliConfigurationLines(values))
            m_out.result(line);
        m_out.setDocument(ConfigFile::toText(values, caption));
        return m_out.finish(Done);
    }

    int write()
    {
        // Every check before the port is opened: bad input sends nothing.
        ConfigFile::Values values;
        const bool fromFile = m_request.sets.isEmpty();
        if (fromFile) {
            const QString path = m_request.arguments.first();
            const ConfigFile::Parsed parsed = ConfigFile::load(path);
            if (!parsed.error.ok())
                return m_out.fail(BadInput, Texts::configFileError(nativePath(path), parsed.error),
                                  configErrorObject(parsed.error));
            values = parsed.values;
        } else {
            for (const QString &assignment : m_request.sets) {
                const ConfigFile::Error e = ConfigFile::assign(values, assignment);
                if (!e.ok())
                    return m_out.fail(BadInput, Texts::configFileError(QStringLiteral("--set"), e),
                                      configErrorObject(e));
            }
        }

        if (const int code = openPort())
            return code;
        // The module's own bytes around the five values go back as they were.
        if (const int code = readModule(Texts::cliProgressReading()))
            return code;
        ConfigImage &image = m_session.configuration();
        if (!fromFile) {
            values = ConfigFile::Values::fromImage(image);
            for (const QString &assignment : m_request.sets)
                ConfigFile::assign(values, assignment);
        }
        controlsToConfig(values, image);
        const ConfigImage written = image;

        m_progress.begin(Texts::cliProgressWriting());
        const TransferOutcome outcome = m_session.writeConfiguration();
        m_progress.end();
        // The module answered, but its read-back found other values.
        if (outcome == TransferOutcome::ConfigWriteMismatch)
            return m_out.fail(VerifyFailed, Texts::cliVerifyFailed(), {{QStringLiteral("kind"), QStringLiteral("verify")}});
        if (outcome != TransferOutcome::ConfigWritten)
            return noAnswer(outcome);
        m_out.note(Texts::cliConfigurationWritten());
        m_out.object().insert(QStringLiteral("written"), true);
        m_out.object().insert(QStringLiteral("configuration"), valuesObject(values));
        if (!m_request.verify)
            return m_out.finish(Done);

        if (const int code = readModule(Texts::cliProgressVerifying()))
            return code;
        const QList<Difference> found = differences(written, m_session.configuration());
        m_out.object().insert(QStringLiteral("verified"), found.isEmpty());
        if (found.isEmpty()) {
            m_out.note(Texts::cliVerified());
            return m_out.finish(Done);
        }
        QJsonArray list;
        QString message = Texts::cliVerifyFailed();
        for (const Difference &d : found) {
            list.append(QJsonObject{{QStringLiteral("key"), d.key},
                                    {QStringLiteral("written"), d.written},
                                    {QStringLiteral("read"), d.read}});
            message += QLatin1Char('\n') + Texts::cliVerifyDifference(d.key, shown(d.written), shown(d.read));
        }
        m_out.object().insert(QStringLiteral("differences"), list);
        return m_out.fail(VerifyFailed, message, {{QStringLiteral("kind"), QStringLiteral("verify")}});
    }

    int upload()
    {
        const QString path = m_request.arguments.first();
        const QString shownPath = nativePath(QFileInfo(path).absoluteFilePath());
        auto soundFailed = [&](const QString &reason, const QString &kind) {
            return m_out.fail(SoundFileFailed, Texts::cliSoundFileFailed(shownPath, reason),
                              {{QStringLiteral("kind"), kind}});
        };
        QFile file(path);
        // Qt refuses to open a folder as a file, with its own reason.
        if (!file.open(QIODevice::ReadOnly))
            return soundFailed(file.errorString(), QStringLiteral("file"));
        const WavImportResult imported = importWav(file, m_session.sound());
        file.close();
        switch (imported.status) {
        case WavImportResult::Loaded:
            break;
        case WavImportResult::UnknownFormat:
            return soundFailed(Texts::cliUnknownSoundFormat(), QStringLiteral("unknown_format"));
        case WavImportResult::ReadFailed:
            return soundFailed(imported.errorMessage, QStringLiteral("file"));
        }

        if (const int code = openPort())
            return code;
        m_progress.begin(Texts::cliProgressUploading());
        const TransferOutcome outcome = m_session.uploadSound();
        m_progress.end();
        if (outcome != TransferOutcome::SoundUploaded)
            return noAnswer(outcome);
        m_out.note(Texts::cliSoundUploaded(shownPath, Texts::lengthCaption(imported.finalIndex, QLocale())));
        m_out.object().insert(QStringLiteral("file"), shownPath);
        // One past the last image index written, as the window's length caption counts it.
        m_out.object().insert(QStringLiteral("final_index"), imported.finalIndex);
        return m_out.finish(Done);
    }

    int testSound()
    {
        if (const int code = openPort())
            return code;
        // The module gives no answer to this frame.
        m_session.testSound();
        m_out.note(Texts::cliSoundTestSent());
        m_out.object().insert(QStringLiteral("sent"), true);
        return m_out.finish(Done);
    }

    const Request &m_request;
    Output &m_out;
    ProgressLine m_progress;
    ModuleSession m_session;
    PortChoice m_port;
};

int usageError(const QString &message, bool json)
{
    printLine(stderr, message);
    print(stderr, Texts::cliUsage());
    if (json) {
        const QJsonObject o{{QStringLiteral("exit_code"), int(BadInput)},
                            {QStringLiteral("error"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("usage")},
                                                                  {QStringLiteral("message"), message}}}};
        print(stdout, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
    }
    return BadInput;
}

} // namespace

int run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("port"));
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"));
    const QCommandLineOption verifyOption(QStringLiteral("verify"));
    const QCommandLineOption fastOption(QStringLiteral("fast"));
    const QCommandLineOption setOption(QStringLiteral("set"), QString(), QStringLiteral("key=value"));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                          QStringLiteral("file"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({portOption, jsonOption, quietOption, verifyOption, fastOption, setOption, outputOption,
                       helpOption, versionOption});

    const bool json = arguments.contains(QStringLiteral("--json"));
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString name = unknown.isEmpty() ? QString()
                             : unknown.first().size() == 1 ? QStringLiteral("-") + unknown.first()
                                                           : QStringLiteral("--") + unknown.first();
        return usageError(unknown.isEmpty() ? Texts::cliBadCommandLine(parser.errorText())
                                            : Texts::cliUnknownOption(name),
                          json);
    }
    if (parser.isSet(helpOption)) {
        print(stdout, Texts::cliHelp(QCoreApplication::applicationVersion()));
        return Done;
    }
    if (parser.isSet(versionOption)) {
        printLine(stdout, QStringLiteral("navelo-cli ") + QCoreApplication::applicationVersion());
        return Done;
    }

    Request request;
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(Texts::cliBadCommandLine(Texts::cliMissingArgument(QStringLiteral("navelo-cli"),
                                                                             QStringLiteral("PŘÍKAZ"))),
                          json);
    request.command = positional.takeFirst();
    request.arguments = positional;
    request.port = parser.value(portOption);
    request.json = parser.isSet(jsonOption);
    request.quiet = parser.isSet(quietOption);
    request.verify = parser.isSet(verifyOption);
    request.fast = parser.isSet(fastOption);
    request.sets = parser.values(setOption);
    request.hasOutput = parser.isSet(outputOption);
    request.output = parser.value(outputOption);

    static const QStringList commands = {QStringLiteral("ports"), QStringLiteral("version"), QStringLiteral("read"), QStringLiteral("write"),
                                         QStringLiteral("upload"), QStringLiteral("test-sound")};
    const QString &c = request.command;
    if (!commands.contains(c))
        return usageError(Texts::cliUnknownCommand(c), json);
    const bool isWrite = c == QLatin1String("write");
    if (request.verify && !isWrite)
        return usageError(Texts::cliOptionNeedsCommand(QStringLiteral("--verify"), QStringLiteral("write")), json);
    if (!request.sets.isEmpty() && !isWrite)
        return usageError(Texts::cliOptionNeedsCommand(QStringLiteral("--set"), QStringLiteral("write")), json);
    if (request.hasOutput && c != QLatin1String("read"))
        return usageError(Texts::cliOptionNeedsCommand(QStringLiteral("-o"), QStringLiteral("read")), json);

    int wanted = 0;
    if (isWrite) {
        if (request.sets.isEmpty() == request.arguments.isEmpty())
            return usageError(Texts::cliWriteNeedsOneSource(), json);
        wanted = request.sets.isEmpty() ? 1 : 0;
    } else if (c == QLatin1String("upload")) {
        if (request.arguments.isEmpty())
            return usageError(Texts::cliMissingArgument(c, QStringLiteral("ZVUK")), json);
        wanted = 1;
    }
    if (request.arguments.size() > wanted)
        return usageError(Texts::cliExtraArgument(request.arguments.at(wanted)), json);

    Output out(request.json, request.quiet);
    Commands commandsRun(request, out);
    return commandsRun.run();
}

} // namespace Cli
