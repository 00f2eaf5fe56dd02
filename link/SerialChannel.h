#pragma once

#include "LinkChannel.h"

#include <QObject>
#include <QString>
#include <functional>

class QSerialPort;

// The one COM port to the module: 9600 8N1, no flow control, DTR and RTS
// off, polled once per tick. No events, no thread of its own.
class SerialChannel : public QObject, public LinkChannel
{
    Q_OBJECT
public:
    static constexpr qintptr InvalidHandle = -1;
    static constexpr int PurgeAbove = 100;      // more waiting bytes than this are discarded
    static constexpr int KeepBufferUpTo = 200;  // a longer RxBuffer is dropped before appending

    using DeviceResolver = std::function<QString(int portNumber)>;

    explicit SerialChannel(QObject *parent = nullptr);
    ~SerialChannel() override;

    // Which device COMn opens; PortDevice::DefaultDevice unless set.
    void setDeviceResolver(DeviceResolver resolver);
    QString deviceFor(int portNumber) const;

    // Opens COMn exclusively and applies the line settings. Does not close a
    // port that is open: callers close first.
    bool OpenComPort(int portNumber);
    // Closes the port when one is open; PortHandle is then InvalidHandle.
    void ClosePort();

    qintptr PortHandle() const;
    QString PortName() const { return m_portName; }

    void PollReceive() override;
    void SendText(const QByteArray &bytes) override;
    QByteArray &RxBuffer() override { return m_rxBuffer; }

private:
    void onError(int error);

    QSerialPort *m_port = nullptr;
    QString m_portName;
    QByteArray m_rxBuffer;
    DeviceResolver m_resolver;
};
