#include "SerialChannel.h"

#include "PortDevice.h"

#include <QSerialPort>

SerialChannel::SerialChannel(QObject *parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { onError(error); });
}

SerialChannel::~SerialChannel()
{
    m_port->disconnect(this);
    if (m_port->isOpen())
        m_port->close();
}

void SerialChannel::setDeviceResolver(DeviceResolver resolver)
{
    m_resolver = std::move(resolver);
}

QString SerialChannel::deviceFor(int portNumber) const
{
    return m_resolver ? m_resolver(portNumber) : PortDevice::DefaultDevice(portNumber);
}

bool SerialChannel::OpenComPort(int portNumber)
{
    m_portName = PortDevice::PortName(portNumber);
    if (m_port->isOpen())
        ClosePort();
    m_portLost = false;

    m_port->setPortName(deviceFor(portNumber));
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite))
        return false;

    // A pseudo-terminal refuses the modem lines; the line settings are not
    // checked, as the module needs neither DTR nor RTS.
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(false);
    return true;
}

void SerialChannel::ClosePort()
{
    if (m_port->isOpen())
        m_port->close();
    m_portLost = false;
}

bool SerialChannel::portUsable() const
{
    return m_port->isOpen() && !m_portLost;
}

qintptr SerialChannel::PortHandle() const
{
    if (!portUsable())
        return InvalidHandle;
    return static_cast<qintptr>(m_port->handle());
}

void SerialChannel::PollReceive()
{
    if (!portUsable()) {
        closeLostPort();
        return;
    }

    // QSerialPort also reads in the event loop between ticks; pull in what
    // the driver still holds so that both count as waiting.
    m_port->waitForReadyRead(0);
    if (m_portLost) {
        closeLostPort();
        return;
    }

    const qint64 waiting = m_port->bytesAvailable();
    if (waiting > PurgeAbove) {
        m_port->clear(QSerialPort::Input);
        m_rxBuffer.clear();
        return;
    }
    if (waiting <= 0)
        return;

    if (m_rxBuffer.size() > KeepBufferUpTo)
        m_rxBuffer.clear();
    m_rxBuffer.append(m_port->read(waiting));
}

void SerialChannel::SendText(const QByteArray &bytes)
{
    if (!portUsable() || bytes.isEmpty())
        return;
    m_port->write(bytes);
    // What the driver has not taken within the bound is dropped rather than
    // sent late, in the middle of a later exchange.
    if (!m_port->waitForBytesWritten(WriteTimeoutMs) && portUsable() && m_port->bytesToWrite() > 0)
        m_port->clear(QSerialPort::Output);
    closeLostPort();
}

void SerialChannel::onError(int error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (m_portLost || !m_port->isOpen())
        return;
    // Once the device is gone, Qt repeats the error for every wake-up of the
    // port's notifier until the port is closed. Closing here, inside the
    // port's own notification, would delete the notifier under its feet.
    m_portLost = true;
    QMetaObject::invokeMethod(this, &SerialChannel::closeLostPort, Qt::QueuedConnection);
}

void SerialChannel::closeLostPort()
{
    if (m_portLost)
        ClosePort();
}
