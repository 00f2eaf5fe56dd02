#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdio>

// What a bench shows as it goes. On a terminal (stderr, without --quiet) a
// panel of one line per port, and a tally line below with --watch, redrawn in
// place; lines said meanwhile go out above it. Without a terminal each event
// is a line of its own on stdout; with --events a JSON line instead.
class BenchScreen
{
public:
    enum class Form {
        Panel,      // stderr is a terminal
        Lines,      // one line per event on stdout
        Events,     // --events: one JSON line per event on stdout
        Silent,     // --json: one object at the end, nothing meanwhile
    };

    BenchScreen(Form form, int panelLines);
    ~BenchScreen();
    BenchScreen(const BenchScreen &) = delete;
    BenchScreen &operator=(const BenchScreen &) = delete;

    Form form() const { return m_form; }

    // A panel line; drawn at the next redraw.
    void setPanelLine(int index, const QString &text);
    // A line about progress, only in the Lines form.
    void progress(const QString &line);
    // A line that stays: on stdout (stderr for an error); with the panel
    // above it on stderr, and on stdout too when that is no terminal.
    void say(const QString &line, std::FILE *stream = stdout);
    // An event of --events.
    void event(const QJsonObject &object);
    // The panel as it is now, once more, and left on the screen.
    void finish();

private:
    void redraw();
    void clearPanel();

    Form m_form;
    bool m_stdoutIsTerminal;
    QStringList m_lines;
    bool m_drawn = false;
    bool m_dirty = false;
    QTimer m_redraw;
};
