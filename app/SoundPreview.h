#pragma once

#include <QObject>
#include <QString>

class QAudioSink;
class QBuffer;
class SoundImage;

// Plays the part of the sound image that the upload sends, as the module
// would: 8-bit unsigned mono at 22050 Hz.
class SoundPreview : public QObject
{
    Q_OBJECT

public:
    enum class Error {
        NoError,
        NoDevice,            // the system has no audio output at all
        FormatNotSupported,  // the output takes neither 8-bit nor 16-bit mono at 22050 Hz
        DeviceFailed,        // the output refused to start or broke off
    };
    Q_ENUM(Error)

    explicit SoundPreview(QObject *parent = nullptr);
    ~SoundPreview() override;

    // Stops whatever is playing and starts the image from index 0. Returns
    // false, with error() and errorString() set, when nothing can be heard.
    bool play(const SoundImage &image);
    void stop();
    bool isPlaying() const;

    Error error() const { return lastError; }
    QString errorString() const { return lastErrorString; }

signals:
    // The sound played to its end or the output broke off; not sent by stop().
    void finished();

private:
    bool fail(Error error, const QString &text);
    void release();
    void sinkStateChanged();

    QAudioSink *sink = nullptr;
    QBuffer *buffer = nullptr;
    Error lastError = Error::NoError;
    QString lastErrorString;
};
