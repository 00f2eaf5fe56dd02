#pragma once

#include "TraceFormat.h"

#include <QList>
#include <QString>

// What a line trace shows about the line, in figures a technician can send
// back: how soon the module answers each kind of command, what went wrong,
// and how the bytes arrived.
struct TraceSummary
{
    // Reply delays of one kind of command: from the frame's handing to the
    // driver to the first byte after it, for the replies the engine took.
    struct Delays
    {
        QString kind;       // version, read, write, erase, block
        int count = 0;
        double minMs = 0;
        double medianMs = 0;
        double p95Ms = 0;   // nearest rank
        double maxMs = 0;
    };

    // Bytes that reached the program together, faster than the wire carries
    // them, after a gap.
    struct Bursts
    {
        int count = 0;
        int largestBytes = 0;
        double medianGapMs = 0;  // quiet before each
    };

    int frames = 0;
    double durationMs = 0;
    QList<Delays> delays;   // kinds in the order above, those seen
    int late = 0;           // taken, though later than this line answers
    int repeated = 0;       // replies that no try of the item being exchanged still owed
    int spoiled = 0;        // early, spoiling or refused bytes
    int retries = 0;        // frames sent again
    Bursts bursts;

    static TraceSummary of(const TraceFormat::Trace &trace);
    // The kind of command a frame carries: "version", "read", ... ; "" for
    // a frame the module does not answer (finish, sound test) or no frame.
    static QString commandKind(const QByteArray &frame);
};
