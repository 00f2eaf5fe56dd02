#pragma once

#include "LinkChannel.h"

#include <QObject>
#include <QString>
#include <functional>

class QSerialPort;

// The one COM port to the module: 9600 8N1, no flow control, DTR and RTS
// off, polled once per tick. No thread of its own; the port's own signals are
// used only to notice that the device has gone away.
class SerialChannel : public QObject, public LinkChannel
{
    Q_OBJECT
public:
    static constexpr qintptr InvalidHandle = -1;
    static constexpr int PurgeAbove = 100;      // more waiting bytes than this are discarded
    static constexpr int KeepBufferUpTo = 200;  // a longer RxBuffer is dropped before appending
    static constexpr int WriteTimeoutMs = 1000; // a 38-byte frame takes 40 ms at 9600 baud

    using DeviceResolver = std::function<QString(int portNumber)>;

    explicit SerialChannel(QObject *parent = nullptr);
    ~SerialChannel() override;

    // Which device COMn opens; PortDevice::DefaultDevice unless set.
    void setDeviceResolver(DeviceResolver resolver);
    QString deviceFor(int portNumber) const;

    // Opens COMn exclusively and applies the line settings. Callers close
    // first; a port still open here is closed before the new open, so a
    // careless reopen neither leaks the old port nor keeps it busy.
    bool OpenComPort(int portNumber);
    // Closes the port when one is open; PortHandle is then InvalidHandle.
    void ClosePort();

    // InvalidHandle whenever no usable port is open, including once the
    // device has vanished.
    qintptr PortHandle() const;
    QString PortName() const { return m_portName; }

    void PollReceive() override;
    void SendText(const QByteArray &bytes) override;
    QByteArray &RxBuffer() override { return m_rxBuffer; }

private:
    bool portUsable() const;
    void onError(int error);
    void closeLostPort();

    QSerialPort *m_port = nullptr;
    QString m_portName;
    QByteArray m_rxBuffer;
    DeviceResolver m_resolver;
    // Set by the first read or resource error of an open port; the port is
    // closed outside the signal that reported it.
    bool m_portLost = false;
};
