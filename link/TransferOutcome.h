#pragma once

// How an operation of the transfer engine ended. The engine reports these;
// the window and the command line turn them into what their users read.
enum class TransferOutcome {
    VersionUnanswered,   // no reply within the wait; the window stays silent
    ConfigRead,
    ConfigReadFailed,
    ConfigWritten,
    ConfigWriteFailed,
    ConfigWriteMismatch, // the read-back found other values, also after writing them again
    SoundUploaded,
    SoundEraseFailed,
    SoundBlockFailed,
    Cancelled,           // ended on request (TransferEngine::cancel) between two frames
};

inline bool isFailure(TransferOutcome outcome)
{
    switch (outcome) {
    case TransferOutcome::ConfigRead:
    case TransferOutcome::ConfigWritten:
    case TransferOutcome::SoundUploaded:
        return false;
    default:
        return true;
    }
}
