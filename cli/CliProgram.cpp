/*
 * Takes the command line from parsing to an exit code. Usage errors, help and version are answered
 * at once; otherwise run() settles the record's path and hands the request to CliCommands, whose
 * result it returns.
 */
#include "CliProgram.h"

#include "CliCommands.h"
#include "CliOutput.h"
#include "CliRequest.h"
#include "CliTexts.h"
#include "SettingsFile.h"
#include "StopSignals.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace Cli {

namespace {

int usageError(const QString &message, bool json)
{
    CliOutput::printLine(stderr, message);
    CliOutput::print(stderr, CliTexts::usage());
    // Built by hand because no CliOutput object exists yet at this stage; only its static printing
    // functions are used.
    if (json) {
        const QJsonObject o{{QStringLiteral("exit_code"), int(BadInput)},
                            {QStringLiteral("error"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("usage")},
                                                                  {QStringLiteral("message"), message}}}};
        CliOutput::print(stdout, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
    }
    return BadInput;
}

} // namespace

int run(const QStringList &arguments)
{
    // From now on a signal stops a transfer at a frame boundary.
    StopSignals::install();
    const CliRequest request = CliRequest::parse(arguments);
    switch (request.action) {
    case CliRequest::Action::Usage:
        return usageError(request.usageError, request.json);
    case CliRequest::Action::Help:
        CliOutput::print(stdout, CliTexts::help(QCoreApplication::applicationVersion()));
        return Done;
    case CliRequest::Action::Version:
        CliOutput::printLine(stdout, QStringLiteral("navelo-cli ") + QCoreApplication::applicationVersion());
        return Done;
    case CliRequest::Action::Run:
        break;
    }

    QString logPath;
    // A --log path wins over the one in the settings. Other commands keep an empty path, so a
    // label given with them is refused below.
    if (request.isModuleCommand())
        logPath = request.log.isEmpty() ? SettingsFile().logFilePath() : request.log;
    if (request.hasLabel && logPath.isEmpty())
        return usageError(CliTexts::labelNeedsLog(), request.json);

    // CliCommands keeps references to the request and the output, so both must be declared before
    // it and outlive it.
    CliOutput out(request.json, request.quiet);
    CliCommands commands(request, logPath, out);
    return commands.run();
}

} // namespace Cli
