#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdio>

// What navelo-cli prints: on stdout the results line by line, or with
// --json one object at the end and nothing else; errors on stderr in every
// mode.
class CliOutput
{
public:
    CliOutput(bool json, bool quiet) : m_json(json), m_quiet(quiet) {}

    static void print(std::FILE *stream, const QString &text);
    static void printLine(std::FILE *stream, const QString &line);
    static bool stderrIsTerminal();
    static bool stdoutIsTerminal();

    bool isJson() const { return m_json; }
    bool isQuiet() const { return m_quiet; }

    // A fact the command was asked for: always shown.
    void result(const QString &line);
    // A confirmation: left out with --quiet.
    void note(const QString &line);
    // The message on stderr and, with --json, the object's "error" (the
    // message added to `details`).
    void error(const QString &message, QJsonObject details);

    QJsonObject &object() { return m_object; }
    // Printed with --json instead of the object when the command succeeds:
    // the configuration file's own text.
    void setDocument(const QByteArray &text) { m_document = text; }

    // Prints the JSON (with its "exit_code") and gives the code back.
    int finish(int code);

private:
    bool m_json;
    bool m_quiet;
    QJsonObject m_object;
    QByteArray m_document;
};
