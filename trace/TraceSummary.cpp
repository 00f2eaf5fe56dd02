/*
 * Boils a parsed trace down to counts, reply delays and burst figures. TraceSummary::of() gathers
 * the counts and delays itself, then hands the same events to repeatedReplies() and burstsOf(),
 * which each make a pass of their own and share no state. The results rely on the events standing
 * in time order. commandKind() tells from a sent frame's bytes what was asked, and its words must
 * match KindOrder for their delays to be reported.
 */
#include "TraceSummary.h"

#include "Frames.h"
#include "Replies.h"

#include <QtMath>

#include <algorithm>

namespace {

using Event = TraceFormat::Event;

// Bytes closer than this belong to one arrival.
constexpr qint64 TogetherUs = 1000;
// 8N1 at 9600 Bd.
constexpr double ByteUs = 10.0 * 1e6 / 9600.0;

// Delays filed under a kind not listed here, the empty one included, are left out of the summary.
const QStringList KindOrder = {QStringLiteral("version"), QStringLiteral("read"), QStringLiteral("write"),
                               QStringLiteral("erase"), QStringLiteral("block")};

// Expects a non-empty list in ascending order. For 10 values, 50 percent gives rank 5, index 4; 95
// percent gives ceil(9.5) = 10, index 9, the largest.
double nearestRank(const QList<double> &sorted, double percent)
{
    const auto rank = static_cast<qsizetype>(std::ceil(percent / 100.0 * double(sorted.size())));
    return sorted.at(qBound<qsizetype>(0, rank - 1, sorted.size() - 1));
}

bool isTaken(const Event &e)
{
    return e.kind == Event::Kind::Engine
           && (e.name == QLatin1String("taken") || e.name == QLatin1String("late") || e.name == QLatin1String("doubtful"));
}

// Replies counted by their shape: the reply's size for the frame last sent,
// ending in '*'. Each pays the oldest try of the item still owed an answer
// (a late reply to an earlier try is no repeat); one that finds none is a
// repeat. A new item's first try forgets what the item before still owed:
// the engine waited for a quiet line before it.
int repeatedReplies(const QList<Event> &events)
{
    int owed = 0;
    QByteArray pending;
    int size = 2;
    int repeated = 0;
    for (const Event &e : events) {
        if (e.kind == Event::Kind::Sent) {
            pending.clear();
            const QString kind = TraceSummary::commandKind(e.bytes);
            // A frame without a "try" field reads as 0 and so counts as a first try.
            if (e.fields.value(QStringLiteral("try")).toInt() <= 1)
                owed = 0;
            if (!kind.isEmpty()) {
                // Two tries of one item make this 2: the first two replies bring it back to 0, and
                // a third is a repeat.
                ++owed;
                size = Replies::size(kind == QLatin1String("version") ? Replies::Kind::Version : Replies::Kind::Value);
            }
            continue;
        }
        if (e.kind != Event::Kind::Received)
            continue;
        for (const char byte : e.bytes) {
            pending += byte;
            // A sliding window of the last size bytes, so noise ahead of a reply drops out: with
            // size 2, the bytes 'x', '5', '*' end as "5*" and count as one reply.
            if (pending.size() > size)
                pending.remove(0, 1);
            if (pending.size() < size || byte != '*')
                continue;
            pending.clear();
            if (owed == 0)
                ++repeated;
            else
                --owed;
        }
    }
    return repeated;
}

TraceSummary::Bursts burstsOf(const QList<Event> &events)
{
    TraceSummary::Bursts bursts;
    QList<double> gaps;
    qint64 lastByteUs = -1;
    qint64 clumpStart = -1;
    qint64 clumpEnd = -1;
    qint64 gapBefore = 0;
    int clumpBytes = 0;
    auto close = [&] {
        // In the time between the first and last stamp the wire could deliver about 1 + elapsed /
        // 1041.7 bytes. Five bytes within 900 us exceed 1 + 0.86 and count as a burst; a lone byte
        // does not.
        if (clumpBytes > 1 && clumpBytes > 1 + double(clumpEnd - clumpStart) / ByteUs) {
            ++bursts.count;
            bursts.largestBytes = qMax(bursts.largestBytes, clumpBytes);
            gaps.append(double(gapBefore) / 1000.0);
        }
        clumpBytes = 0;
    };
    for (const Event &e : events) {
        if (e.kind != Event::Kind::Received)
            continue;
        // The distance is taken from the latest arrival, not the clump's start, so a clump may
        // last longer than TogetherUs. close() has to run before clumpStart and gapBefore are
        // overwritten, as it still needs the old clump's values.
        if (clumpBytes == 0 || e.us - clumpEnd >= TogetherUs) {
            close();
            clumpStart = e.us;
            gapBefore = lastByteUs < 0 ? e.us : e.us - lastByteUs;
        }
        clumpEnd = e.us;
        clumpBytes += int(e.bytes.size());
        lastByteUs = e.us;
    }
    // The last clump has no later bytes to close it.
    close();
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.isEmpty())
        bursts.medianGapMs = nearestRank(gaps, 50);
    return bursts;
}

} // namespace

QString TraceSummary::commandKind(const QByteArray &frame)
{
    // A block is known by its size alone; the '@' test applies to command frames.
    if (frame.size() == Frames::SoundBlockFrameSize)
        return QStringLiteral("block");
    if (frame.size() != Frames::CommandFrameSize || frame.at(0) != '@')
        return QString();
    switch (frame.at(1)) {
    case 'G':
        return QStringLiteral("version");
    case 'R':
        return QStringLiteral("read");
    case 'W':
        return QStringLiteral("write");
    case 'E':
        return QStringLiteral("erase");
    default:
        return QString();
    }
}

TraceSummary TraceSummary::of(const TraceFormat::Trace &trace)
{
    TraceSummary s;
    const QList<Event> &events = trace.events;
    QHash<QString, QList<double>> delays;
    qsizetype lastSent = -1;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const Event &e = events.at(i);
        if (e.kind == Event::Kind::Sent) {
            ++s.frames;
            lastSent = i;
            if (e.fields.value(QStringLiteral("try")).toInt() > 1)
                ++s.retries;
        } else if (e.kind == Event::Kind::Engine) {
            if (e.name == QLatin1String("late"))
                ++s.late;
            if (e.name == QLatin1String("early") || e.name == QLatin1String("spoiled")
                || e.name == QLatin1String("refused"))
                ++s.spoiled;
        }
        // A late reply, already counted above, is also a taken one and goes on to the delays.
        // After a retry the delay runs from the latest frame, not from the first try.
        if (!isTaken(e) || lastSent < 0)
            continue;
        const Event &sent = events.at(lastSent);
        // A frame sent at 1000 us whose first byte comes at 16000 us gives 15 ms, however much
        // later the engine's note follows. If nothing was received between the two, no delay is
        // added.
        for (qsizetype j = lastSent + 1; j < i; ++j) {
            if (events.at(j).kind == Event::Kind::Received) {
                delays[commandKind(sent.bytes)].append(double(events.at(j).us - sent.us) / 1000.0);
                break;
            }
        }
    }
    for (const QString &kind : KindOrder) {
        QList<double> v = delays.value(kind);
        if (v.isEmpty())
            continue;
        std::sort(v.begin(), v.end());
        s.delays.append(Delays{kind, int(v.size()), v.first(), nearestRank(v, 50), nearestRank(v, 95), v.last()});
    }
    s.repeated = repeatedReplies(events);
    s.bursts = burstsOf(events);
    if (!events.isEmpty())
        s.durationMs = double(events.last().us - events.first().us) / 1000.0;
    return s;
}
