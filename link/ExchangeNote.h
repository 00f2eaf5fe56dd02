#pragma once

#include "TransferEngine.h"
#include "TransferOutcome.h"

// What the transfer engine made of one exchange, for whoever watches it (the
// line trace): a frame about to go out, how the bytes after it were judged,
// and where an operation began and ended. Notes change nothing the engine does.
struct ExchangeNote
{
    enum class Event {
        Begin,      // an operation starts
        Frame,      // the frame of `item`, try `attempt`, goes out next
        Taken,      // its reply was taken, cleanly
        Late,       // taken, though later than this line answers
        Doubtful,   // taken, but in pieces far apart or after an earlier try or stray bytes
        Early,      // bytes sooner than this line answers: dropped, the try waits on
        Spoiled,    // bytes that cannot become the reply: the try runs out
        Refused,    // a read-back does not take this reply: the byte is read again
        RanOut,     // the try's wait ran out
        Stray,      // bytes no frame asked for: after a taken reply, or in a quiet wait
        End,        // the operation ended with `outcome`
    };

    Event event = Event::Frame;
    TransferEngine::Operation operation = TransferEngine::Operation::None;
    TransferEngine::Item item = TransferEngine::Item::None;
    int address = 0;
    int attempt = 0;            // sends of this item so far, this one included
    bool fast = false;          // Begin: the operation goes at fast pace
    TransferOutcome outcome = TransferOutcome::Cancelled;  // End
    bool answered = false;      // End of a version query that was answered: no outcome
};

// Told of every note as the engine makes it.
class ExchangeWatcher
{
public:
    virtual ~ExchangeWatcher() = default;
    virtual void noted(const ExchangeNote &note) = 0;
};
