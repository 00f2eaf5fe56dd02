/*
 * Copies the sound bytes of a file into a SoundImage unconverted. importWav slides a three-byte
 * window over the start until it holds "dat", skips a fixed run of bytes, then stores byte after
 * byte until the file ends or the last index is filled. Rate, sample width and channels are not
 * looked at.
 */
#include "WavImport.h"

#include "SoundImage.h"

#include <QIODevice>

#include <cstdint>

namespace {

// The "t" of the marker has to be among the first 100 bytes; the search
// itself gives up after 150.
constexpr int MarkerLimit = 100;
constexpr int SearchLength = 150;
constexpr int SkippedBytes = 6;
constexpr int FirstSampleIndex = 2;
constexpr int LastSampleIndex = 32900;

enum class ByteRead { Ok, End, Failed };

ByteRead readByte(QIODevice &source, std::uint8_t &byte)
{
    char c = 0;
    const qint64 n = source.read(&c, 1);
    if (n == 1) {
        byte = static_cast<std::uint8_t>(c);
        return ByteRead::Ok;
    }
    return n == 0 ? ByteRead::End : ByteRead::Failed;
}

WavImportResult failure(ByteRead what, const QIODevice &source)
{
    WavImportResult result;
    result.status = WavImportResult::ReadFailed;
    result.errorMessage = what == ByteRead::End ? QStringLiteral("Read beyond end of file")
                                                : source.errorString();
    return result;
}

} // namespace

WavImportResult importWav(QIODevice &source, SoundImage &image)
{
    std::uint8_t byte = 0;
    ByteRead r = ByteRead::Ok;

    std::uint8_t last[3] = {0, 0, 0};
    int count = 0;
    for (;;) {
        // A file that ends during the search is reported as ReadFailed, not as UnknownFormat.
        r = readByte(source, byte);
        if (r != ByteRead::Ok)
            return failure(r, source);
        ++count;
        last[0] = last[1];
        last[1] = last[2];
        last[2] = byte;
        if (count >= SearchLength)
            break;
        if (last[0] == 'd' && last[1] == 'a' && last[2] == 't')
            break;
    }
    // Also refuses a marker completed at bytes 101 to 149, where the loop stops on a match.
    if (count > MarkerLimit) {
        WavImportResult result;
        result.status = WavImportResult::UnknownFormat;
        return result;
    }

    for (int i = 0; i < SkippedBytes; ++i) {
        r = readByte(source, byte);
        if (r != ByteRead::Ok)
            return failure(r, source);
    }

    // Built aside so that a file which fails part-way leaves the sound loaded
    // before it in place, matching the length label.
    SoundImage loaded;
    int k = FirstSampleIndex;
    // Reads before it tests for the end, so a file without any sample byte fails instead of
    // loading as empty.
    for (;;) {
        r = readByte(source, byte);
        if (r != ByteRead::Ok)
            return failure(r, source);
        loaded[k] = byte;
        ++k;
        if (k > LastSampleIndex)
            break;
        if (source.atEnd())
            break;
    }

    image = loaded;
    WavImportResult result;
    result.status = WavImportResult::Loaded;
    // One past the last index written, at most 32901.
    result.finalIndex = k;
    return result;
}
