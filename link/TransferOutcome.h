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

// Why an operation failed, beside its outcome: what the module did at the
// item the operation stopped at.
struct TransferFailure
{
    enum class Cause {
        None,
        NoReply,            // no try of the item heard a byte
        RepliesSpoiled,     // its tries heard bytes, but never its reply as it should come
        ValueNotHeld,       // the module holds another value, also after writing it again
        RepliesDisagree,    // two careful reads of the byte gave different values
    };
    Cause cause = Cause::None;
    int address = -1;       // the item's address
    int heldValue = -1;     // ValueNotHeld: what the module holds there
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
