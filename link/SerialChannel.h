#pragma once

#include "LinkChannel.h"

class ChannelTap;

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>

class QTimer;

// Why the last open failed, as the system and Qt told it.
struct PortFailure
{
    QString device;
    QSerialPort::SerialPortError error = QSerialPort::NoError;
    QString errorString;        // QSerialPort::errorString()
    int systemError = 0;        // errno (GetLastError() on Windows) right after the failure
    QString systemErrorText;    // its text, as the system words it
};

// The one serial line to the module: 9600 8N1, no flow control, DTR and RTS
// off, polled once per tick. No thread of its own; the port's own signals are
// used only to notice that the device has gone away.
class SerialChannel : public QObject, public LinkChannel
{
    Q_OBJECT
public:
    static constexpr int PurgeAbove = 100;      // more waiting bytes than this are discarded
    static constexpr int KeepBufferUpTo = 200;  // a longer buffer is dropped before appending
    static constexpr int WriteTimeoutMs = 1000; // a 38-byte frame takes 40 ms at 9600 baud

    explicit SerialChannel(QObject *parent = nullptr);
    ~SerialChannel() override;

    // Opens the device exclusively and applies the line settings; a port
    // still open is closed first, so a reopen neither leaks the old port nor
    // keeps it busy.
    bool open(const QString &device);
    void close();

    // False whenever no usable port is open, including once the device has vanished.
    bool isOpen() const;
    // The port was closed because its device went away (an unplugged
    // adapter); cleared by the next open.
    bool wasLost() const { return m_wasLost; }
    QString device() const { return m_device; }
    const PortFailure &lastFailure() const { return m_failure; }
    // Shown every byte written and received from now on (the line trace);
    // nothing when null.
    void setTap(ChannelTap *tap) { m_tap = tap; }

    void pollReceive() override;
    void send(const QByteArray &bytes) override;
    QByteArray &rxBuffer() override { return m_rxBuffer; }
    // The receive buffer as it stands, for a look from outside the engine.
    const QByteArray &received() const { return m_rxBuffer; }
    void discardReceived() override;
    std::optional<int> firstByteDelayMs() const override;
    std::optional<int> lastByteDelayMs() const override;
    int openings() const override { return m_openings; }
    bool hasClock() const override { return true; }
    std::optional<int> msSinceSend() const override;
    std::optional<qint64> nowMs() const override { return m_clock.elapsed(); }

signals:
    // Bytes have come in since the last look; the fast pacing reacts to it.
    void bytesArrived();

private:
    void onError(QSerialPort::SerialPortError error);
    void noteArrival();
    void noteBytes();
    // What the driver holds now, into Qt's buffer or, with InputQueuePoll,
    // into m_queued; fetchQueued() tells whether bytes came.
    void fetchFromDriver();
    bool fetchQueued();
    qint64 waitingBytes() const;
    QByteArray peekWaiting() const;
    bool deviceGone() const;
    void closeLostPort();
    void tapArrivals();

    QSerialPort *m_port = nullptr;
    QString m_device;
    PortFailure m_failure;
    QByteArray m_rxBuffer;
    // Only with InputQueuePoll: bytes taken from the driver, not yet moved
    // to m_rxBuffer, and the timer that looks for them.
    QByteArray m_queued;
    QTimer *m_queuePoll = nullptr;
    QElapsedTimer m_clock;
    qint64 m_sentAtMs = -1;
    qint64 m_firstByteAtMs = -1;
    qint64 m_lastByteAtMs = -1;
    int m_openings = 0;
    ChannelTap *m_tap = nullptr;
    // Waiting bytes (m_queued, then the port's own buffer) already shown to
    // the tap.
    qint64 m_tapped = 0;
    // Set by the first read or resource error of an open port; the port is
    // closed outside the signal that reported it.
    bool m_portLost = false;
    bool m_wasLost = false;
};
