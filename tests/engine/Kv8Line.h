#pragma once

// A KV8 module at the far end of a line that keeps a virtual clock, in
// milliseconds, for the transfer engine's tests and its fuzz target. The
// module answers every frame `replyMs` after it went out, unless the frame's
// fate says otherwise; the line hands bytes over as the serial channel does
// (more than 100 waiting are purged, a buffer over 200 is dropped) and times
// them as it does: from the end of the send to the first and the latest byte.

#include "Bytes.h"
#include "LinkChannel.h"
#include "SoundImage.h"
#include "TransferEngine.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace enginetest {

// "R10", "W1F", "E1040", "B7E00", "G", "T", "X": enough to compare frame orders.
QString describe(const QByteArray &frame);
// The block frame as the module expects it, built here from the image.
QByteArray encodeBlock(int address, const SoundImage &image);
// E1000 B1000 B1020 E1040 ... E7E00 B7E00.
QStringList uploadOrder();
void fillPseudoRandom(SoundImage &image, quint32 seed);

// Bytes that reach the program `ms` after the send of a frame.
struct Arrival
{
    int ms;
    QByteArray bytes;
};

// What becomes of one frame, by its send number (from 0).
struct Fate
{
    enum Kind {
        Answered,   // executed, answered after replyMs (or the line's delay)
        Lost,       // lost on the line: neither executed nor answered
        Dropped,    // executed, its reply lost
    };
    Kind kind = Answered;
    int replyMs = -1;
    int repeatAfterMs = -1;     // Answered: the same reply once more, this long after it
    int splitAfterMs = -1;      // Answered: the reply's first byte, the rest this long after it
    QList<Arrival> extra;       // bytes beside the reply (or instead of it), ms after the send
    QByteArray before;          // reaches the program just before the frame leaves
};
using Fates = QMap<int, Fate>;

// The fates a test writes most: lost on the line, these bytes instead of the
// reply (the frame is executed), the reply after replyMs, the reply once more
// afterMs after it.
Fate lost();
Fate instead(const QList<Arrival> &arrivals);
Fate delayed(int replyMs);
Fate repeated(int afterMs);

class Kv8Line : public LinkChannel
{
public:
    explicit Kv8Line(const SoundImage &image);

    void pollReceive() override;
    void send(const QByteArray &frame) override;
    QByteArray &rxBuffer() override { return m_rx; }
    void discardReceived() override;
    std::optional<int> firstByteDelayMs() const override;
    std::optional<int> lastByteDelayMs() const override;
    bool hasClock() const override { return true; }
    std::optional<int> msSinceSend() const override;
    std::optional<qint64> nowMs() const override { return now; }
    int openings() const override { return openCount; }

    // Bytes that reach the program at this time, whatever was sent.
    void deliver(int atMs, const QByteArray &bytes);
    // The next time bytes reach the program after now; -1 when none will.
    int nextArrival() const;

    struct Sent
    {
        int ms;
        QByteArray frame;
    };

    // The line.
    int now = 0;
    int replyMs = 5;
    // Each frame's delay by its send number, when set (a jittered line).
    std::function<int(int send)> delayOf;
    Fates fates;
    bool connected = true;      // false: frames go nowhere
    int heldSince = -1;         // the program is held up since then: bytes that came meanwhile are seen now
    int openCount = 1;
    QList<Sent> sent;

    // The module.
    std::array<std::uint8_t, 256> config{};
    std::array<std::uint8_t, 0x8000> memory{};
    std::array<bool, 0x8000> erased{};
    QMap<int, std::uint8_t> storedInstead;   // a W to this address stores this value
    int version = 0x1A;
    int erases = 0;
    int blocks = 0;
    QStringList errors;

private:
    QByteArray execute(const QByteArray &frame);
    bool waiting() const;

    const SoundImage &m_image;
    QByteArray m_rx;
    std::multimap<int, QByteArray> m_arriving;
    int m_sentAt = -1;
    std::optional<int> m_firstByteAt;
    std::optional<int> m_lastByteAt;
};

// Runs the engine against the line as the window runs it: a tick every
// 70 ms, and at fast pace a look between ticks as soon as bytes are in or a
// try's time is up.
class LineRunner
{
public:
    LineRunner(Kv8Line &line, TransferEngine &engine) : m_line(line), m_engine(engine) {}

    // Runs the next tick, with the line's clock at its time.
    void tick();
    // Ticks and looks until the engine is idle or the clock reaches limitMs;
    // beforeTick runs before each tick, afterStep after each tick or look.
    void runUntilIdle(int limitMs, const std::function<void()> &beforeTick = {},
                      const std::function<void()> &afterStep = {});
    int ticks() const { return m_ticks; }

    // A tick's lateness after its schedule, by its number from 1: a busy
    // machine runs ticks late, never early, and sees the bytes that came
    // while it was held up only at that tick.
    std::function<int(int tick)> lateness;

private:
    int nextTickAt() const;

    int m_ticks = 0;

    Kv8Line &m_line;
    TransferEngine &m_engine;
};

} // namespace enginetest
