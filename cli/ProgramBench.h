#pragma once

#include "BenchPort.h"
#include "BenchScreen.h"
#include "CliOutput.h"
#include "CliRequest.h"
#include "JobPlan.h"
#include "OperationLog.h"
#include "OperationRecord.h"
#include "TimeLeft.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QMap>
#include <QList>
#include <QTimer>

#include <memory>
#include <optional>

// program on several ports at once (--port more than once, --ports), or
// module after module on armed ports (--watch), or with --events: every port
// has its own line, engine, pacing, trace and job, all in one event loop, so
// that a failed, slow or silent line never stops or slows another. The input
// was checked once before; each job gets its own record line.
class ProgramBench
{
public:
    // What every module's job needs, checked before any port is opened.
    struct Input
    {
        JobPlan plan;
        // The record's common part: program, operation, label (with {n}
        // and {port}), the sound's fields.
        OperationRecord record;
        QString soundNote;      // what a sound step done says
    };

    ProgramBench(const CliRequest &request, Input input, OperationLog *log, CliOutput &out);
    ~ProgramBench();

    // The exit code: 0 when every module passed, else the highest of theirs.
    int run();

private:
    // Per port: what its panel line and events show.
    struct Shown
    {
        QString firmware;
        QString step;
        double share = 0;
        int percent = -1;
        QElapsedTimer clock;
        TimeLeft timeLeft;
        std::optional<double> secondsLeft;
        QString result;
    };

    bool choosePorts();
    void startPort(int index);
    void moduleFound(int index);
    void programmed(int index);
    void portNotOpened(int index, bool once);
    void moduleEnded(int index, int code, const QString &kind, const QJsonObject &error);
    int writeRecord(int index, int code, const QString &kind);
    void stopWatch();
    void endIfDone();
    void showPort(int index);
    void showTally();
    QString caption(int index) const;
    QJsonObject portJson(int index) const;

    const CliRequest &m_request;
    Input m_input;
    OperationLog *m_log;
    CliOutput &m_out;
    QList<PortChoice> m_choices;
    std::vector<std::unique_ptr<BenchPort>> m_ports;
    QList<Shown> m_shown;
    std::optional<BenchScreen> m_screen;
    QEventLoop m_loop;
    QTimer m_stopWatch;
    bool m_ending = false;
    int m_started = 0;
    int m_done = 0;
    int m_passed = 0;
    int m_highestCode = 0;
    int m_tallySaidFor = -1;       // the modules done when the tally was said last
    // Each module's JSON: by port without --watch, else in the order they ended.
    QMap<qsizetype, QJsonObject> m_modules;
};
