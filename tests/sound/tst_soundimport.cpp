/*
 * Checks importSoundFile from end to end: the tests write sound files into a temporary directory,
 * import them and examine both the returned SoundImportResult and the bytes of the SoundImage.
 * Files come from the encoder behind writeSound, from headers and samples built by hand, or from
 * cut copies of whole files. Many tests fill the image with 0x11 first, so a byte the import left
 * alone can be told from silence and, after a failure, an untouched image can be proved. Tone
 * content is judged by frequency and level, since resampling, dither and lossy codecs rule out
 * comparing bytes; only 8-bit mono 22050 Hz input is held to exact values.
 */
#include "SoundFixtures.h"
#include "SoundImage.h"
#include "SoundImport.h"
#include "WavImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace fixtures;

namespace {

// How many samples an upload carries. The tests expect silence from this index to
// SoundImage::Size, and a sound reaching beyond it to be reported as cut.
constexpr int Uploaded = SoundImportResult::UploadedSamples;

// Lowest byte first, as RIFF stores its numbers, whatever the byte order of the machine: 0x1234
// becomes 34 12 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// The first two bytes of the little-endian 32-bit form are the 16-bit form, so the upper half,
// zero here, is simply dropped.
QByteArray le16(quint16 v)
{
    return le32(v).left(2);
}

// A plain 44-byte PCM header whose sizes say whatever the test wants.
QByteArray wavHeader(int rate, int channels, int bits, quint32 dataBytes)
{
    // Bytes in one frame across its channels: 16-bit stereo gives 2 * 16 / 8 = 4. The byte rate
    // below is built from it.
    const int blockAlign = channels * bits / 8;
    // The RIFF size leaves out its own 8 leading bytes, hence 44 - 8 = 36 plus the data. Both
    // sizes follow dataBytes and not the samples appended later, which lets badInput write headers
    // that claim too much or too little.
    QByteArray h = "RIFF" + le32(36 + dataBytes) + "WAVE" + "fmt " + le32(16);
    h += le16(1) + le16(quint16(channels)) + le32(quint32(rate)) + le32(quint32(rate * blockAlign))
         + le16(quint16(blockAlign)) + le16(quint16(bits));
    h += "data" + le32(dataBytes);
    return h;
}

// A 1 kHz tone as raw mono samples, to go behind wavHeader. The peak of 16000 is just under half
// of full scale, so rounding can't overflow 16 bits. Going through qint16 keeps negative values in
// two's complement: -1 is stored as FF FF.
QByteArray pcm16Sine(int rate, int frames)
{
    QByteArray data;
    for (int i = 0; i < frames; ++i)
        data += le16(quint16(qint16(std::lround(16000 * std::sin(2 * M_PI * 1000.0 * i / rate)))));
    return data;
}

// True only when the file opened and the whole array was accepted. An empty array counts as
// success and leaves an empty file, which the "empty" case of badInput needs. The file closes on
// return, so the import can open it next.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Keeps the leading part of a file, with keep as a fraction from 0 to 1 and the byte count rounded
// down. The header at the front survives and still describes the whole sound, which is the damage
// the tests want.
bool truncateCopy(const QString &from, const QString &to, double keep)
{
    QFile f(from);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    return writeBytes(to, all.left(qsizetype(all.size() * keep)));
}

// Checks from the given index to the end of the image, not just to the end of the upload, so
// leftovers behind a short sound are found too. A start at SoundImage::Size is trivially true.
bool isAllSilence(const SoundImage &image, int from)
{
    for (int i = from; i < SoundImage::Size; ++i) {
        if (image[i] != SoundImage::Silence)
            return false;
    }
    return true;
}

// Gives an image a known content before an import. The tests use 0x11, which is not the silence
// value, so bytes that were never written stand out.
SoundImage filledWith(std::uint8_t value)
{
    SoundImage image;
    image.bytes.fill(value);
    return image;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a test once for each row of its
// _data slot. The rows share one object, and with it the directory and the file counter.
class TestSoundImport : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object goes, so the tests don't clean up after
    // themselves.
    QTemporaryDir dir;
    int fileNumber = 0;

    // The counter moves on with each call, giving s1.wav, s2.flac and so on, so a test or data row
    // can't pick up a file left by an earlier one.
    QString newPath(const QString &extension)
    {
        return dir.filePath(QStringLiteral("s%1.%2").arg(++fileNumber).arg(extension));
    }

private slots:
    // Qt runs this once before the tests and skips them when it fails, so they can rely on a
    // directory that can be written.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void sineSurvives_data();
    void sineSurvives();
    void soundStartsAtIndexZero();
    void silenceStaysSilence();
    void nearlySilent_data();
    void nearlySilent();
    void fullScaleNeverWraps_data();
    void fullScaleNeverWraps();
    void nonFiniteSamplesPlayAsSilence();
    void shortSoundIsNotCut();
    void moduleNativeWavIsImportedAsBefore_data();
    void moduleNativeWavIsImportedAsBefore();
    void badInput_data();
    void badInput();
    void mp3ShortOfItsHeaderLoads();
    void sevenHourFileStopsEarly();
    void progressAndCancel();
};

void TestSoundImport::sineSurvives_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("firstChannelOnly");
    QTest::addColumn<double>("sourceSlack");  // lossy codecs and ADPCM blocks pad or trim a little

    QTest::newRow("wav 44.1 kHz 16-bit stereo")
        << "wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2 << false << 0.0;
    QTest::newRow("wav 48 kHz float mono")
        << "wav" << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 48000 << 1 << false << 0.0;
    // This row and the two 22050 Hz WAV rows below each differ from the module's own format in one
    // property: rate, sample width or channel count. They must take the decoding path, as the
    // check that legacy is false confirms.
    QTest::newRow("wav 8 kHz 8-bit mono")
        << "wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 8000 << 1 << false << 0.0;
    QTest::newRow("wav 22050 Hz 16-bit mono, no resampling")
        << "wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 22050 << 1 << false << 0.0;
    QTest::newRow("wav 22050 Hz 8-bit stereo")
        << "wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 22050 << 2 << false << 0.0;
    QTest::newRow("wav 48 kHz float 6 channels")
        << "wav" << (SF_FORMAT_WAVEX | SF_FORMAT_FLOAT) << 48000 << 6 << false << 0.0;
    QTest::newRow("flac 44.1 kHz 16-bit stereo")
        << "flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 44100 << 2 << false << 0.0;
    QTest::newRow("flac 96 kHz 24-bit mono")
        << "flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << 96000 << 1 << false << 0.0;
    QTest::newRow("ogg vorbis 44.1 kHz stereo")
        << "ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 44100 << 2 << false << 0.0;
    QTest::newRow("ogg opus 48 kHz stereo")
        << "opus" << (SF_FORMAT_OGG | SF_FORMAT_OPUS) << 48000 << 2 << false << 0.02;
    // 0.06 s at 44.1 kHz is 2646 frames, a little over two MP3 frames of 1152 samples: room for
    // the padding an encoder adds.
    QTest::newRow("mp3 44.1 kHz stereo")
        << "mp3" << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 44100 << 2 << false << 0.06;
    QTest::newRow("aiff 32 kHz 16-bit mono")
        << "aiff" << (SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << 32000 << 1 << false << 0.0;
    QTest::newRow("au 16 kHz 16-bit mono")
        << "au" << (SF_FORMAT_AU | SF_FORMAT_PCM_16) << 16000 << 1 << false << 0.0;
    QTest::newRow("caf 44.1 kHz ALAC stereo")
        << "caf" << (SF_FORMAT_CAF | SF_FORMAT_ALAC_16) << 44100 << 2 << false << 0.0;
    QTest::newRow("w64 96 kHz double stereo")
        << "w64" << (SF_FORMAT_W64 | SF_FORMAT_DOUBLE) << 96000 << 2 << false << 0.0;
    QTest::newRow("rf64 11025 Hz 24-bit mono")
        << "rf64" << (SF_FORMAT_RF64 | SF_FORMAT_PCM_24) << 11025 << 1 << false << 0.0;
    QTest::newRow("wav 8 kHz a-law mono")
        << "wav" << (SF_FORMAT_WAV | SF_FORMAT_ALAW) << 8000 << 1 << false << 0.0;
    QTest::newRow("wav 22050 Hz IMA ADPCM mono")
        << "wav" << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 22050 << 1 << false << 0.03;
    // The other channel is silent, so averaging two channels turns the level of 0.5 into 0.25. An
    // import that took just the first channel would show 0.5 and fail.
    QTest::newRow("stereo with the sound on the left only: mixed, so half the level")
        << "wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2 << true << 0.0;
}

// A 1 kHz tone of 1.5 s: still 1 kHz, at its level, and cut at the upload's end.
void TestSoundImport::sineSurvives()
{
    QFETCH(QString, extension);
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(bool, firstChannelOnly);
    QFETCH(double, sourceSlack);

    const double amplitude = 0.5;
    const QString path = newPath(extension);
    const Signal tone = sine(1000, rate, amplitude);
    // One and a half seconds, 66150 frames at 44.1 kHz, become about 33075 samples at 22050 Hz.
    // That is more than an upload holds, so every row must come back cut. For 11025 Hz the half
    // frame is rounded away, which is why the length is checked against frames and not against
    // 1.5.
    const int frames = rate * 3 / 2;
    QVERIFY(writeSound(path, format, rate, channels, frames,
                       [&](long long frame, int channel) {
                           return firstChannelOnly && channel > 0 ? 0.0f : tone(frame, channel);
                       }));

    SoundImage image = filledWith(0x11);
    const SoundImportResult r = importSoundFile(path, image);

    QCOMPARE(r.status, SoundImportResult::Loaded);
    QVERIFY(!r.legacy);
    QCOMPARE(r.sourceRate, rate);
    QCOMPARE(r.sourceChannels, channels);
    QCOMPARE(r.uploadedSamples, Uploaded);
    QCOMPARE(r.uploadedSeconds, Uploaded / 22050.0);
    QVERIFY(r.cut);
    QVERIFY(!r.nearlySilent());
    // With a slack of 0 the length must be exact but for floating-point rounding, which the 1e-9
    // covers.
    QVERIFY2(std::fabs(r.sourceSeconds - double(frames) / rate) <= sourceSlack + 1e-9,
             qPrintable(QString::number(r.sourceSeconds)));
    QVERIFY(std::fabs(r.leftOutSeconds() - (r.sourceSeconds - r.uploadedSeconds)) < 1e-9);
    QVERIFY(isAllSilence(image, Uploaded));

    // 22050 samples are exactly 1000 periods of 1 kHz, so no leakage.
    QCOMPARE(dominantFrequency(image, 2000, 22050), 1000.0);
    // Mixing divides the one sounding channel by the number of channels. When all carry the same
    // tone, their average keeps its level.
    const double expected = firstChannelOnly ? amplitude / channels : amplitude;
    const double got = goertzel(image, 2000, 22050, 1000);
    // Ratio of levels in decibels. A limit of 1 dB lets an expected 0.5 come out between about
    // 0.45 and 0.56; a level wrongly halved would be 6 dB off.
    const double dB = 20 * std::log10(got / expected);
    QVERIFY2(std::fabs(dB) < 1.0, qPrintable(QStringLiteral("level off by %1 dB").arg(dB)));
}

// The resampler's own delay must not shift the sound: a tone that starts
// 0.1 s into the file starts at index 2205.
void TestSoundImport::soundStartsAtIndexZero()
{
    const QString path = newPath("wav");
    const Signal tone = sine(1000, 44100, 0.5);
    // The first 4410 frames are silent, and halving the rate puts the onset at 4410 / 2 = 2205.
    // The whole second gives 22050 samples, short enough not to be cut.
    QVERIFY(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100,
                       [&](long long frame, int c) { return frame < 4410 ? 0.0f : tone(frame, c); }));

    SoundImage image;
    const SoundImportResult r = importSoundFile(path, image);
    QCOMPARE(r.status, SoundImportResult::Loaded);
    QCOMPARE(r.uploadedSamples, 22050);
    QVERIFY(!r.cut);

    // Stays -1 when nothing louder is found, which is 2206 away from the expected index and so
    // fails the check below instead of passing by chance.
    int onset = -1;
    for (int i = 0; i < r.uploadedSamples && onset < 0; ++i) {
        // More than 8 steps from the middle is well above a dither step and well below the tone's
        // peak of about 64, so the tone's first rise is what sets the onset.
        if (std::abs(image[i] - 128) > 8)
            onset = i;
    }
    QVERIFY2(std::abs(onset - 2205) <= 3, qPrintable(QString::number(onset)));
    // Ends 55 samples before the onset, since a resampling filter can ring slightly ahead of a
    // sudden start. Up to there, one step either way is allowed for dither.
    for (int i = 0; i < 2150; ++i)
        QVERIFY2(std::abs(image[i] - 128) <= 1, qPrintable(QString::number(i)));
}

// Digital silence must come out as exact silence: the last check starts at index 0 and allows no
// dither step. It also proves that the 0x11 filling was overwritten throughout. Two seconds are
// too long for an upload, so cut is set although there is nothing to hear.
void TestSoundImport::silenceStaysSilence()
{
    const QString path = newPath("flac");
    QVERIFY(writeSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 88200,
                       [](long long, int) { return 0.0f; }));

    SoundImage image = filledWith(0x11);
    const SoundImportResult r = importSoundFile(path, image);

    QCOMPARE(r.status, SoundImportResult::Loaded);
    QVERIFY(r.silent());
    QVERIFY(r.cut);
    QCOMPARE(r.sourceSeconds, 2.0);
    QVERIFY(isAllSilence(image, 0));
}

void TestSoundImport::nearlySilent_data()
{
    // Two parts split by a colon: how the file is made, then its level, given in steps for "u8"
    // and in dBFS for "tone".
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("peakAtLeast");
    QTest::addColumn<int>("peakAtMost");
    QTest::addColumn<bool>("nearlySilent");

    // The module's own format goes byte for byte: its peak is exact.
    QTest::newRow("8-bit 22050 Hz mono, all 0x80") << "u8:0" << 0 << 0 << true;
    QTest::newRow("8-bit 22050 Hz mono, three steps at most") << "u8:3" << 3 << 3 << true;
    // The limit itself counts as heard: 4 steps is no longer nearly silent, while 3 still is.
    QTest::newRow("8-bit 22050 Hz mono, four steps: heard") << "u8:4" << 4 << 4 << false;
    // One sample of 22050 is enough, as the peak decides and not an average. The distance of 128
    // exists only downwards, from 128 to 0; upwards the range ends at 127.
    QTest::newRow("8-bit 22050 Hz mono, one full-scale click") << "u8:click" << 128 << 128 << false;
    // Decoded: the level plus the dither's step.
    QTest::newRow("16-bit tone at -40 dBFS") << "tone:-40" << 1 << 3 << true;
    // -20 dBFS is a tenth of full scale, 0.1 * 128 = 12.8 steps, so 12 to 15 leaves room for
    // rounding and dither. The row above works the same way: 0.01 * 128 = 1.28.
    QTest::newRow("16-bit tone at -20 dBFS") << "tone:-20" << 12 << 15 << false;
}

// A (nearly) silent sound is told before it goes: the loudest sample's
// distance from silence, held against 4 of 128 steps (-30 dBFS).
void TestSoundImport::nearlySilent()
{
    QFETCH(QString, kind);
    QFETCH(int, peakAtLeast);
    QFETCH(int, peakAtMost);
    QFETCH(bool, nearlySilent);

    const QString path = newPath("wav");
    const QString level = kind.section(':', 1);
    if (kind.startsWith("u8")) {
        QByteArray samples(22050, char(SoundImage::Silence));
        if (level == "click") {
            samples[11000] = 0;
        } else {
            // Every third sample leaves silence, by turns below and above it: with level 3, index
            // 0 holds 0x7D and index 3 holds 0x83. Both directions have to count towards the peak.
            for (int i = 0; i < samples.size(); i += 3)
                samples[i] = char(SoundImage::Silence + (i % 2 ? level.toInt() : -level.toInt()));
        }
        QVERIFY(writeBytes(path, wavHeader(22050, 1, 8, quint32(samples.size())) + samples));
    } else {
        // From decibels to a factor: -20 gives 10^-1 = 0.1, and -40 gives 0.01.
        const double amplitude = std::pow(10.0, level.toDouble() / 20);
        QVERIFY(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100, sine(440, 44100, amplitude)));
    }

    SoundImage image;
    const SoundImportResult r = importSoundFile(path, image);
    QCOMPARE(r.status, SoundImportResult::Loaded);
    QVERIFY2(r.peak >= peakAtLeast && r.peak <= peakAtMost, qPrintable(QString::number(r.peak)));
    QCOMPARE(r.nearlySilent(), nearlySilent);
    QCOMPARE(r.silent(), r.peak == 0);
    // Works the peak out again from the image itself, so the reported value must describe the
    // bytes that will be sent and not the samples before conversion. The bytes widen to int before
    // the subtraction, so values below silence give a proper distance.
    int loudest = 0;
    for (int i = 0; i < r.uploadedSamples; ++i)
        loudest = std::max(loudest, std::abs(image[i] - int(SoundImage::Silence)));
    QCOMPARE(r.peak, loudest);
}

void TestSoundImport::fullScaleNeverWraps_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<float>("peak");
    QTest::addColumn<int>("shape");  // 0 square, 1 positive DC, 2 negative DC

    const int pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const int flt = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // A file that never exceeds full scale can still do so after resampling: filtering a square
    // wave makes it overshoot at its edges. The float rows go over the limit already in the file.
    QTest::newRow("16-bit full-scale square, resampler overshoot") << pcm16 << 1.0f << 0;
    QTest::newRow("float square at twice full scale") << flt << 2.0f << 0;
    QTest::newRow("16-bit positive full scale") << pcm16 << 1.0f << 1;
    QTest::newRow("16-bit negative full scale") << pcm16 << 1.0f << 2;
    QTest::newRow("float positive at four times full scale") << flt << 4.0f << 1;
}

// A value beyond the 8-bit range must stop at its end. Wrapped around, a loud positive peak would
// turn into a negative one and be heard as a crack.
void TestSoundImport::fullScaleNeverWraps()
{
    QFETCH(int, format);
    QFETCH(float, peak);
    QFETCH(int, shape);

    const int rate = 44100;
    const QString path = newPath("wav");
    QVERIFY(writeSound(path, format, rate, 1, rate, [&](long long frame, int) {
        if (shape == 1)
            return peak;
        if (shape == 2)
            return -peak;
        return (frame % 44) < 22 ? peak : -peak;  // 1002 Hz
    }));

    SoundImage image;
    const SoundImportResult r = importSoundFile(path, image);
    QCOMPARE(r.status, SoundImportResult::Loaded);

    if (shape != 0) {
        // Past the first few samples the resampler settles on the level.
        for (int i = 50; i < 22000; ++i) {
            // Constant input should sit at the end of the range. A positive level may fall one
            // step short of 255 and a negative one may lie up to two steps above 0, while a
            // wrapped value would land far away.
            if (shape == 1 ? image[i] < 254 : image[i] > 2)
                QFAIL(qPrintable(QStringLiteral("index %1 holds %2").arg(i).arg(image[i])));
        }
        return;
    }
    // Inside each half period the sign must hold; a wrapped peak would drop
    // to the other end of the range there.
    int highs = 0;
    int lows = 0;
    for (int i = 100; i < 22000; ++i) {
        // Where output sample i lies within the square's period, from 0 to 1. The square has 44100
        // / 44 periods a second, which makes 22 output samples a period: sample 113 is at 113 / 22
        // = 5.136, so phase 0.136, in the high half.
        const double phase = std::fmod(i * (rate / 44.0) / 22050.0, 1.0);
        // The windows stay a tenth of a period away from each edge, where the filtered signal
        // passes through the middle and its value says nothing about wrapping.
        if (phase > 0.1 && phase < 0.4) {
            QVERIFY2(image[i] >= 200, qPrintable(QString::number(i)));
            highs += image[i] == 255;
        } else if (phase > 0.6 && phase < 0.9) {
            QVERIFY2(image[i] <= 55, qPrintable(QString::number(i)));
            lows += image[i] <= 1;
        }
    }
    // About 6 of 22 samples fall into each window, near 5970 in all. Over 1000 at the very end of
    // the range shows that the signal really reached the limit; otherwise the test could pass on a
    // sound that was merely too quiet to wrap.
    QVERIFY(highs > 1000);
    QVERIFY(lows > 1000);
}

void TestSoundImport::nonFiniteSamplesPlayAsSilence()
{
    const int rate = 48000;
    const QString path = newPath("wav");
    const Signal tone = sine(1000, rate, 0.5);
    QVERIFY(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 2, rate, [&](long long frame, int c) {
        // The second of sound has 12 such frames, with NaN on one channel and infinity on the
        // other, which makes 24 bad samples.
        if (frame % 4000 == 100)
            return c == 0 ? std::numeric_limits<float>::quiet_NaN()
                          : std::numeric_limits<float>::infinity();
        // Another 12 frames with a single bad sample each, next to a channel that keeps its tone.
        // The total is 24 + 12 = 36.
        if (frame % 4000 == 2100 && c == 1)
            return -std::numeric_limits<float>::infinity();
        return tone(frame, c);
    }));

    SoundImage image;
    const SoundImportResult r = importSoundFile(path, image);

    QCOMPARE(r.status, SoundImportResult::Loaded);
    // Counts samples and not frames, so a frame bad on both channels adds two. framesRead still
    // covers the whole file: bad values are replaced and not left out, which would shorten the
    // sound.
    QCOMPARE(r.nonFiniteSamples, 36LL);
    QCOMPARE(r.framesRead, 48000LL);
    // A NaN or Inf reaching the resampler would smear over the whole sound.
    for (int i = 0; i < r.uploadedSamples; ++i)
        QVERIFY2(image[i] > 40 && image[i] < 216, qPrintable(QString::number(i)));
    // The gaps are too few to displace the tone. The bounds above fit a tone swinging about 64
    // steps around 128, from 64 to 192, with some margin for the jumps at replaced samples.
    QCOMPARE(dominantFrequency(image, 0, 22050), 1000.0);
}

void TestSoundImport::shortSoundIsNotCut()
{
    const QString path = newPath("ogg");
    QVERIFY(writeSound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1, 22050, sine(1000, 44100, 0.5)));

    SoundImage image = filledWith(0x11);
    const SoundImportResult r = importSoundFile(path, image);

    QCOMPARE(r.status, SoundImportResult::Loaded);
    QVERIFY(!r.cut);
    QCOMPARE(r.sourceSeconds, 0.5);
    // 22050 frames at 44.1 kHz halve to 11025. One sample either way is left for rounding at the
    // resampler's end.
    QVERIFY(std::abs(r.uploadedSamples - 11025) <= 1);
    QCOMPARE(r.uploadedSeconds, r.uploadedSamples / 22050.0);
    QVERIFY(isAllSilence(image, r.uploadedSamples));
    // A sample from the middle shows that the sound was written. The silence check before it
    // covers just the part behind the sound.
    QVERIFY(image[r.uploadedSamples / 2] != 0x11);
}

void TestSoundImport::moduleNativeWavIsImportedAsBefore_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("cut");
    // Odd in each row: WAV data is padded to an even length, and the old import drops one byte of
    // it.
    QTest::addColumn<int>("copied");  // bytes behind the skipped ones, the file's length for the old import

    QTest::newRow("one second") << 22050 << false << 22049;
    QTest::newRow("one index short of the upload") << Uploaded - 2 << false << Uploaded - 3;
    // An odd count gets a pad byte, and the old import counts that too: Uploaded - 1 samples plus
    // 1 pad less the dropped byte is Uploaded - 1. The row below reaches the same number without a
    // pad.
    QTest::newRow("its pad byte lands one past the upload") << Uploaded - 1 << true << Uploaded - 1;
    QTest::newRow("one more than the upload") << Uploaded << true << Uploaded - 1;
    QTest::newRow("more than the image holds") << 40000 << true << 39999;
}

// An 8-bit mono 22050 Hz WAV is exactly what the module plays: it keeps
// going through the old import, byte for byte, lead-in and caption index too.
void TestSoundImport::moduleNativeWavIsImportedAsBefore()
{
    QFETCH(int, samples);
    QFETCH(bool, cut);
    QFETCH(int, copied);

    const QString path = newPath("wav");
    {
        // The block closes the writer before the file is read. Header sizes are final only after
        // sf_close.
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
        SNDFILE *f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
        QVERIFY(f);
        QByteArray bytes(samples, '\0');
        // Values from 1 to 251 that repeat only after 251 samples, as 7 and 251 share no factor. A
        // shift by one byte therefore changes the image, which a constant or a slow wave could
        // hide.
        for (int i = 0; i < samples; ++i)
            bytes[i] = static_cast<char>(1 + (i * 7) % 251);
        QCOMPARE(sf_write_raw(f, bytes.constData(), samples), sf_count_t(samples));
        QCOMPARE(sf_close(f), 0);
    }

    // Both images start with the same filling, so comparing them whole also shows whether the two
    // imports leave the same bytes untouched.
    SoundImage expected = filledWith(0x11);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const WavImportResult old = importWav(file, expected);
    QCOMPARE(old.status, WavImportResult::Loaded);

    SoundImage image = filledWith(0x11);
    const SoundImportResult r = importSoundFile(path, image);

    QCOMPARE(r.status, SoundImportResult::Loaded);
    QVERIFY(r.legacy);
    QCOMPARE(r.legacyFinalIndex, old.finalIndex);
    QVERIFY(image.bytes == expected.bytes);
    QCOMPARE(image[0], SoundImage::Silence);
    // Index 2 holds the second sample, 1 + 7 = 8. The first one, 1, must not turn up there.
    QCOMPARE(image[2], std::uint8_t{8});  // the old import drops the first sample byte
    QCOMPARE(r.cut, cut);
    QCOMPARE(r.sourceSeconds, copied / 22050.0);
    // The old import's final index can lie beyond the upload, as with 40000 samples; the reported
    // count stops at Uploaded.
    QCOMPARE(r.uploadedSamples, std::min(Uploaded, old.finalIndex));
}

void TestSoundImport::badInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<QString>("error");  // a part of errorMessage
    QTest::addColumn<double>("seconds");  // sourceSeconds when it loads

    using R = SoundImportResult;
#ifdef Q_OS_WIN
    // Windows words the reason itself: ERROR_FILE_NOT_FOUND's text.
    QTest::newRow("missing file") << "missing" << int(R::OpenFailed) << false << qt_error_string(2) << 0.0;
#else
    QTest::newRow("missing file") << "missing" << int(R::OpenFailed) << false << "No such file" << 0.0;
#endif
    QTest::newRow("directory") << "directory" << int(R::OpenFailed) << false << "directory" << 0.0;
    QTest::newRow("unreadable file") << "unreadable" << int(R::OpenFailed) << false << "ermission" << 0.0;
    // Here and in the other rows with legacy set, the old import has the last word, so the status
    // and message expected are its own.
    QTest::newRow("empty file: the old import's answer")
        << "empty" << int(R::ReadFailed) << true << "Read beyond end of file" << 0.0;
    QTest::newRow("not a sound, no dat marker")
        << "text" << int(R::UnknownFormat) << true << "not recognised" << 0.0;
    QTest::newRow("not a sound but a dat marker: the old import takes it")
        << "marker" << int(R::Loaded) << true << "" << 1 / 22050.0;
    QTest::newRow("16-bit wav without samples") << "emptywav" << int(R::Empty) << false << "" << 0.0;
    QTest::newRow("float wav without samples") << "emptyfloat" << int(R::Empty) << false << "" << 0.0;
    QTest::newRow("flac cut in half") << "flac50" << int(R::ReadFailed) << false << "lost sync" << 0.0;
    QTest::newRow("flac cut in its first frame") << "flac2" << int(R::ReadFailed) << false << "lost sync" << 0.0;
    QTest::newRow("ogg vorbis cut in half")
        << "ogg50" << int(R::UnknownFormat) << true << "malformed" << 0.0;
    // Half a file missing is reported as truncated, while mp3ShortOfItsHeaderLoads expects a loss
    // of 3 percent to load.
    QTest::newRow("mp3 cut in half") << "mp350" << int(R::Truncated) << false << "frames" << 0.0;
    QTest::newRow("wav header claims ten times its samples: the samples there count")
        << "wavlong" << int(R::Loaded) << false << "" << 0.5;
    QTest::newRow("wav header claims fewer samples than it has: the header counts")
        << "wavshort" << int(R::Loaded) << false << "" << 0.25;
}

void TestSoundImport::badInput()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(bool, legacy);
    QFETCH(QString, error);
    QFETCH(double, seconds);

    QString path = newPath("x");
    const Signal tone = sine(1000, 44100, 0.5);
    if (kind == "missing") {
        path = dir.filePath("nothing here.wav");
    } else if (kind == "directory") {
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        path = dir.filePath("sub");
    } else if (kind == "unreadable") {
        // Apart from its permissions the file is a valid sound of 4410 samples, 8820 bytes, so a
        // failure can only come from opening it.
        QVERIFY(writeBytes(path, wavHeader(44100, 1, 16, 8820) + pcm16Sine(44100, 4410)));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // Some accounts, root above all, read files whatever their permission bits say. The case
        // can't be set up there, so it is skipped and not failed.
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
    } else if (kind == "empty") {
        QVERIFY(writeBytes(path, QByteArray()));
    } else if (kind == "text") {
        QVERIFY(writeBytes(path, QByteArray(400, 'x')));
    } else if (kind == "marker") {
        // Six bytes follow the marker before the single sample 0x5A. In a real WAV they would be
        // the last letter of "data", four size bytes and the sample that the old import drops. One
        // byte remains, hence the expected 1 / 22050 s.
        QVERIFY(writeBytes(path, "dat123456\x5A"));
    } else if (kind == "emptywav") {
        QVERIFY(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0, tone));
    } else if (kind == "emptyfloat") {
        QVERIFY(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, 0, tone));
    } else if (kind.startsWith("flac") || kind.startsWith("ogg") || kind.startsWith("mp3")) {
        const bool flac = kind.startsWith("flac");
        const bool ogg = kind.startsWith("ogg");
        const int format = flac ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                           : ogg ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                 : SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        const QString whole = newPath("whole");
        QVERIFY(writeSound(whole, format, 44100, 2, 44100, tone));
        // The number at the end of the kind is the percentage kept: "flac50" and "mp350" keep
        // half, "flac2" keeps 2 percent.
        QVERIFY(truncateCopy(whole, path, kind.endsWith("50") ? 0.5 : 0.02));
    } else if (kind == "wavlong") {
        // The header promises 441000 bytes, 220500 samples or 5 s, but 22050 samples follow, which
        // is the 0.5 s expected.
        QVERIFY(writeBytes(path, wavHeader(44100, 1, 16, 441000) + pcm16Sine(44100, 22050)));
    } else if (kind == "wavshort") {
        // 22050 bytes are 11025 samples, or 0.25 s. The file holds twice as many, and the rest
        // must be ignored.
        QVERIFY(writeBytes(path, wavHeader(44100, 1, 16, 22050) + pcm16Sine(44100, 22050)));
    } else {
        QFAIL("unknown kind");
    }

    SoundImage image = filledWith(0x11);
    const SoundImportResult r = importSoundFile(path, image);

    QCOMPARE(int(r.status), status);
    QCOMPARE(r.legacy, legacy);
    QVERIFY2(r.errorMessage.contains(error, Qt::CaseInsensitive), qPrintable(r.errorMessage));
    if (status != SoundImportResult::Loaded) {
        // Any message contains an empty string, so the check above proves nothing for rows without
        // an expected error. This one demands that such a failure really comes without a message.
        QVERIFY(!error.isEmpty() || r.errorMessage.isEmpty());
        // A failed import must leave the caller's image as it was, so a sound loaded earlier
        // survives a bad file.
        QVERIFY(image.bytes == filledWith(0x11).bytes);
        return;
    }
    QVERIFY(!r.cut);
    QCOMPARE(r.sourceSeconds, seconds);
    QVERIFY(image[r.uploadedSamples - 1] != 0x11);
    QVERIFY(isAllSilence(image, r.uploadedSamples));
}

// An encoder's MP3 tells its length in its first frame (the LAME tag), and
// downloads and tag editors often leave a file a little shorter than that:
// a few percent missing still loads, as far as the file goes.
void TestSoundImport::mp3ShortOfItsHeaderLoads()
{
    // A second: shorter than the module holds, so that all of it is decoded.
    // libsndfile encodes with LAME and writes its tag, with the length, at
    // the close.
    const QString whole = newPath("mp3");
    QVERIFY(writeSound(whole, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1, 44100, sine(1000, 44100, 0.5)));

    const QString path = newPath("mp3");
    // Drops the last 3 percent, audio data only; the tag in the first frame stays and keeps
    // claiming the full length.
    QVERIFY(truncateCopy(whole, path, 0.97));
    SF_INFO info{};
    SNDFILE *f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    QVERIFY(f);
    sf_close(f);
    // The header still claims the whole second.
    QVERIFY2(info.frames >= 44100, qPrintable(QString::number(info.frames)));

    SoundImage image = filledWith(0x11);
    const SoundImportResult r = importSoundFile(path, image);
    QCOMPARE(int(r.status), int(SoundImportResult::Loaded));
    QVERIFY2(r.errorMessage.isEmpty(), qPrintable(r.errorMessage));
    // What was there: less than the header's length, most of it.
    QVERIFY(!r.cut);
    // Shorter than claimed proves that the length was taken from what was decoded and not from the
    // header. Above 0.9 s proves that decoding went on to near the end of the cut file.
    QVERIFY2(r.sourceSeconds < double(info.frames) / 44100 && r.sourceSeconds > 0.9,
             qPrintable(QString::number(r.sourceSeconds)));
    QVERIFY(image[0] != 0x11);
}

// A 7-hour WAV: only its start is decoded, its length comes from the header.
// All but the first second is a hole in a sparse file, so it costs no disk.
void TestSoundImport::sevenHourFileStopsEarly()
{
    const int rate = 8000;
    // 201,600,000 frames. Their 403,200,000 bytes fit the 32-bit size field of a WAV header.
    const quint32 frames = 7u * 3600u * rate;
    const QString path = newPath("wav");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(wavHeader(rate, 1, 16, frames * 2));
        // One second of tone is 22050 samples after resampling, just the stretch that the
        // frequency check below looks at. What follows in the image comes from the hole, which
        // reads as zeros.
        f.write(pcm16Sine(rate, rate));
        QVERIFY(f.resize(44 + qint64(frames) * 2));
    }

    QElapsedTimer timer;
    timer.start();
    SoundImage image;
    const SoundImportResult r = importSoundFile(path, image);

    QCOMPARE(r.status, SoundImportResult::Loaded);
    QVERIFY(r.cut);
    QCOMPARE(r.sourceSeconds, 25200.0);
    QCOMPARE(r.uploadedSamples, Uploaded);
    // Filling the upload takes under 1.5 s of sound, fewer than 12,000 frames at 8 kHz. The bound
    // leaves room for reading in blocks but not for running through the file.
    QVERIFY2(r.framesRead < 100000, qPrintable(QString::number(r.framesRead)));
    QCOMPARE(dominantFrequency(image, 0, 22050), 1000.0);
    qInfo("7-hour file imported in %lld ms", timer.elapsed());
}

void TestSoundImport::progressAndCancel()
{
    const QString path = newPath("flac");
    QVERIFY(writeSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 44100 * 3, sine(1000, 44100, 0.5)));

    QList<int> seen;
    SoundImage image;
    SoundImportResult r = importSoundFile(path, image, [&](int percent) {
        seen << percent;
        return true;
    });
    QCOMPARE(r.status, SoundImportResult::Loaded);
    QVERIFY(seen.size() > 3);
    QCOMPARE(seen.first(), 0);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    // The last report need not be 100, so a caller must take the return of the import, and not the
    // percentage, as the sign that it has finished.
    QVERIFY(seen.last() <= 100 && seen.last() >= 80);

    for (int stopAt : {0, 50}) {
        SoundImage kept = filledWith(0x11);
        int calls = 0;
        // Returning false stops the import. With stopAt 0 the first report, 0, is already refused,
        // so exactly one call is made; with 50 the import runs on until a report reaches 50.
        r = importSoundFile(path, kept, [&](int percent) {
            ++calls;
            return percent < stopAt;
        });
        QCOMPARE(r.status, SoundImportResult::Cancelled);
        // Even when stopped halfway, no part of the new sound may have reached the image.
        QVERIFY(kept.bytes == filledWith(0x11).bytes);
        QVERIFY(stopAt == 0 ? calls == 1 : calls > 1);
    }
}

// Provides a main with a QCoreApplication, so the tests run without a display. The moc file has to
// be included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSoundImport)
#include "tst_soundimport.moc"
