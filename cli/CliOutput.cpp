/*
 * Writes UTF-8 text to stdout and stderr and, in JSON mode, holds the facts back until finish().
 * Callers must fill object() or setDocument() before that, since result() and note() then print
 * nothing.
 */
#include "CliOutput.h"

#include "ExitCode.h"

#include <QJsonDocument>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

void CliOutput::print(std::FILE *stream, const QString &text)
{
    // Flushed after every write, so lines on stdout and stderr keep their order on a shared
    // terminal.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void CliOutput::printLine(std::FILE *stream, const QString &line)
{
    print(stream, line + QLatin1Char('\n'));
}

bool CliOutput::stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(::fileno(stderr)) != 0;
#endif
}

bool CliOutput::stdoutIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout)) != 0;
#else
    return ::isatty(::fileno(stdout)) != 0;
#endif
}

void CliOutput::result(const QString &line)
{
    if (!m_json)
        printLine(stdout, line);
}

void CliOutput::note(const QString &line)
{
    if (!m_json && !m_quiet)
        printLine(stdout, line);
}

void CliOutput::error(const QString &message, QJsonObject details)
{
    printLine(stderr, message);
    // Goes into this function's own copy of the details. A second error() replaces the first in
    // the JSON.
    details.insert(QStringLiteral("message"), message);
    m_object.insert(QStringLiteral("error"), details);
}

int CliOutput::finish(int code)
{
    if (!m_json)
        return code;
    // A failed command skips the document, so the reader gets the object with the exit code
    // instead.
    if (!m_document.isEmpty() && code == Cli::Done) {
        print(stdout, QString::fromUtf8(m_document));
        return code;
    }
    m_object.insert(QStringLiteral("exit_code"), code);
    print(stdout, QString::fromUtf8(QJsonDocument(m_object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
    return code;
}
