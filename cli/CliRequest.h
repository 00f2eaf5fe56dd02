#pragma once

#include <QString>
#include <QStringList>

// A navelo-cli command line, parsed and checked as far as it can be without
// files or the port.
struct CliRequest
{
    enum class Action { Run, Help, Version, Usage };

    Action action = Action::Run;
    QString usageError;   // Usage: what is wrong, printed before the usage text
    bool json = false;    // --json, known even when the rest cannot be parsed

    QString command;
    QStringList arguments;
    QString port;
    bool quiet = false;
    bool verify = false;
    bool fast = false;
    QStringList sets;     // KEY=VALUE, in order
    bool hasOutput = false;
    QString output;
    QString config;       // program --config
    QString sound;        // program --sound
    QString log;
    QString trace;        // --trace: the line trace's file
    bool hasLabel = false;
    QString label;

    static CliRequest parse(const QStringList &arguments);

    bool isModuleCommand() const
    {
        return command != QLatin1String("ports") && command != QLatin1String("trace-info");
    }

private:
    void refuse(const QString &message);
};
