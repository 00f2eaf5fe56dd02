#pragma once

#include "ChannelTap.h"
#include "ExchangeNote.h"
#include "SystemReason.h"
#include "TraceFormat.h"

#include <QElapsedTimer>
#include <QFile>

#include <functional>
#include <optional>

// Writes the line trace: set as the channel's tap and the engine's watcher,
// it writes every byte either way and every note of the engine, one line
// each, as they come. The file is written anew when the line first opens
// (or at begin(), for a line already open); times count from then. A file
// that cannot be written is told once through `failed`, and the trace then
// stops; nothing else notices.
class TraceRecorder : public ChannelTap, public ExchangeWatcher
{
public:
    // header.start is filled in when the trace begins.
    TraceRecorder(QString path, TraceFormat::Header header);
    ~TraceRecorder() override;

    TraceRecorder(const TraceRecorder &) = delete;
    TraceRecorder &operator=(const TraceRecorder &) = delete;

    QString path() const { return m_path; }
    // The first failure, once, with its reason.
    std::function<void(const SystemReason &)> failed;

    // Starts the trace now, for a line that is already open on `device`.
    void begin(const QString &device);

    void lineOpened(const QString &device) override;
    void bytesSent(const QByteArray &bytes) override;
    void bytesReceived(const QByteArray &bytes) override;
    void lineClosed() override;
    void noted(const ExchangeNote &note) override;

private:
    qint64 now() const;
    void write(const QByteArray &line);
    void fail();

    QString m_path;
    TraceFormat::Header m_header;
    QFile m_file;
    QElapsedTimer m_clock;
    bool m_begun = false;
    bool m_failed = false;
    // The engine's note of the frame that goes out next.
    std::optional<ExchangeNote> m_frame;
};
