#pragma once

// Runs the real navelo-cli binary, as a user in a Czech session would.

#include "LanguageEnvironment.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The rows hold the Czech texts.
inline void StartCli(QProcess &process, const QStringList &arguments)
{
    process.setProcessEnvironment(languageEnvironment(QStringLiteral("cs_CZ.UTF-8")));
    process.start(QStringLiteral(NAVELO_CLI_PATH), arguments);
}

// exitCode stays -1 when the program did not end by itself within the time.
inline CliRun RunCli(const QStringList &arguments, const QString &stderrFile = QString(), int timeoutMs = 60000)
{
    QProcess process;
    if (!stderrFile.isEmpty())
        process.setStandardErrorFile(stderrFile, QIODevice::Append);
    StartCli(process, arguments);
    CliRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
