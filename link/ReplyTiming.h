#pragma once

#include <array>

// How soon this line answers, learned from its own clean exchanges: the time
// from the end of a send to the first byte of the reply, and how far apart
// the reply's first and last bytes came. A USB adapter's
// latency timer, a Bluetooth link or busy firmware make every reply of a line
// later than the wire alone would; what matters is whether one reply lies
// well outside what the same line does. Each kind of exchange is learned on
// its own, since the module's erase and store times are its own.
class ReplyTiming
{
public:
    enum class Kind { Command, Erase, Block };

    // Clean replies needed before any reply is judged by them.
    static constexpr int MinSamples = 8;
    // The latest replies are kept; a line that changes pace is learned anew.
    static constexpr int Kept = 32;
    // Beyond the spread of the delays learned: timer and scheduling jitter
    // before the shortest, adapter and firmware jitter after the longest.
    static constexpr int EarlyAllowanceMs = 5;
    static constexpr int LateAllowanceMs = 35;

    void learn(Kind kind, int delayMs, int spanMs);
    // A new line (the port was opened again): nothing learned.
    void forget();
    // This line now answers sooner than it did: its kind is learned anew.
    void forget(Kind kind);

    int samples(Kind kind) const;
    // Bytes that were waiting before the send, or a first byte sooner than
    // the shortest delay learned by more than the spread of the delays
    // learned (and EarlyAllowanceMs): not this frame's answer.
    bool isEarly(Kind kind, int delayMs) const;
    // A first byte later than the longest delay learned by more than the
    // spread of the delays learned and LateAllowanceMs.
    bool isLate(Kind kind, int delayMs) const;
    // Whether a reply whose bytes came spanMs apart came whole: within its
    // wire time, or within the spread this line shows, and LateAllowanceMs.
    bool isWhole(Kind kind, int spanMs, int wireMs) const;

private:
    struct Delays
    {
        std::array<int, Kept> ms{};
        std::array<int, Kept> spans{};
        int count = 0;  // how many of them hold a reply
        int next = 0;   // where the next one goes
        int shortest() const;
        int longest() const;
        int longestSpan() const;
    };
    static int window(const Delays &d);
    const Delays &of(Kind kind) const { return m_delays[static_cast<std::size_t>(kind)]; }

    std::array<Delays, 3> m_delays{};
};
