/*
 * Stamps what happens on the line with the time since the trace began and appends it to a file.
 * The first begin() or lineOpened() starts the clock and the file; later openings go on in the
 * same file with the same clock. A Frame note is not written but held until the next bytesSent(),
 * which joins it to the tx line.
 */
#include "TraceRecorder.h"

#include <QDateTime>

#include <cerrno>

TraceRecorder::TraceRecorder(QString path, TraceFormat::Header header)
    : m_path(std::move(path)), m_header(std::move(header))
{
}

TraceRecorder::~TraceRecorder() = default;

qint64 TraceRecorder::now() const
{
    return m_clock.nsecsElapsed() / 1000;
}

void TraceRecorder::begin(const QString &device)
{
    if (m_begun)
        return;
    // Set before the header goes out, because write() drops everything until it is true.
    m_begun = true;
    m_clock.start();
    // With an explicit offset the ISO text ends in something like +02:00; plain local time would
    // be printed without a zone.
    m_header.start = QDateTime::currentDateTime().toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                         .toString(Qt::ISODateWithMs);
    if (m_header.device.isEmpty())
        m_header.device = device;
    m_file.setFileName(m_path);
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail();
        return;
    }
    write(TraceFormat::headerText(m_header) + TraceFormat::openLine(0, device));
}

void TraceRecorder::lineOpened(const QString &device)
{
    if (!m_begun) {
        begin(device);
        return;
    }
    write(TraceFormat::openLine(now(), device));
}

void TraceRecorder::bytesSent(const QByteArray &bytes)
{
    write(TraceFormat::sentLine(now(), bytes, m_frame));
    // Cleared so that later bytes do not inherit this frame's fields unless a new note comes
    // first.
    m_frame.reset();
}

void TraceRecorder::bytesReceived(const QByteArray &bytes)
{
    write(TraceFormat::receivedLine(now(), bytes));
}

void TraceRecorder::lineClosed()
{
    write(TraceFormat::closeLine(now()));
}

void TraceRecorder::noted(const ExchangeNote &note)
{
    if (note.event == ExchangeNote::Event::Frame) {
        m_frame = note;
        return;
    }
    write(TraceFormat::noteLine(now(), note));
}

// Each line goes out at once, so that a trace of a program that was killed
// still holds everything up to then.
void TraceRecorder::write(const QByteArray &line)
{
    if (!m_begun || m_failed)
        return;
    // Cleared so that fail() does not report an errno left by an earlier call.
    errno = 0;
    if (m_file.write(line + '\n') != line.size() + 1 || !m_file.flush())
        fail();
}

void TraceRecorder::fail()
{
    m_failed = true;
    // Built before close(), which can change both errno and the error string.
    const SystemReason reason = SystemReason::ofFile(m_path, errno, m_file.errorString());
    m_file.close();
    if (failed)
        failed(reason);
}
