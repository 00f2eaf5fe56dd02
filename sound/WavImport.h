#pragma once

#include <QString>

class QIODevice;
class QLocale;
class SoundImage;

// Loads a sample into the sound image the way the module's tool always has:
// find "dat" near the start, skip six bytes, copy the rest byte for byte.
// No header field is read.
struct WavImportResult
{
    enum Status {
        Loaded,         // image replaced; finalIndex is one past the last index written
        UnknownFormat,  // no marker with its "t" within the first 100 bytes
        ReadFailed,     // the source ended early or failed; image unchanged
    };
    Status status = ReadFailed;
    int finalIndex = 0;
    QString errorMessage;  // for ReadFailed: "Read beyond end of file" or the device's error
};

// Reads from an open device; never opens or closes it.
WavImportResult ImportWav(QIODevice &source, SoundImage &image);

// "délka WAV: " + the first four characters of k / 22010 in the locale's
// general format + " s".
QString LengthCaption(int finalIndex, const QLocale &locale);
