#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// upload-bench --lines N: the same jobs on one line alone, then on N lines at
// once, each line a kv8-sim of its own and a ModuleLine (channel, engine,
// driver and job, as navelo-cli's bench runs them) in one event loop. Each
// line of the N must keep the pace of the line alone: a fast upload within
// the factor given of the one-line time, a tick-pace configuration write in
// the same number of ticks. The event loop's longest stall is measured
// meanwhile: a send that held the loop for a frame's wire time would show.
class ParallelLines
{
public:
    struct Options
    {
        QString simPath;
        int lines = 4;
        QStringList lineOptions;    // kv8-sim's reply delay or jitter, the same on every line
        double uploadTarget = 1.03;
        std::function<void(const QString &)> say;
    };

    explicit ParallelLines(Options options) : m_options(std::move(options)) {}

    // 0 within the targets, 2 outside them, 1 when a job failed.
    int run();

private:
    Options m_options;
};
