#pragma once

#include "SoundImage.h"

#include <QString>
#include <QtMath> // M_PI, which strict C++ leaves out on mingw

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <vector>

namespace fixtures {

// sample(frame, channel) in -1 .. 1 (or beyond, for float files).
using Signal = std::function<float(long long frame, int channel)>;

// Writes the file in slices through libsndfile, so long fixtures cost no memory.
inline bool writeSound(const QString &path, int format, int rate, int channels,
                       long long frames, const Signal &signal)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    // Integer files clip a full-scale 1.0 instead of wrapping it; float files
    // keep values past full scale as they are.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    constexpr long long Slice = 4096;
    std::vector<float> buffer(static_cast<size_t>(Slice * channels));
    bool ok = true;
    for (long long done = 0; done < frames && ok;) {
        const long long n = std::min(Slice, frames - done);
        for (long long i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c)
                buffer[static_cast<size_t>(i * channels + c)] = signal(done + i, c);
        }
        ok = sf_writef_float(f, buffer.data(), n) == n;
        done += n;
    }
    return sf_close(f) == 0 && ok;
}

inline Signal sine(double frequency, int rate, double amplitude)
{
    return [=](long long frame, int) {
        return static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * frame / rate));
    };
}

inline double level(std::uint8_t byte)
{
    return (byte - 128) / 127.0;
}

// Amplitude of one frequency over image[from .. from+count) at 22050 Hz.
inline double goertzel(const SoundImage &image, int from, int count, double frequency)
{
    const double coeff = 2 * std::cos(2 * M_PI * frequency / 22050.0);
    double s1 = 0;
    double s2 = 0;
    for (int i = from; i < from + count; ++i) {
        const double s = level(image[i]) + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / count;
}

inline double dominantFrequency(const SoundImage &image, int from, int count)
{
    double best = 0;
    double bestAmplitude = -1;
    for (double f = 100; f <= 10000; f += 50) {
        const double a = goertzel(image, from, count, f);
        if (a > bestAmplitude) {
            bestAmplitude = a;
            best = f;
        }
    }
    return best;
}

} // namespace fixtures
