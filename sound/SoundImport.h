#pragma once

#include "SystemReason.h"

#include <QByteArray>
#include <QString>

#include <functional>

class SoundImage;

struct SoundImportResult
{
    enum Status {
        Loaded,         // image replaced
        OpenFailed,     // missing, a directory, or not readable
        UnknownFormat,  // neither the decoder nor the old "dat" import knows the file
        ReadFailed,     // the decoder or the old import failed part-way
        Truncated,      // decoded to its end, but the file ends before the length its header gives
        Empty,          // a known format without a single sample
        Cancelled,      // progress returned false
    };

    // The playback rate of the module and the part of the image the upload sends.
    static constexpr int SampleRate = 22050;
    static constexpr int UploadedSamples = 28192;
    // A sound whose loudest sample lies fewer steps than this from silence
    // (0x80) is nearly silent: below -30 dBFS (4 of 8-bit's 128 steps), a
    // level crossing's speaker would hardly be heard.
    static constexpr int QuietPeak = 4;

    Status status = OpenFailed;
    QString errorMessage;  // the decoder's or the file's own words, for the log and the dialog
    SystemReason reason;   // OpenFailed, and ReadFailed where the file itself failed: why

    // The file went through the old byte-for-byte import (WavImport): either
    // the decoder cannot read it, or it is already 8-bit unsigned mono at
    // 22050 Hz. legacyFinalIndex is then that import's finalIndex, for the length caption.
    bool legacy = false;
    int legacyFinalIndex = 0;

    // Set on Loaded, both paths.
    int uploadedSamples = 0;     // indices 0 .. uploadedSamples-1 of the image hold sound that is sent
    double uploadedSeconds = 0;  // uploadedSamples / SampleRate
    double sourceSeconds = -1;   // the file's own length; negative when the file does not tell
    bool cut = false;            // the file has more sound than the upload sends
    int peak = 0;                // the uploaded samples' largest distance from 0x80, 0 to 128
    QByteArray sha256;           // of the whole file, for the record of an upload

    // Decoded path only.
    int sourceRate = 0;
    int sourceChannels = 0;
    int sourceFormat = 0;             // libsndfile's SF_FORMAT_* word
    long long framesRead = 0;         // source frames actually decoded
    long long nonFiniteSamples = 0;   // NaN/Inf samples of a float file, played as silence

    bool silent() const { return peak == 0; }
    bool nearlySilent() const { return peak < QuietPeak; }
    // The loudest sample in decibels below full scale (128 steps); 0 gives -inf.
    double peakDecibels() const;
    // QuietPeak in decibels below full scale: -30.1.
    static double quietPeakDecibels();
    // The seconds of the file's sound that a cut leaves out; negative when
    // the file does not tell its length.
    double leftOutSeconds() const;
    // A file whose content is damaged or ends early, as opposed to one the
    // system could not read.
    bool damaged() const { return status == Truncated || (status == ReadFailed && reason.isNone()); }
};

// Reads any sound file libsndfile knows into the image: mixed to mono,
// resampled to 22050 Hz, dithered down to 8-bit unsigned, written from index 0
// up to UploadedSamples, 0x80 after that. On any status but Loaded the image is
// left as it was. progress gets 0..100 while decoding; returning false cancels.
SoundImportResult importSoundFile(const QString &path, SoundImage &image,
                                  const std::function<bool(int percent)> &progress = {});
