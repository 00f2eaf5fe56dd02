#pragma once

#include <QByteArray>
#include <QString>

// Sees every byte the serial channel writes and receives, as it goes: the
// line trace listens here. It must not block; what it does is never seen on
// the line.
class ChannelTap
{
public:
    virtual ~ChannelTap() = default;

    virtual void lineOpened(const QString &device) = 0;
    // Right before the bytes are handed to the driver.
    virtual void bytesSent(const QByteArray &bytes) = 0;
    // As the bytes reach the program, before the engine looks at them.
    virtual void bytesReceived(const QByteArray &bytes) = 0;
    virtual void lineClosed() = 0;
};
