#pragma once

#include <QString>

class QIODevice;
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
WavImportResult importWav(QIODevice &source, SoundImage &image);
