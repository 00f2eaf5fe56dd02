#pragma once

#include <QString>
#include <QStringList>

// A navelo-cli command line, parsed and checked as far as it can be without
// files or the port.
struct CliRequest
{
    enum class Action { Run, Help, Version, Usage };
    enum class Command { Ports, Version, Read, Write, Upload, Program, TestSound, TraceInfo };

    Action action = Action::Run;
    QString usageError;   // Usage: what is wrong, printed before the usage text
    bool json = false;    // --json, known even when the rest cannot be parsed

    Command command = Command::Ports;
    QStringList arguments;
    QStringList ports;    // --port, each time given, then --ports A,B,C; "" when none
    bool quiet = false;
    bool verify = false;
    bool fast = false;
    bool allowSilent = false;  // --allow-silent: a (nearly) silent sound goes too
    QStringList sets;     // KEY=VALUE, in order
    bool hasOutput = false;
    QString output;
    QString config;       // program --config
    QString sound;        // program --sound
    QString log;
    QString trace;        // --trace: the line trace's file
    bool hasLabel = false;
    QString label;
    bool watch = false;   // program --watch: the ports stay armed for module after module
    int count = 0;        // --count: with --watch, the modules after which it ends; 0 for no end
    bool events = false;  // program --events: JSON lines as it goes

    static CliRequest parse(const QStringList &arguments);
    // As typed: "ports", "version", ..., "test-sound", "trace-info".
    static QString commandName(Command command);

    bool isModuleCommand() const { return command != Command::Ports && command != Command::TraceInfo; }
    // The port of a command on one port: the last given, as ever; "" for the default.
    QString port() const { return ports.isEmpty() ? QString() : ports.last(); }
    // program on several ports at once, or module after module, or with events.
    bool isBench() const { return command == Command::Program && (ports.size() > 1 || watch || events); }

private:
    void refuse(const QString &message);
};
