#pragma once

#include <QByteArray>

#include <optional>

// What the transfer engine needs of the serial line. The real one is
// SerialChannel; tests drive the engine with a scripted one.
class LinkChannel
{
public:
    virtual ~LinkChannel() = default;

    // Moves what the driver has received to the end of the receive buffer.
    virtual void pollReceive() = 0;
    // One synchronous write; nothing is reported back.
    virtual void send(const QByteArray &bytes) = 0;
    // Received bytes not yet consumed; the engine empties it at every send.
    virtual QByteArray &rxBuffer() = 0;
    // Drops the received bytes the engine judged no reply of the frame out,
    // and times the next byte anew, as if it were the first after the send.
    virtual void discardReceived() { rxBuffer().clear(); }
    // Milliseconds from the end of the last send to the first byte received
    // after it (negative: bytes were already waiting when it went out);
    // nothing while none has come, or where the line cannot tell.
    virtual std::optional<int> firstByteDelayMs() const { return std::nullopt; }
    // The same for the latest byte received since the send, so that a reply
    // whose pieces came far apart can be told from one that came whole.
    virtual std::optional<int> lastByteDelayMs() const { return firstByteDelayMs(); }
    // How many times a line was opened: each line is timed anew.
    virtual int openings() const { return 0; }
    // Whether the line keeps a clock; only then can the engine pace itself
    // by the replies rather than by ticks.
    virtual bool hasClock() const { return false; }
    // Milliseconds since the end of the last send; nothing before the first.
    virtual std::optional<int> msSinceSend() const { return std::nullopt; }
    // The line's clock in milliseconds from any fixed point, by which the
    // engine sees how late the program runs; nothing where it keeps none.
    virtual std::optional<qint64> nowMs() const { return std::nullopt; }
};
