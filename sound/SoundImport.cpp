/*
 * Loads a sound file into the byte image that is uploaded to the module. importSoundFile opens and
 * hashes the file, then importOpenFile offers it to libsndfile through callbacks on the same
 * QFile. decode mixes, resamples and quantizes chunk by chunk, while files the decoder cannot
 * open, or that already have the module's format, go to importWav byte for byte. FileSource is
 * shared by the callbacks and their callers, and carries a system read error past the decoder. The
 * image is assigned after the last step that can fail.
 */
#include "SoundImport.h"

#include "SoundImage.h"
#include "WavImport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Result = SoundImportResult;

// Source frames per read. With many channels the chunk shrinks so the
// interleaved buffer stays around 64 KiB whatever the file is.
constexpr int ChunkSamples = 16384;

// Below half an 8-bit step by a wide margin: such samples are digital
// silence (or resampler round-off next to it) and stay exactly 0x80 instead
// of turning into dither hiss.
constexpr float SilenceThreshold = 1e-6f;

// The user pointer of the callbacks below. sourceRead can report a failure to libsndfile only as 0
// bytes, which looks like the end of the file, so the error is kept here for the callers to test.
struct FileSource
{
    QFile file;
    bool readError = false;
    int readErrorCode = 0;   // errno of the read that failed
};

sf_count_t sourceLength(void *user)
{
    return static_cast<FileSource *>(user)->file.size();
}

// With SEEK_END and offset -10 a 100-byte file lands on 90. A position before the start is refused
// with -1 and leaves the file where it was.
sf_count_t sourceSeek(sf_count_t offset, int whence, void *user)
{
    QFile &file = static_cast<FileSource *>(user)->file;
    qint64 pos = offset;
    if (whence == SEEK_CUR)
        pos += file.pos();
    else if (whence == SEEK_END)
        pos += file.size();
    if (pos < 0 || !file.seek(pos))
        return -1;
    return file.pos();
}

sf_count_t sourceRead(void *out, sf_count_t count, void *user)
{
    auto *source = static_cast<FileSource *>(user);
    // Cleared so that a value left by an earlier call is not taken for the reason of this failure.
    errno = 0;
    const qint64 n = source->file.read(static_cast<char *>(out), count);
    if (n < 0) {
        source->readErrorCode = errno;
        source->readError = true;
        return 0;
    }
    return n;
}

// Fills the write slot of SF_VIRTUAL_IO; the file is opened with SFM_READ, and 0 says that nothing
// was written.
sf_count_t sourceWrite(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t sourceTell(void *user)
{
    return static_cast<FileSource *>(user)->file.pos();
}

struct SndfileCloser
{
    void operator()(SNDFILE *f) const { sf_close(f); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileCloser>;

struct SoxrDeleter
{
    void operator()(soxr *s) const { soxr_delete(s); }
};
using Resampler = std::unique_ptr<soxr, SoxrDeleter>;

// Triangular dither of +-1 step from two uniform values. A fixed seed keeps
// the same file importing to the same bytes every time.
class Dither
{
public:
    float next() { return uniform() - uniform(); }

private:
    // One xorshift step. The state must not be 0, as it would then stay 0. The upper 24 bits fit a
    // float exactly, so the result lies in 0 to just below 1.
    float uniform()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    std::uint32_t state = 0x9E3779B9u;
};

// Appends converted samples to a vector it does not own, which has to outlive it. One instance
// serves a whole import, so the dither sequence runs on across chunks.
class Quantizer
{
public:
    explicit Quantizer(std::vector<std::uint8_t> &out) : out(out) {}

    // Takes what still fits into the uploaded part.
    void add(const float *samples, size_t count)
    {
        for (size_t i = 0; i < count && !full(); ++i)
            out.push_back(convert(samples[i]));
    }

    bool full() const { return out.size() >= static_cast<size_t>(Result::UploadedSamples); }

private:
    // Without dither 0.5 becomes floor(63.5 + 128 + 0.5) = 192. With dither of +0.6 full scale
    // reaches 256 and is clamped to 255. Silent samples return early and do not advance the
    // dither.
    std::uint8_t convert(float x)
    {
        if (std::fabs(x) < SilenceThreshold)
            return SoundImage::Silence;
        // Full scale maps to 1 .. 255; overshoot from the resampler and the
        // dither are clamped, never wrapped.
        const float v = std::floor(x * 127.0f + 128.0f + dither.next() + 0.5f);
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }

    std::vector<std::uint8_t> &out;
    Dither dither;
};

// SF_COUNT_MAX is treated as a length the decoder does not know, so it must not enter any sum or
// comparison.
bool knownFrameCount(sf_count_t frames)
{
    return frames > 0 && frames < SF_COUNT_MAX;
}

// An MP3 without a Xing/Info frame states its length as an estimate from the
// file size, so only a clear shortfall counts there; other formats give
// their length exactly.
sf_count_t truncationSlack(const SF_INFO &info)
{
    // One twentieth: an MP3 stated at 1000000 frames still passes with 950000 decoded.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
        return info.frames / 20;
    return 0;
}

// These bytes are already what the module plays; decoding would only add dither to them.
bool isModuleNative(const SF_INFO &info)
{
    return (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV
           && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8 && info.channels == 1
           && info.samplerate == Result::SampleRate;
}

// The range is lopsided: byte 0 lies 128 steps from silence, byte 255 only 127.
int peakOf(const SoundImage &image, int count)
{
    int peak = 0;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int(image[i]) - SoundImage::Silence));
    return peak;
}

// Starts from a fresh Result, so figures decode has gathered so far, such as framesRead, are not
// passed on with an error.
Result failure(Result::Status status, const QString &message)
{
    Result r;
    r.status = status;
    r.errorMessage = message;
    return r;
}

// The file itself failed, not the decoder: the system's reason goes with it.
Result fileFailure(Result::Status status, const FileSource &source, int errorCode)
{
    Result r = failure(status, source.file.errorString());
    r.reason = SystemReason::ofFile(source.file.fileName(), errorCode, r.errorMessage);
    return r;
}

// The whole file, for the record of what was uploaded.
bool hashFile(QFile &file, QByteArray &sha256)
{
    // Leaves the file at its end; the caller has to seek back before decoding.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.seek(0) || !hash.addData(&file))
        return false;
    sha256 = hash.result();
    return true;
}

// Rewinds first, because the decoder has moved the file position. decoderError is used when
// importWav does not know the file either, as the decoder's words then explain the refusal.
Result legacyImport(QFile &file, SoundImage &image, const QString &decoderError)
{
    Result r;
    r.legacy = true;
    if (!file.seek(0)) {
        r.status = Result::ReadFailed;
        r.errorMessage = file.errorString();
        return r;
    }
    const WavImportResult old = importWav(file, image);
    switch (old.status) {
    case WavImportResult::Loaded:
        break;
    case WavImportResult::UnknownFormat:
        r.status = Result::UnknownFormat;
        r.errorMessage = decoderError;
        return r;
    case WavImportResult::ReadFailed:
        r.status = Result::ReadFailed;
        r.errorMessage = old.errorMessage;
        return r;
    }

    r.status = Result::Loaded;
    r.legacyFinalIndex = old.finalIndex;
    // finalIndex is one past the last index written and can exceed the uploaded part, hence the
    // minimum.
    r.uploadedSamples = std::min(old.finalIndex, Result::UploadedSamples);
    r.uploadedSeconds = double(r.uploadedSamples) / Result::SampleRate;
    // The old import stops at index 32900; whatever it left unread still
    // counts for the file's own length.
    const qint64 indexEnd = old.finalIndex + std::max<qint64>(0, file.size() - file.pos());
    // Sound starts at index 2, so two indices are taken off: 22050 bytes stored with none left
    // over end at index 22052 and give 1 second.
    r.sourceSeconds = double(indexEnd - 2) / Result::SampleRate;
    r.cut = indexEnd > Result::UploadedSamples;
    r.peak = peakOf(image, r.uploadedSamples);
    return r;
}

// Reads until the quantizer is full or the source ends, and collects the bytes in a vector of its
// own. Each failure return therefore leaves the image untouched.
Result decode(SNDFILE *sf, const SF_INFO &info, FileSource &source, SoundImage &image,
              const std::function<bool(int)> &progress)
{
    Result r;
    r.sourceRate = info.samplerate;
    r.sourceChannels = info.channels;
    r.sourceFormat = info.format;

    if (info.samplerate <= 0 || info.channels <= 0)
        return failure(Result::UnknownFormat, QStringLiteral("No sample rate or no channels"));
    if (info.frames == 0)
        return failure(Result::Empty, QString());

    const bool resample = info.samplerate != Result::SampleRate;
    Resampler resampler;
    if (resample) {
        // Left at soxr's documented defaults, which are what this needs:
        // interleaved float in and out, SOXR_HQ quality, one thread.
        soxr_error_t err = nullptr;
        resampler.reset(soxr_create(info.samplerate, Result::SampleRate, 1, &err, nullptr, nullptr,
                                    nullptr));
        if (!resampler)
            return failure(Result::ReadFailed, QString::fromUtf8(err ? err : "soxr_create failed"));
    }

    const int channels = info.channels;
    // Stereo gives 8192 frames a read; the lower bound of 1 holds for more channels than
    // ChunkSamples.
    const int chunkFrames = std::max(1, ChunkSamples / channels);
    const double ratio = double(Result::SampleRate) / info.samplerate;
    std::vector<float> interleaved(static_cast<size_t>(chunkFrames) * channels);
    std::vector<float> mono(static_cast<size_t>(chunkFrames));
    // At 44100 Hz mono this is 8192 + 1024 floats. If the resampler has more to give, push calls
    // it again.
    std::vector<float> resampled(static_cast<size_t>(std::ceil(chunkFrames * ratio)) + 1024);

    std::vector<std::uint8_t> samples;
    samples.reserve(Result::UploadedSamples);
    Quantizer quantizer(samples);

    // What has to be read before the upload is full, for the progress figure.
    long long target = (long long)std::ceil(Result::UploadedSamples / ratio);
    // At 44100 Hz the upload needs 28192 / 0.5 = 56384 source frames; a shorter file lowers the
    // target to its own length so that progress can reach 100.
    if (knownFrameCount(info.frames))
        target = std::min<long long>(target, info.frames);
    target = std::max<long long>(target, 1);
    int lastPercent = -1;

    auto readError = [&]() -> QString {
        if (source.readError)
            return source.file.errorString();
        if (sf_error(sf) != SF_ERR_NO_ERROR)
            return QString::fromUtf8(sf_strerror(sf));
        return QString();
    };

    // Sends mono samples to the quantizer, through the resampler if the rates differ. soxr may
    // take part of the input or fill the output buffer, so the loop goes on from consumed until
    // all is taken. A null data pointer tells soxr that the input has ended.
    auto push = [&](const float *data, size_t count) -> bool {
        if (!resample) {
            quantizer.add(data, count);
            return true;
        }
        size_t consumed = 0;
        do {
            size_t inDone = 0;
            size_t outDone = 0;
            soxr_error_t err = soxr_process(resampler.get(), data ? data + consumed : nullptr,
                                            count - consumed, &inDone, resampled.data(),
                                            resampled.size(), &outDone);
            if (err)
                return false;
            quantizer.add(resampled.data(), outDone);
            consumed += inDone;
            // Flushing (data == nullptr) goes on until the resampler runs dry.
            if (!data && outDone == 0)
                break;
            // No movement on either side would otherwise repeat for ever.
            if (data && inDone == 0 && outDone == 0)
                break;
        } while (!data || consumed < count);
        return true;
    };

    bool atEnd = false;
    while (!quantizer.full()) {
        // Capped because the resampler holds samples back, so more frames than the target may be
        // read before the quantizer is full.
        const int percent = int(std::min<long long>(100, r.framesRead * 100 / target));
        if (progress && percent != lastPercent) {
            lastPercent = percent;
            if (!progress(percent))
                return failure(Result::Cancelled, QString());
        }

        const sf_count_t n = sf_readf_float(sf, interleaved.data(), chunkFrames);
        // Tested before n: a failed read reached the decoder as 0 bytes and would otherwise pass
        // for a normal end or a decoder error.
        if (source.readError)
            return fileFailure(Result::ReadFailed, source, source.readErrorCode);
        const QString error = readError();
        if (!error.isEmpty())
            return failure(Result::ReadFailed, error);
        if (n <= 0) {
            atEnd = true;
            break;
        }
        r.framesRead += n;
        for (sf_count_t i = 0; i < n; ++i) {
            float sum = 0;
            const float *frame = interleaved.data() + i * channels;
            for (int c = 0; c < channels; ++c) {
                const float x = frame[c];
                // A NaN let into the sum would spoil the whole frame and the resampler's following
                // output. It adds nothing but still counts in the divisor: NaN and 0.5 in stereo
                // give 0.25.
                if (std::isfinite(x)) {
                    sum += x;
                } else {
                    ++r.nonFiniteSamples;
                }
            }
            // The mean, not the sum, keeps the mix within full scale: 1.0 and 0.5 give 0.75.
            mono[size_t(i)] = sum / float(channels);
        }
        if (!push(mono.data(), size_t(n)))
            return failure(Result::ReadFailed, QStringLiteral("Resampling failed"));
    }

    if (!atEnd) {
        // The upload is full; one more read tells a file that ends right
        // here from a longer one without decoding the rest.
        const sf_count_t n = sf_readf_float(sf, interleaved.data(), chunkFrames);
        // An error in this extra read leaves atEnd false, so the sound counts as cut rather than
        // failed; its uploaded samples are already complete.
        if (n > 0)
            r.framesRead += n;
        else if (readError().isEmpty())
            atEnd = true;
    }
    // The resampler still holds the tail of the sound, which would be lost without this flush.
    if (atEnd && resample && !quantizer.full()) {
        if (!push(nullptr, 0))
            return failure(Result::ReadFailed, QStringLiteral("Resampling failed"));
    }

    if (atEnd) {
        if (r.framesRead == 0)
            return failure(Result::Empty, QString());
        // Judged only at the real end of the data; a full upload stops early and says nothing
        // about the file's length.
        if (knownFrameCount(info.frames) && r.framesRead < info.frames - truncationSlack(info)) {
            return failure(Result::Truncated,
                           QStringLiteral("The file ends after %1 of its %2 frames")
                               .arg(r.framesRead)
                               .arg(info.frames));
        }
        r.sourceSeconds = double(r.framesRead) / info.samplerate;
        // The half sample absorbs rounding: at 44100 Hz 56385 frames make 28192.5 and are not cut,
        // 56386 make 28193 and are.
        r.cut = r.framesRead * ratio > Result::UploadedSamples + 0.5;
    } else {
        r.cut = true;
        // Otherwise sourceSeconds stays -1 and leftOutSeconds reports the length as unknown.
        if (knownFrameCount(info.frames))
            r.sourceSeconds = double(info.frames) / info.samplerate;
    }

    // Starts out as silence, so a short sound needs no padding of its own.
    SoundImage loaded;
    std::copy(samples.begin(), samples.end(), loaded.bytes.begin());
    image = loaded;

    r.status = Result::Loaded;
    r.uploadedSamples = int(samples.size());
    r.uploadedSeconds = double(r.uploadedSamples) / Result::SampleRate;
    r.peak = peakOf(image, r.uploadedSamples);
    return r;
}

} // namespace

namespace {

// Chooses between decode and the byte-for-byte import. The decoder keeps a pointer to source,
// which must outlive it.
Result importOpenFile(FileSource &source, SoundImage &image, const std::function<bool(int percent)> &progress)
{
    SF_VIRTUAL_IO io{sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell};
    SF_INFO info{};
    Sndfile sf(sf_open_virtual(&io, SFM_READ, &info, &source));
    if (!sf) {
        // Comes before the fallback, so that a failing disk is not reported as an unknown format.
        if (source.readError)
            return fileFailure(Result::ReadFailed, source, source.readErrorCode);
        return legacyImport(source.file, image, QString::fromUtf8(sf_strerror(nullptr)));
    }
    if (isModuleNative(info)) {
        // Closes the decoder before importWav reads the same file; the QFile itself stays open, as
        // it belongs to source.
        sf.reset();
        return legacyImport(source.file, image, QString());
    }
    return decode(sf.get(), info, source, image, progress);
}

} // namespace

// A peak of 64 is half of 128 and gives about -6 dB.
double SoundImportResult::peakDecibels() const
{
    return 20 * std::log10(double(peak) / SoundImage::Silence);
}

double SoundImportResult::quietPeakDecibels()
{
    return 20 * std::log10(double(QuietPeak) / SoundImage::Silence);
}

// A 3 second file that fills the upload (28192 / 22050, about 1.28 s) leaves out about 1.72 s.
double SoundImportResult::leftOutSeconds() const
{
    if (!cut)
        return 0;
    if (sourceSeconds < 0)
        return -1;
    return std::max(0.0, sourceSeconds - uploadedSeconds);
}

SoundImportResult importSoundFile(const QString &path, SoundImage &image,
                                  const std::function<bool(int percent)> &progress)
{
    const QFileInfo fileInfo(path);
    if (fileInfo.isDir()) {
        Result r = failure(Result::OpenFailed, QStringLiteral("Is a directory"));
        r.reason = SystemReason(SystemReason::IsDirectory, r.errorMessage);
        return r;
    }

    FileSource source;
    source.file.setFileName(path);
    errno = 0;
    if (!source.file.open(QIODevice::ReadOnly)) {
        // Copied at once, since the calls that build the message may change errno.
        const int code = errno;
        return fileFailure(Result::OpenFailed, source, code);
    }
    // Hashed first, so that a read that fails here leaves the image alone.
    QByteArray sha256;
    errno = 0;
    if (!hashFile(source.file, sha256) || !source.file.seek(0)) {
        const int code = errno;
        return fileFailure(Result::ReadFailed, source, code);
    }
    Result r = importOpenFile(source, image, progress);
    // Set after the import because failure() builds new results; so a decoding failure carries the
    // hash too.
    r.sha256 = sha256;
    return r;
}
