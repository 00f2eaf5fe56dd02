#pragma once

#include "JobPlan.h"
#include "ModuleLine.h"
#include "PortCatalog.h"
#include "PortChoice.h"
#include "TraceRecorder.h"

#include <QObject>
#include <QTimer>

#include <optional>

// One port of a bench (program on several ports, or --watch): its own line,
// trace and job. With --watch it keeps the port armed: it opens the port once
// it is there and asks for the version about once a second; a module that
// answers is told with moduleFound(), and once programmed the port waits
// until that module stops answering (taken away) before it arms again, so
// that no module is programmed twice.
class BenchPort : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,           // not opened yet, or not armed
        Armed,          // waiting for a module
        Programming,
        Programmed,     // the result is in; with --watch, waiting for the module to go
    };

    // tracePath: this port's trace file, "" for none.
    BenchPort(const PortChoice &port, const QString &tracePath, bool fast, QObject *parent = nullptr);

    const PortChoice &port() const { return m_port; }
    const PortIdentity &identity() const { return m_identity; }
    State state() const { return m_state; }
    ModuleJob &job() { return m_line.job(); }
    const PortFailure &lastFailure() const { return m_line.channel().lastFailure(); }
    // The module's number in the series, from program().
    int number() const { return m_number; }

    // Opens the port, and learns where it sits.
    bool open();
    // Programs the module now.
    void program(const JobPlan &plan, int number);
    // --watch: from now on waits for a module, then for it to go, and so on.
    void arm();
    // No more looks for a module; a program that runs goes on.
    void disarm();

signals:
    void moduleFound();
    // A port that would not open while armed, the first time for its cause.
    void openFailed();
    void progressed(JobStep step, double jobShare);
    void stepDone(JobStep step);
    void programmed();

private:
    void look();
    void lookLater();
    void probed();
    void jobFinished();

    PortChoice m_port;
    PortIdentity m_identity;
    // Before the line: the port's closing still goes into the trace.
    std::optional<TraceRecorder> m_trace;
    ModuleLine m_line;
    QTimer m_looks;
    State m_state = State::Idle;
    bool m_armed = false;
    bool m_probing = false;
    int m_number = 0;
    int m_unanswered = 0;          // looks in a row without an answer, while the module should go
    int m_lastOpenError = -1;      // the open's error last told
};
