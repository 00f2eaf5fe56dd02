/*
 * Plays the uploaded part of a sound image on the default audio output, one playback at a time.
 * play() ends an earlier playback, picks a sample format the device takes, copies the samples into
 * a buffer and lets a sink pull from it. The sink's state changes come back to sinkStateChanged(),
 * which tells a normal end from a failure, frees both objects and emits finished(). The sink
 * pointer doubles as the playing state, and sink and buffer are created and given up as a pair.
 */
#include "SoundPreview.h"

#include "SoundImage.h"
#include "SoundImport.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace {

QString sinkErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return QString();
    case QAudio::OpenError:
        return QStringLiteral("The audio output could not be opened");
    case QAudio::IOError:
        return QStringLiteral("The audio output failed while playing");
    case QAudio::UnderrunError:
        return QStringLiteral("The audio output ran out of data");
    case QAudio::FatalError:
        return QStringLiteral("The audio output is not usable");
    }
    // Reached for a value outside the enumerators above; the switch has no default, so a compiler
    // can warn when one of them is left out.
    return QStringLiteral("Unknown audio output error");
}

} // namespace

SoundPreview::SoundPreview(QObject *parent) : QObject(parent) {}

SoundPreview::~SoundPreview()
{
    // Both objects are children of this one, so QObject's destructor deletes them even if their
    // deferred deletion has not come round yet.
    release();
}

bool SoundPreview::play(const SoundImage &image)
{
    // Ending the old playback this way emits no finished(), so a listener sees a restart as one
    // continuous playback.
    stop();
    lastError = Error::NoError;
    lastErrorString.clear();

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return fail(Error::NoDevice, QStringLiteral("No audio output device"));

    QAudioFormat format;
    format.setSampleRate(SoundImportResult::SampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::UInt8);
    const auto *samples = image.bytes.data();
    // The image must hold at least this many bytes, since the count is not checked against its
    // size.
    const int count = SoundImportResult::UploadedSamples;
    QByteArray pcm;
    if (device.isFormatSupported(format)) {
        // This constructor makes a deep copy, so the image may change while the sound plays.
        pcm = QByteArray(reinterpret_cast<const char *>(samples), count);
    } else {
        // Some outputs take no 8-bit samples; the same values widened lose nothing.
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return fail(Error::FormatNotSupported,
                        QStringLiteral("The audio output takes no mono sound at 22050 Hz"));
        // Two bytes for each sample. Unsigned 8-bit silence is 128, so that is taken off before
        // scaling: 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
        pcm.resize(qsizetype(count) * 2);
        auto *out = reinterpret_cast<qint16 *>(pcm.data());
        for (int i = 0; i < count; ++i)
            out[i] = qint16((samples[i] - 128) * 256);
    }

    buffer = new QBuffer(this);
    // The data goes in before open(), because QBuffer refuses setData() once it is open.
    buffer->setData(pcm);
    buffer->open(QIODevice::ReadOnly);
    sink = new QAudioSink(device, format, this);
    connect(sink, &QAudioSink::stateChanged, this, &SoundPreview::sinkStateChanged);
    sink->start(buffer);
    if (sink->error() != QAudio::NoError) {
        // Fetched before release(), which clears the sink pointer.
        const QString text = sinkErrorText(sink->error());
        release();
        return fail(Error::DeviceFailed, text);
    }
    return true;
}

void SoundPreview::stop()
{
    release();
}

bool SoundPreview::isPlaying() const
{
    return sink != nullptr;
}

// Returns false in each case, so that play() can record the error and leave in one statement.
bool SoundPreview::fail(Error error, const QString &text)
{
    lastError = error;
    lastErrorString = text;
    return false;
}

void SoundPreview::release()
{
    if (!sink)
        return;
    // Detached first: stop() itself reports a state change, and the sink may
    // be inside its own signal when this runs, so it is deleted later.
    sink->disconnect(this);
    sink->stop();
    sink->deleteLater();
    sink = nullptr;
    buffer->deleteLater();
    buffer = nullptr;
}

void SoundPreview::sinkStateChanged()
{
    if (!sink)
        return;
    const QAudio::Error error = sink->error();
    const QAudio::State state = sink->state();
    // Idle with the buffer drained is the normal end; UnderrunError there
    // only says the data ran out.
    const bool ended = state == QAudio::IdleState && buffer->atEnd();
    // release() disconnects before it stops the sink, so a stopped state seen here was not asked
    // for by this class.
    const bool broken = state == QAudio::StoppedState
                        || (error != QAudio::NoError && error != QAudio::UnderrunError);
    if (!ended && !broken)
        return;
    // A stop without an error code is reported as a failure while playing, so that errorString()
    // does not stay empty.
    if (broken && !ended)
        fail(Error::DeviceFailed, sinkErrorText(error == QAudio::NoError ? QAudio::IOError : error));
    // Released before the signal, so that a slot already finds isPlaying() false and may call
    // play() again.
    release();
    emit finished();
}
