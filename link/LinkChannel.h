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
    // Milliseconds from the end of the last send to the first byte received
    // after it (negative: bytes were already waiting when it went out);
    // nothing while none has come, or where the line cannot tell.
    virtual std::optional<int> firstByteDelayMs() const { return std::nullopt; }
    // Whether the line keeps a clock; only then can the engine pace itself
    // by the replies rather than by ticks.
    virtual bool hasClock() const { return false; }
    // Milliseconds since the end of the last send; nothing before the first.
    virtual std::optional<int> msSinceSend() const { return std::nullopt; }
};
