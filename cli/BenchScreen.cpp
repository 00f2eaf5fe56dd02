#include "BenchScreen.h"

#include "CliOutput.h"

#include <QJsonDocument>

#ifdef Q_OS_WIN
#include <windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

// Often enough for a bar to move, seldom enough for a slow terminal.
constexpr int RedrawIntervalMs = 100;

// Columns of the terminal on stderr, 0 when unknown. A longer line would
// wrap and the panel would no longer be redrawn in place.
int terminalColumns()
{
#ifdef Q_OS_WIN
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
#endif
}

// The panel moves the cursor with VT escapes, which a Windows console takes
// only when asked to.
bool escapesWork()
{
#ifdef Q_OS_WIN
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(console, &mode) && SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#else
    return true;
#endif
}

} // namespace

BenchScreen::BenchScreen(Form form, int panelLines)
    : m_form(form), m_stdoutIsTerminal(CliOutput::stdoutIsTerminal())
{
    if (m_form == Form::Panel && !escapesWork())
        m_form = Form::Lines;
    if (m_form != Form::Panel)
        return;
    m_lines = QStringList(panelLines, QString());
    m_redraw.setInterval(RedrawIntervalMs);
    QObject::connect(&m_redraw, &QTimer::timeout, [this] {
        if (m_dirty)
            redraw();
    });
    m_redraw.start();
}

BenchScreen::~BenchScreen()
{
    finish();
}

void BenchScreen::setPanelLine(int index, const QString &text)
{
    if (m_form != Form::Panel || index < 0 || index >= m_lines.size() || m_lines.at(index) == text)
        return;
    m_lines[index] = text;
    m_dirty = true;
}

void BenchScreen::progress(const QString &line)
{
    if (m_form == Form::Lines)
        CliOutput::printLine(stdout, line);
}

void BenchScreen::say(const QString &line, std::FILE *stream)
{
    if (m_form == Form::Panel) {
        clearPanel();
        CliOutput::printLine(stderr, line);
        // Results also reach a file or pipe that stdout goes to.
        if (stream == stdout && !m_stdoutIsTerminal)
            CliOutput::printLine(stdout, line);
        redraw();
        return;
    }
    if (stream == stderr || m_form == Form::Lines)
        CliOutput::printLine(stream, line);
}

void BenchScreen::event(const QJsonObject &object)
{
    if (m_form == Form::Events)
        CliOutput::print(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
}

void BenchScreen::finish()
{
    if (m_form != Form::Panel)
        return;
    m_redraw.stop();
    if (m_dirty || !m_drawn)
        redraw();
    m_lines.clear();
    m_drawn = false;
}

// Up over the panel drawn last, and everything below the cursor cleared.
void BenchScreen::clearPanel()
{
    if (!m_drawn || m_lines.isEmpty())
        return;
    CliOutput::print(stderr, QStringLiteral("\x1b[%1A\r\x1b[J").arg(m_lines.size()));
    m_drawn = false;
}

void BenchScreen::redraw()
{
    if (m_lines.isEmpty())
        return;
    const int columns = terminalColumns();
    QString text = m_drawn ? QStringLiteral("\x1b[%1A").arg(m_lines.size()) : QString();
    for (const QString &line : std::as_const(m_lines))
        text += QStringLiteral("\r\x1b[2K") + (columns > 1 ? line.left(columns - 1) : line) + QLatin1Char('\n');
    CliOutput::print(stderr, text);
    m_drawn = true;
    m_dirty = false;
}
