#include "SerialChannel.h"

#include "ChannelTap.h"
#include "InputQueuePoll.h"

#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <poll.h>
#endif

namespace {

// Qt's own buffer of received bytes, well above what a tick may take
// (PurgeAbove): a flood waits in the driver, where the purge drops it.
constexpr qint64 ReadBufferSize = 1024;
// How often the input queue is looked at where Qt cannot be told of arrivals
// (InputQueuePoll): often enough for the fast pacing's reactions.
constexpr int QueuePollMs = 5;

PortFailure failureOf(const QSerialPort &port, const QString &device)
{
    PortFailure failure;
    failure.device = device;
    failure.error = port.error();
    failure.errorString = port.errorString();
#ifdef Q_OS_WIN
    failure.systemError = static_cast<int>(GetLastError());
    failure.systemErrorText = qt_error_string(failure.systemError);
#else
    failure.systemError = errno;
    failure.systemErrorText = QString::fromLocal8Bit(std::strerror(failure.systemError));
#endif
    return failure;
}

} // namespace

SerialChannel::SerialChannel(QObject *parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialChannel::onError);
    connect(m_port, &QSerialPort::readyRead, this, &SerialChannel::noteArrival);
    m_clock.start();
    if (InputQueuePoll::wanted()) {
        m_queuePoll = new QTimer(this);
        m_queuePoll->setInterval(QueuePollMs);
        connect(m_queuePoll, &QTimer::timeout, this, [this] {
            if (fetchQueued()) {
                tapArrivals();
                emit bytesArrived();
            }
        });
    }
}

SerialChannel::~SerialChannel()
{
    m_port->disconnect(this);
    if (m_port->isOpen())
        m_port->close();
}

bool SerialChannel::open(const QString &device)
{
    if (m_port->isOpen())
        close();
    m_portLost = false;
    m_wasLost = false;
    m_device = device;
    m_failure = PortFailure();

    m_port->setPortName(device);
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setReadBufferSize(ReadBufferSize);
    errno = 0;
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_failure = failureOf(*m_port, device);
        return false;
    }

    // A pseudo-terminal refuses the modem lines; the line settings are not
    // checked, as the module needs neither DTR nor RTS.
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(false);
    ++m_openings;
    m_sentAtMs = m_firstByteAtMs = m_lastByteAtMs = -1;
    m_tapped = 0;
    if (m_tap)
        m_tap->lineOpened(device);
    if (m_queuePoll)
        m_queuePoll->start();
    return true;
}

void SerialChannel::close()
{
    if (m_queuePoll)
        m_queuePoll->stop();
    m_queued.clear();
    if (m_port->isOpen()) {
        m_port->close();
        if (m_tap)
            m_tap->lineClosed();
    }
    m_portLost = false;
}

bool SerialChannel::isOpen() const
{
    return m_port->isOpen() && !m_portLost;
}

void SerialChannel::pollReceive()
{
    if (!isOpen()) {
        closeLostPort();
        return;
    }

    // QSerialPort also reads in the event loop between ticks; pull in what
    // the driver still holds so that both count as waiting.
    fetchFromDriver();
    if (m_portLost) {
        closeLostPort();
        return;
    }
    tapArrivals();

    const qint64 waiting = waitingBytes();
    // Normally readyRead has timed them as they came; this is for bytes
    // that came with no event loop running since.
    if (waiting > 0 && m_firstByteAtMs < 0)
        noteBytes();
    if (waiting > PurgeAbove) {
        m_port->clear(QSerialPort::Input);
        m_queued.clear();
        m_tapped = 0;
        m_rxBuffer.clear();
        return;
    }
    if (waiting <= 0)
        return;

    if (m_rxBuffer.size() > KeepBufferUpTo)
        m_rxBuffer.clear();
    // Only what was counted, and so shown to the tap: later bytes wait for
    // the next look.
    const QByteArray bytes = m_queued + m_port->read(waiting - m_queued.size());
    m_queued.clear();
    m_tapped = qMax<qint64>(0, m_tapped - bytes.size());
    m_rxBuffer.append(bytes);
}

void SerialChannel::fetchFromDriver()
{
    if (m_queuePoll)
        fetchQueued();
    else
        m_port->waitForReadyRead(0);
}

bool SerialChannel::fetchQueued()
{
    if (!m_port->isOpen())
        return false;
    const QByteArray bytes = InputQueuePoll::takeQueued(*m_port);
    if (bytes.isEmpty())
        return false;
    m_queued.append(bytes);
    noteBytes();
    return true;
}

qint64 SerialChannel::waitingBytes() const
{
    return m_port->bytesAvailable() + m_queued.size();
}

// Bytes taken from the input queue first, then what the port holds.
QByteArray SerialChannel::peekWaiting() const
{
    return m_queued + m_port->peek(m_port->bytesAvailable());
}

void SerialChannel::send(const QByteArray &bytes)
{
    if (!isOpen() || bytes.isEmpty())
        return;
    // Bytes already waiting when the frame leaves cannot be its answer.
    fetchFromDriver();
    const bool waiting = isOpen() && waitingBytes() > 0;
    if (m_tap) {
        tapArrivals();
        m_tap->bytesSent(bytes);
    }
    // The clock starts before the bytes leave: a busy computer can then make
    // a reply seem later than it came, never sooner, and a reply that comes
    // while the write is finished is timed as it comes.
    m_sentAtMs = m_clock.elapsed();
    m_firstByteAtMs = m_lastByteAtMs = waiting ? m_sentAtMs - 1 : -1;
    m_port->write(bytes);
    // What the driver has not taken within the bound is dropped rather than
    // sent late, in the middle of a later exchange.
    if (!m_port->waitForBytesWritten(WriteTimeoutMs) && isOpen() && m_port->bytesToWrite() > 0)
        m_port->clear(QSerialPort::Output);
    closeLostPort();
}

void SerialChannel::discardReceived()
{
    m_rxBuffer.clear();
    // What Qt already holds is newer than what was dropped: its arrival is
    // unknown, so it counts as now.
    m_firstByteAtMs = m_lastByteAtMs = -1;
    if (isOpen() && waitingBytes() > 0)
        noteBytes();
}

void SerialChannel::noteBytes()
{
    if (m_sentAtMs < 0)
        return;
    m_lastByteAtMs = m_clock.elapsed();
    if (m_firstByteAtMs < 0)
        m_firstByteAtMs = m_lastByteAtMs;
}

void SerialChannel::noteArrival()
{
    noteBytes();
    tapArrivals();
    emit bytesArrived();
}

// The port's buffer is looked at, not read: what the engine receives, and
// when, stays as it is without a tap.
void SerialChannel::tapArrivals()
{
    if (!m_tap || !m_port->isOpen())
        return;
    const qint64 waiting = waitingBytes();
    if (waiting > m_tapped)
        m_tap->bytesReceived(peekWaiting().mid(m_tapped));
    m_tapped = waiting;
}

std::optional<int> SerialChannel::msSinceSend() const
{
    if (m_sentAtMs < 0)
        return std::nullopt;
    return static_cast<int>(m_clock.elapsed() - m_sentAtMs);
}

std::optional<int> SerialChannel::firstByteDelayMs() const
{
    if (m_sentAtMs < 0 || m_firstByteAtMs < 0)
        return std::nullopt;
    return static_cast<int>(m_firstByteAtMs - m_sentAtMs);
}

std::optional<int> SerialChannel::lastByteDelayMs() const
{
    if (m_sentAtMs < 0 || m_lastByteAtMs < 0)
        return std::nullopt;
    return static_cast<int>(m_lastByteAtMs - m_sentAtMs);
}

// QSerialPort reports a ReadError for a wake-up that found nothing to read,
// with whatever errno an earlier call left: under steady noise that happens
// while the adapter is well. Only a device that is gone, or a line that has
// hung up, closes the port.
bool SerialChannel::deviceGone() const
{
#ifdef Q_OS_WIN
    // COMn names a device, not a file that could be looked for: Windows'
    // own report decides.
    return m_port->error() == QSerialPort::ResourceError;
#else
    if (!QFileInfo::exists(m_device))
        return true;
    pollfd line{static_cast<int>(m_port->handle()), POLLIN, 0};
    if (::poll(&line, 1, 0) < 0)
        return errno != EINTR;
    return (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#endif
}

void SerialChannel::onError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (m_portLost || !m_port->isOpen())
        return;
    if (!deviceGone()) {
        m_port->clearError();
        return;
    }
    // Once the device is gone, Qt repeats the error for every wake-up of the
    // port's notifier until the port is closed. Closing here, inside the
    // port's own notification, would delete the notifier under its feet.
    m_portLost = true;
    QMetaObject::invokeMethod(this, &SerialChannel::closeLostPort, Qt::QueuedConnection);
}

void SerialChannel::closeLostPort()
{
    if (!m_portLost)
        return;
    close();
    m_wasLost = true;
}
