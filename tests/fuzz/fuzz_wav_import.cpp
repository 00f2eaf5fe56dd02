// The input is a sample file. importWav reads no header field, so what it
// must do follows from the bytes alone: find "dat" with its "t" among the
// first 100 bytes (giving up at 150), skip six bytes, copy the rest from
// index 2 up to index 32900. Failures leave the image as it was.
#include "FuzzCheck.h"
#include "SoundImage.h"
#include "Texts.h"
#include "WavImport.h"

#include <QBuffer>
#include <QLocale>

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    SoundImage image;
    for (int i = 0; i < SoundImage::Size; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7);
    const SoundImage before = image;
    const WavImportResult result = importWav(buffer, image);

    // Where the search stops: the byte count read, or 0 when the data ran out.
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (i + 1 >= 150 || (i >= 2 && data[i - 2] == 'd' && data[i - 1] == 'a' && data[i] == 't')) {
            count = i + 1;
            break;
        }
    }
    const std::size_t first = count + 6;
    if (count > 100) {
        FUZZ_CHECK(result.status == WavImportResult::UnknownFormat);
    } else if (count == 0 || size <= first) {
        FUZZ_CHECK(result.status == WavImportResult::ReadFailed);
        FUZZ_CHECK(result.errorMessage == QStringLiteral("Read beyond end of file"));
    } else {
        FUZZ_CHECK(result.status == WavImportResult::Loaded);
        const std::size_t samples = std::min<std::size_t>(size - first, 32899);
        FUZZ_CHECK(result.finalIndex == int(2 + samples));
        FUZZ_CHECK(image[0] == SoundImage::Silence && image[1] == SoundImage::Silence);
        FUZZ_CHECK(std::equal(data + first, data + first + samples, image.bytes.begin() + 2));
        FUZZ_CHECK(std::all_of(image.bytes.begin() + result.finalIndex, image.bytes.end(),
                               [](std::uint8_t b) { return b == SoundImage::Silence; }));
        const QString caption = Texts::lengthCaption(result.finalIndex, QLocale(QLocale::Czech));
        FUZZ_CHECK(caption.startsWith(QStringLiteral("délka WAV: ")) && caption.endsWith(QStringLiteral(" s")));
        FUZZ_CHECK(caption.size() <= 11 + 4 + 2);
    }
    if (result.status != WavImportResult::Loaded)
        FUZZ_CHECK(image.bytes == before.bytes);
    return 0;
}
