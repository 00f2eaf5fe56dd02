// Times one import and prints what it found; run it under /usr/bin/time -v for
// the peak memory. "make" writes a long 1 kHz stereo fixture to measure with.
#include "SoundFixtures.h"
#include "SoundImage.h"
#include "SoundImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// Returns 0 on success, 1 when writing or importing fails and 2 for wrong arguments, so a script
// can tell a bad call from a bad file. The argument counts include the program name: make takes
// five, import three.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("make")) {
        const QString type = args[4];
        // A type other than flac, mp3 or ogg falls through to 16-bit WAV, so a mistyped name still
        // writes a file.
        const int format = type == QLatin1String("flac") ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                           : type == QLatin1String("mp3") ? SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III
                           : type == QLatin1String("ogg") ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                                          : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // Counted in 64 bits: an int would overflow past about 48,600 seconds at 44,100 frames
        // each. Text that is no number gives 0 frames.
        const long long frames = 44100LL * args[3].toLongLong();
        return fixtures::writeSound(args[2], format, 44100, 2, frames,
                                    fixtures::sine(1000, 44100, 0.5))
                   ? 0
                   : 1;
    }
    if (args.size() != 3 || args[1] != QLatin1String("import")) {
        std::fprintf(stderr, "usage: soundimport-bench make PATH SECONDS wav|flac|ogg|mp3\n"
                             "       soundimport-bench import PATH\n");
        return 2;
    }
    SoundImage image;
    QElapsedTimer timer;
    timer.start();
    // The clock surrounds just this call, so start-up and printing stay out of the figure.
    const SoundImportResult r = importSoundFile(args[2], image);
    const qint64 ms = timer.elapsed();
    std::printf("status %d legacy %d frames read %lld source %.3f s uploaded %.3f s cut %d: %lld ms %s\n",
                int(r.status), int(r.legacy), r.framesRead, r.sourceSeconds, r.uploadedSeconds,
                int(r.cut), ms, qPrintable(r.errorMessage));
    return r.status == SoundImportResult::Loaded ? 0 : 1;
}
