#pragma once

#include "JobResult.h"
#include "PortChoice.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// What a job that did not end well means on the command line: the exit code,
// the message naming the port, and the JSON error's kind and details. The
// one place for it, whether one port ran the job or a bench of them.
struct JobVerdict
{
    int code = 0;
    QString kind;           // the JSON error's kind, the record's outcome
    QString message;
    QJsonObject details;    // beside "kind" and "message"

    // `signal`: the stop signal caught, for a job that was stopped.
    static JobVerdict of(const JobResult &result, const PortChoice &port, int signal);
    // "Přerušeno (SIGINT): ..." with what the module on `port` holds after
    // the job got as far as `result` says.
    static QString interrupted(const JobResult &result, const PortChoice &port, int signal);
    // The steps as the command line names them, one port or a bench.
    static QStringList stepCaptions(const QList<JobStep> &steps);
};
