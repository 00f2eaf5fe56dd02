#pragma once

#include "ReplyTiming.h"

#include <optional>

// How a whole reply found after a frame is judged, by this line's own timing
// (ReplyTiming) and by what its try has seen. The module's replies carry no
// address, so timing is all that tells a frame's own reply from another's.
//
// The program sees bytes when its event loop runs. A busy computer runs it
// late: bytes are then seen later than they came, never sooner. The loop's
// lateness since the send (lagMs) is not counted against the line: a reply
// is not late or in pieces for it, and is not learned from. It never excuses
// an early reply.
class ReplyJudge
{
public:
    enum class Verdict {
        Early,      // sooner than this line answers, or waiting before the send: dropped
        Refused,    // a careful read does not take it: the byte is read again
        Late,       // taken, though later than this line answers: bytes no frame asked for
        Broken,     // taken, though its bytes came far apart: perhaps stray bytes
        Repeated,   // taken after an earlier try or stray bytes: the next frame waits
        Clean,      // this frame's own reply
    };

    // When the reply's first and last bytes came after the send, as the
    // channel timed them; nothing where the line keeps no clock.
    struct Times
    {
        std::optional<int> firstMs;
        std::optional<int> lastMs;
    };

    // What the try has seen so far.
    struct Try
    {
        int tries = 1;          // sends of the item, this one included
        bool spoiled = false;   // bytes before the reply that are not it
        bool careful = false;   // a careful read: only a clean reply counts
        int lagMs = 0;          // how late the program ran since the send
    };

    // The program's own lateness below this is timer jitter, not a busy computer.
    static constexpr int LagJitterMs = 3;

    ReplyJudge(const ReplyTiming &timing, ReplyTiming::Kind kind) : m_timing(timing), m_kind(kind) {}

    // wireMs: the reply's own bytes' time on the wire, from its first to its last.
    Verdict judge(const Times &times, int wireMs, const Try &attempt) const;
    // Whether a taken reply teaches the line's timing: a whole reply to a
    // first try with nothing before it, late or not (a line that has become
    // slower is learned too), seen while the program ran on time, so that its
    // delay is the line's.
    bool teaches(const Times &times, int wireMs, const Try &attempt) const;

private:
    bool whole(const Times &times, int wireMs, int lagMs) const;

    const ReplyTiming &m_timing;
    ReplyTiming::Kind m_kind;
};
