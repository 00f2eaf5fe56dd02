#include "TransferEngine.h"

#include "ConfigImage.h"
#include "EngineView.h"
#include "ExchangeNote.h"
#include "Frames.h"
#include "LinkChannel.h"
#include "Replies.h"
#include "SoundImage.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

// The engine's rules.
//
// - One exchange at a time. A starter does nothing while an operation runs;
//   the request is dropped without a word. There is no queue. cancel() ends
//   the running operation between two frames, like every other end, and
//   sends nothing to undo it.
// - One frame per tick at most at tick pace. An item's frame goes out in one
//   tick (the version query and the sound test send from their starter), and
//   its reply is looked for in the following wait ticks: two for the version
//   query, three for every other item. Each send first empties the receive
//   buffer.
// - An item whose waits all run out is sent again, at most twice; the third
//   run-out ends the operation with its failure outcome. The version query is
//   never repeated. An answered item starts the next one with a fresh budget,
//   but an answered erase shares its budget with the block after it.
// - The module's replies carry no address, so the engine judges a reply by
//   the line's own timing (ReplyTiming). It learns, for each kind of
//   exchange, how soon this line answers: the delay from the end of a send to
//   the reply's first byte, and how far apart its bytes came, from clean
//   replies (a first try, nothing else since the send, the reply whole). A
//   new line is learned anew. Until ReplyTiming::MinSamples replies are
//   learned, every reply within the wait is on time and whole.
// - A reply is taken when the receive buffer holds exactly that reply and
//   nothing else, within the item's wait, unless it is early: bytes that were
//   already waiting when the frame went out, or a first byte sooner than this
//   line answers by more than the spread of its delays. Early bytes are no
//   reply of this frame: they are dropped and the try waits on. A try that
//   runs out after dropping an early reply that came after its send may
//   have dropped its own: the line may answer sooner than it did, and that
//   kind of exchange is learned anew. Bytes that cannot become the reply
//   spoil the try, which runs out and is repeated.
// - A reply that comes whole (its bytes no further apart than their wire
//   time, or than this line's replies come, and ReplyTiming::LateAllowanceMs)
//   to a first try, with nothing before it since the send, and not late
//   (ReplyTiming::isLate: later than this line answers by more than the
//   spread of its delays), is that frame's reply however slow the line is,
//   and the next frame follows at once (the next tick, or at fast pace the
//   moment it is in).
// - An item answered otherwise (after a repeat, or with stray bytes before
//   its reply) is followed by a quiet line before the next frame: QuietTicks
//   ticks without a byte, and after the item's last send at least as long as
//   its answer took after its first send (and ReplyTiming::LateAllowanceMs),
//   measured on the line's clock, so that a reply to an earlier try has come
//   and gone.
// - Bytes no frame asked for make the operation doubtful: early bytes, bytes
//   that spoil a try, a late reply, a reply not whole, bytes that come after
//   a reply was taken and before the next frame goes out, and bytes that come
//   after the last item of a configuration pass before that item's wait is
//   over. A reply taken in another frame's place shows itself so: its own
//   frame's reply comes behind it. A repeat alone does not make an operation
//   doubtful; its quiet line keeps the earlier tries' replies away from the
//   next item.
// - A doubtful configuration read or write reads the sixteen bytes back,
//   carefully, before it reports success. The read-back goes at tick pace:
//   each frame after a quiet line, a value only from a clean reply that is
//   neither early nor late, and confirmed by a quiet line after it; other
//   bytes in that quiet (not the same answer again) mean the value may be
//   another frame's, and the same byte is read again (a try of its budget).
//   A read reports what its read-back found. A write whose read-back finds
//   another value writes that byte again and reads it back, within the
//   byte's budget; when the budget runs out the write ends with
//   ConfigWriteMismatch. Whatever a read reports as read is what the image
//   holds at the end.
// - Fast pacing (an option, per operation): the same frames and tries, but
//   the next frame goes out as soon as the reply is in rather than at the
//   next tick, a try runs out TryTimeMs after the end of its send, and the
//   last item of a configuration pass is closed TryTimeMs after its send.
//   Once RetriedItemsBeforeTicks items of an operation have needed a
//   repeat, the rest of it goes at tick pace; the next operation starts fast
//   again. Quiet lines and the read-back always go at tick pace, so a fault
//   never makes a fast operation slower than the same at tick pace.
// - Idle before any box: the engine is idle, and the progress bar in its
//   final state for success, before operationEnded() is called. That call may
//   run ticks nested inside it (a modal box); those ticks find the engine idle
//   and only receive, unless something they run starts a new operation, in
//   which case the outer step touches none of the state after the call: only
//   its fixed action follows (the finish frame of a write, hiding the bar
//   after a failure).

namespace {

// Each item goes out at most three times before the operation gives up.
constexpr int MaxTries = 3;
// The module erases sound memory in pieces of two blocks.
constexpr int BlocksPerErase = 2;
// 8N1: ten bits a byte at 9600 baud.
constexpr double ByteMs = 10.0 * 1000.0 / 9600.0;

// The running item as a watcher sees it.
ExchangeNote noteOf(const TransferEngine::Status &status, ExchangeNote::Event event)
{
    ExchangeNote note;
    note.event = event;
    note.operation = status.operation.kind;
    note.item = status.item.kind;
    note.address = status.item.address;
    note.attempt = status.item.tries;
    note.fast = status.operation.fast;
    return note;
}

} // namespace

// ---------------------------------------------------------------------------
// What tells the items apart inside the shared send, wait and timeout steps.

struct TransferEngine::ItemRules
{
    int waitTicks;
    Replies::Kind reply;
    void (TransferEngine::*answered)(std::uint8_t byte);
    TransferOutcome failure;
};

const TransferEngine::ItemRules &TransferEngine::rules() const
{
    using K = Replies::Kind;
    static const ItemRules version = {2, K::Version, &TransferEngine::versionReceived,
                                      TransferOutcome::VersionUnanswered};
    static const ItemRules read = {3, K::Value, &TransferEngine::byteRead, TransferOutcome::ConfigReadFailed};
    static const ItemRules write = {3, K::Acknowledgement, &TransferEngine::byteWritten,
                                    TransferOutcome::ConfigWriteFailed};
    static const ItemRules readBackRead = {3, K::Value, &TransferEngine::byteReadBack,
                                           TransferOutcome::ConfigReadFailed};
    static const ItemRules readBackWrite = {3, K::Value, &TransferEngine::byteReadBack,
                                            TransferOutcome::ConfigWriteFailed};
    static const ItemRules rewrite = {3, K::Acknowledgement, &TransferEngine::byteRewritten,
                                      TransferOutcome::ConfigWriteFailed};
    static const ItemRules erase = {3, K::Acknowledgement, &TransferEngine::eraseAcknowledged,
                                    TransferOutcome::SoundEraseFailed};
    static const ItemRules block = {3, K::Acknowledgement, &TransferEngine::blockAcknowledged,
                                    TransferOutcome::SoundBlockFailed};
    const bool reading = m_status.operation.kind == Operation::ConfigRead;
    switch (m_status.item.kind) {
    case Item::Version:
        return version;
    case Item::ConfigByte:
        if (m_status.operation.pass == Pass::ReadBack) {
            if (m_status.item.rewriting)
                return rewrite;
            return reading ? readBackRead : readBackWrite;
        }
        return reading ? read : write;
    case Item::Erase:
        return erase;
    case Item::Block:
    case Item::None:
        break;
    }
    return block;
}

ReplyTiming::Kind TransferEngine::timingKind() const
{
    switch (m_status.item.kind) {
    case Item::Erase:
        return ReplyTiming::Kind::Erase;
    case Item::Block:
        return ReplyTiming::Kind::Block;
    case Item::Version:
    case Item::ConfigByte:
    case Item::None:
        break;
    }
    return ReplyTiming::Kind::Command;
}

TransferEngine::TransferEngine(LinkChannel &channel, EngineView &view, ConfigImage &config,
                               SoundImage &sound)
    : m_channel(channel), m_view(view), m_config(config), m_sound(sound)
{
}

// ---------------------------------------------------------------------------
// Ticks and fast looks

void TransferEngine::tick()
{
    ++m_status.line.tick;
    m_channel.pollReceive();
    step(true);
}

void TransferEngine::lineEvent()
{
    if (isIdle() || !pacedFast())
        return;
    const Phase phase = m_status.item.phase;
    if (phase != Phase::Wait && phase != Phase::Close)
        return;
    m_channel.pollReceive();
    step(false);
}

std::optional<int> TransferEngine::msUntilDeadline() const
{
    if (isIdle() || !pacedFast())
        return std::nullopt;
    int limit = 0;
    switch (m_status.item.phase) {
    case Phase::Wait:
        limit = TryTimeMs;
        break;
    case Phase::Close:
        limit = TryTimeMs;
        break;
    case Phase::Send:
    case Phase::Settle:
    case Phase::Confirm:
        return std::nullopt;
    }
    return qMax(0, limit - m_channel.msSinceSend().value_or(0));
}

bool TransferEngine::pacedFast() const
{
    const OperationStatus &op = m_status.operation;
    return op.fast && !op.fastPaused && m_status.item.kind != Item::Version && op.pass != Pass::ReadBack
        && m_channel.hasClock();
}

void TransferEngine::sendIfFast()
{
    if (!isIdle() && m_status.item.phase == Phase::Send && pacedFast())
        sendStep();
}

void TransferEngine::step(bool fromTick)
{
    if (isIdle())
        return;
    switch (m_status.item.phase) {
    case Phase::Send:
        sendStep();
        break;
    case Phase::Wait:
        waitStep(fromTick);
        break;
    case Phase::Settle:
        settleStep();
        break;
    case Phase::Confirm:
        confirmStep();
        break;
    case Phase::Close:
        closeStep(fromTick);
        break;
    }
}

// ---------------------------------------------------------------------------
// Send, wait, run out

void TransferEngine::sendStep()
{
    // Bytes that came after the last reply was taken answer nothing asked
    // for: a repeated or late reply. What follows them may be more of it.
    if (m_status.line.replyTaken && !m_channel.rxBuffer().isEmpty()) {
        tell(noteOf(m_status, ExchangeNote::Event::Stray));
        m_status.operation.doubtful = true;
        settle(0);
        return;
    }
    if (!pacedFast()) {
        Q_ASSERT_X(m_status.line.lastFrameTick != m_status.line.tick, "TransferEngine",
                   "one frame per tick at tick pace");
        m_status.line.lastFrameTick = m_status.line.tick;
    }
    ItemStatus &item = m_status.item;
    item.msBeforeLastSend = item.tries == 0 ? 0 : item.msBeforeLastSend + m_channel.msSinceSend().value_or(0);
    ExchangeNote frame = noteOf(m_status, ExchangeNote::Event::Frame);
    ++frame.attempt;
    tell(frame);
    send(frameForItem());
    ++item.tries;
    Q_ASSERT_X(item.tries <= MaxTries, "TransferEngine", "a try within the item's budget");
    item.phase = Phase::Wait;
    item.waitTicks = 0;
    item.spoiled = false;
    item.earlyReply = false;
}

void TransferEngine::waitStep(bool fromTick)
{
    ItemStatus &item = m_status.item;
    if (fromTick)
        ++item.waitTicks;
    const ItemRules &rules = this->rules();
    const Replies::Result reply = Replies::match(rules.reply, m_channel.rxBuffer());
    if (reply.match == Replies::Match::Complete) {
        const std::optional<int> delay = m_channel.firstByteDelayMs();
        const ReplyTiming::Kind kind = timingKind();
        const bool careful = m_status.operation.pass == Pass::ReadBack;
        if (delay && m_timing.isEarly(kind, *delay)) {
            // Sooner than this line answers: another frame's reply, or one
            // sent twice. This frame's own may still come.
            tell(noteOf(m_status, ExchangeNote::Event::Early));
            noteStray();
            item.spoiled = true;
            item.earlyReply = item.earlyReply || *delay >= 0;
            m_channel.discardReceived();
        } else if (careful && (item.spoiled || !replyWhole(rules) || (delay && m_timing.isLate(kind, *delay)))) {
            // Not taken: the try runs out and the byte is read again.
            tell(noteOf(m_status, ExchangeNote::Event::Refused));
            item.doubtful = true;
            item.spoiled = true;
            m_channel.discardReceived();
        } else {
            replyTaken(rules, reply.byte, delay);
            return;
        }
    } else if (reply.match == Replies::Match::Garbage && !item.spoiled) {
        tell(noteOf(m_status, ExchangeNote::Event::Spoiled));
        noteStray();
        item.spoiled = true;
    }
    const bool ranOut = pacedFast() ? m_channel.msSinceSend().value_or(0) >= TryTimeMs
                                    : item.waitTicks >= rules.waitTicks;
    if (ranOut)
        timeoutStep();
}

// Whole: the reply's bytes came no further apart than their wire time, or
// than this line's replies come, with its allowance.
bool TransferEngine::replyWhole(const ItemRules &item) const
{
    const std::optional<int> first = m_channel.firstByteDelayMs();
    const std::optional<int> last = m_channel.lastByteDelayMs();
    if (!first || !last)
        return true;
    const int wireMs = static_cast<int>(std::ceil((Replies::size(item.reply) - 1) * ByteMs));
    return m_timing.isWhole(timingKind(), qMax(0, *last - *first), wireMs);
}

void TransferEngine::replyTaken(const ItemRules &rules, std::uint8_t byte, std::optional<int> delayMs)
{
    ItemStatus &item = m_status.item;
    const bool whole = replyWhole(rules);
    const bool late = delayMs && m_timing.isLate(timingKind(), *delayMs);
    if (m_watcher) {
        using E = ExchangeNote::Event;
        tell(noteOf(m_status, late                                     ? E::Late
                              : !whole || item.tries > 1 || item.spoiled ? E::Doubtful
                                                                         : E::Taken));
    }
    // A reply far later than this line answers may be another frame's,
    // standing in for one lost on the line; a reply in pieces far apart may
    // be stray bytes that happen to look like one.
    if (!whole || late)
        noteStray();
    if (item.tries > 1 || item.spoiled)
        item.doubtful = true;
    // A line that has become slower is learned too: its next replies are
    // then on time again.
    if (delayMs && whole && item.tries == 1 && !item.spoiled) {
        const int span = qMax(0, m_channel.lastByteDelayMs().value_or(*delayMs) - *delayMs);
        m_timing.learn(timingKind(), *delayMs, span);
    }
    // The reply leaves the buffer as it is taken, so that anything found
    // there at the next send came after it.
    m_channel.rxBuffer().clear();
    m_status.line.replyTaken = true;
    (this->*rules.answered)(byte);
}

// Bytes that answer nothing asked for.
void TransferEngine::noteStray()
{
    m_status.operation.doubtful = true;
    m_status.item.doubtful = true;
}

void TransferEngine::timeoutStep()
{
    tell(noteOf(m_status, ExchangeNote::Event::RanOut));
    ItemStatus &item = m_status.item;
    // A reply dropped as early, and none after it: the line may now answer
    // sooner than it did (a faster link, or first exchanges slowed by a busy
    // computer), and what was learned would drop its every reply.
    if (item.earlyReply)
        m_timing.forget(timingKind());
    if (item.kind == Item::Version) {
        finish(TransferOutcome::VersionUnanswered);
        return;
    }
    OperationStatus &op = m_status.operation;
    if (item.tries == 1 && ++op.retriedItems >= RetriedItemsBeforeTicks && op.fast)
        op.fastPaused = true;
    // Its reply may still come: the next item waits for a quiet line.
    item.doubtful = true;
    ++item.retries;
    if (item.retries < MaxTries) {
        item.phase = Phase::Send;
        m_status.line.replyTaken = false;
        sendIfFast();
        return;
    }
    fail();
}

// ---------------------------------------------------------------------------
// Quiet lines

void TransferEngine::settle(int untilMs)
{
    m_channel.rxBuffer().clear();
    m_status.item.phase = Phase::Settle;
    m_status.line.quietTicks = 0;
    m_status.line.settleUntilMs = untilMs;
}

// Without a clock, a quiet line is quiet ticks alone.
bool TransferEngine::quietEnough() const
{
    const LineStatus &line = m_status.line;
    return line.quietTicks >= QuietTicks
        && m_channel.msSinceSend().value_or(line.settleUntilMs) >= line.settleUntilMs;
}

void TransferEngine::settleStep()
{
    LineStatus &line = m_status.line;
    if (!m_channel.rxBuffer().isEmpty()) {
        tell(noteOf(m_status, ExchangeNote::Event::Stray));
        line.quietTicks = 0;
        m_channel.rxBuffer().clear();
        return;
    }
    ++line.quietTicks;
    if (!quietEnough())
        return;
    line.replyTaken = false;
    m_status.item.phase = Phase::Send;
    sendStep();
}

// After an item that was not answered cleanly, replies to its earlier tries
// may still be on their way: wait for a quiet line, and at least as long
// after the last try as the answer took after the first.
void TransferEngine::nextItem()
{
    ItemStatus &item = m_status.item;
    const bool quietFirst = item.doubtful;
    const int untilMs = earlierTriesSettledMs();
    item.tries = 0;
    item.doubtful = false;
    item.spoiled = false;
    item.waitTicks = 0;
    if (quietFirst) {
        settle(untilMs);
        return;
    }
    item.phase = Phase::Send;
    sendIfFast();
}

// How long after the last send to wait: as long as the answer took after the
// first, and the allowance for this line's jitter.
int TransferEngine::earlierTriesSettledMs() const
{
    const ItemStatus &item = m_status.item;
    if (item.tries <= 1)
        return 0;
    return item.msBeforeLastSend + m_channel.msSinceSend().value_or(0) + ReplyTiming::LateAllowanceMs;
}

// ---------------------------------------------------------------------------
// The end of a configuration pass

// The last frame's own reply may still come until its wait is over; one that
// comes is proof that the reply taken for it was another frame's, and so
// perhaps were others before it. A reply later than the wait is never taken,
// so after it nothing more can shift.
void TransferEngine::closeStep(bool fromTick)
{
    ItemStatus &item = m_status.item;
    if (fromTick)
        ++item.waitTicks;
    if (!m_channel.rxBuffer().isEmpty()) {
        tell(noteOf(m_status, ExchangeNote::Event::Stray));
        m_status.operation.doubtful = true;
        m_channel.rxBuffer().clear();
        configurationDone();
        return;
    }
    // At fast pace the frame went out between ticks: only the clock counts.
    const bool over = pacedFast() ? m_channel.msSinceSend().value_or(TryTimeMs) >= TryTimeMs
                                  : item.waitTicks >= rules().waitTicks;
    if (over)
        configurationDone();
}

void TransferEngine::passDone()
{
    if (m_status.operation.pass == Pass::Transfer) {
        m_status.item.phase = Phase::Close;
        closeStep(false);
        return;
    }
    configurationDone();
}

void TransferEngine::configurationDone()
{
    if (m_status.operation.doubtful && m_status.operation.pass == Pass::Transfer) {
        // Replies to the last item's earlier tries may still be on their way.
        ItemStatus &item = m_status.item;
        const int untilMs = item.doubtful ? earlierTriesSettledMs() : 0;
        m_status.operation.pass = Pass::ReadBack;
        item.address = ConfigImage::FirstExchanged;
        item.retries = 0;
        item.tries = 0;
        item.doubtful = false;
        item.spoiled = false;
        item.waitTicks = 0;
        // Whatever is still on its way belongs to the pass before.
        settle(untilMs);
        return;
    }
    const bool reading = m_status.operation.kind == Operation::ConfigRead;
    becomeIdle();
    m_view.setProgressVisible(false);
    if (reading) {
        // The window shows what the module holds, whatever was copied into
        // the image while the read ran.
        for (int a = ConfigImage::FirstExchanged; a <= ConfigImage::LastExchanged; ++a)
            m_config[a] = m_readValues[static_cast<std::size_t>(a - ConfigImage::FirstExchanged)];
        m_view.configurationReceived();
        finish(TransferOutcome::ConfigRead);
        return;
    }
    finish(TransferOutcome::ConfigWritten);
    // The finish frame follows the box, once the user has closed it.
    ExchangeNote frame;
    frame.operation = Operation::ConfigWrite;
    frame.attempt = 1;
    tell(frame);
    m_channel.send(Frames::finish());
}

// ---------------------------------------------------------------------------
// The read-back

void TransferEngine::byteReadBack(std::uint8_t value)
{
    ItemStatus &item = m_status.item;
    item.pendingValue = value;
    item.phase = Phase::Confirm;
    m_status.line.quietTicks = 0;
    m_status.line.settleUntilMs = earlierTriesSettledMs();
}

void TransferEngine::confirmStep()
{
    LineStatus &line = m_status.line;
    ItemStatus &item = m_status.item;
    if (!m_channel.rxBuffer().isEmpty()) {
        tell(noteOf(m_status, ExchangeNote::Event::Stray));
        line.quietTicks = 0;
        // The same answer again is another try's, or a repeat: harmless.
        // Anything else means the value taken may be another frame's.
        const Replies::Result again = Replies::match(Replies::Kind::Value, m_channel.rxBuffer());
        const bool same = again.match == Replies::Match::Complete && again.byte == item.pendingValue;
        m_channel.rxBuffer().clear();
        if (same)
            return;
        if (++item.retries >= MaxTries) {
            fail();
            return;
        }
        item.phase = Phase::Settle;
        return;
    }
    ++line.quietTicks;
    if (!quietEnough())
        return;
    line.replyTaken = false;
    valueConfirmed();
    // The quiet that confirmed the value is the next frame's quiet line.
    if (!isIdle() && item.phase == Phase::Send)
        sendStep();
}

void TransferEngine::valueConfirmed()
{
    ItemStatus &item = m_status.item;
    const auto index = static_cast<std::size_t>(item.address - ConfigImage::FirstExchanged);
    if (m_status.operation.kind == Operation::ConfigRead) {
        m_readValues[index] = item.pendingValue;
    } else if (item.pendingValue != m_config[item.address]) {
        // The module holds another value: the write did not reach it.
        if (++item.retries >= MaxTries) {
            fail(TransferOutcome::ConfigWriteMismatch);
            return;
        }
        item.rewriting = true;
        item.tries = 0;
        item.phase = Phase::Send;
        return;
    }
    item.retries = 0;
    item.tries = 0;
    item.doubtful = false;
    item.spoiled = false;
    item.waitTicks = 0;
    ++item.address;
    if (item.address > m_status.operation.endAddress) {
        configurationDone();
        return;
    }
    item.phase = Phase::Send;
}

// The byte written again is read back like the others, after a quiet line.
void TransferEngine::byteRewritten(std::uint8_t)
{
    ItemStatus &item = m_status.item;
    item.rewriting = false;
    item.tries = 0;
    item.spoiled = false;
    settle(0);
}

// ---------------------------------------------------------------------------
// Answers

void TransferEngine::versionReceived(std::uint8_t version)
{
    // An answered query reports no outcome; the watcher still sees it end.
    ExchangeNote end;
    end.event = ExchangeNote::Event::End;
    end.operation = Operation::VersionQuery;
    end.answered = true;
    tell(end);
    becomeIdle();
    m_view.versionReceived(version);
}

void TransferEngine::byteRead(std::uint8_t value)
{
    const int address = m_status.item.address;
    m_config[address] = value;
    m_readValues[static_cast<std::size_t>(address - ConfigImage::FirstExchanged)] = value;
    if (advance(1))
        passDone();
    else
        nextItem();
}

void TransferEngine::byteWritten(std::uint8_t)
{
    if (advance(1))
        passDone();
    else
        nextItem();
}

void TransferEngine::eraseAcknowledged(std::uint8_t)
{
    // The erase shares its retry budget with the block after it.
    m_status.operation.blocksUntilErase = BlocksPerErase;
    m_status.item.kind = Item::Block;
    nextItem();
}

void TransferEngine::blockAcknowledged(std::uint8_t)
{
    const bool last = advance(Frames::SoundBlockSamples);
    OperationStatus &op = m_status.operation;
    --op.blocksUntilErase;
    if (!last) {
        m_status.item.kind = op.blocksUntilErase == 0 ? Item::Erase : Item::Block;
        nextItem();
        return;
    }
    becomeIdle();
    m_view.setProgressVisible(false);
    finish(TransferOutcome::SoundUploaded);
}

// Moves the bar for the item just answered and goes on to the next one;
// true when that was the last. The bar measures from address 0, so a
// configuration transfer starts at 52 %.
bool TransferEngine::advance(int itemSize)
{
    ItemStatus &item = m_status.item;
    m_view.setProgress(
        static_cast<int>(std::nearbyint(double(item.address) / m_status.operation.endAddress * 100)));
    item.retries = 0;
    item.address += itemSize;
    return item.address > m_status.operation.endAddress;
}

int TransferEngine::plannedItems(Operation operation)
{
    constexpr int blocks = (SoundImage::LastBlockAddress - SoundImage::BaseAddress) / Frames::SoundBlockSamples + 1;
    switch (operation) {
    case Operation::None:
        return 0;
    case Operation::VersionQuery:
        return 1;
    case Operation::ConfigRead:
    case Operation::ConfigWrite:
        return ConfigImage::LastExchanged - ConfigImage::FirstExchanged + 1;
    case Operation::SoundUpload:
        return blocks + (blocks + BlocksPerErase - 1) / BlocksPerErase;
    }
    return 0;
}

double TransferEngine::answeredShare() const
{
    const OperationStatus &op = m_status.operation;
    const bool sound = op.kind == Operation::SoundUpload;
    const int itemSize = sound ? Frames::SoundBlockSamples : 1;
    const int first = sound ? SoundImage::BaseAddress : ConfigImage::FirstExchanged;
    const double total = op.endAddress + itemSize - first;
    if (isIdle() || total <= 0)
        return 0;
    return std::clamp((m_status.item.address + itemSize - first) / total, 0.0, 1.0);
}

// ---------------------------------------------------------------------------
// Frames

QByteArray TransferEngine::frameForItem() const
{
    const int address = m_status.item.address;
    switch (m_status.item.kind) {
    case Item::ConfigByte:
        if (m_status.item.rewriting
            || (m_status.operation.kind == Operation::ConfigWrite && m_status.operation.pass == Pass::Transfer))
            return Frames::writeByte(static_cast<std::uint8_t>(address), m_config[address]);
        return Frames::readByte(static_cast<std::uint8_t>(address));
    case Item::Erase:
        return Frames::erase(static_cast<std::uint16_t>(address));
    case Item::Block:
        // Taken from the image as it stands now: a sample loaded during the
        // upload goes out in every block not yet sent.
        return Frames::soundBlock(static_cast<std::uint16_t>(address),
                                  &m_sound.bytes[static_cast<std::size_t>(address - SoundImage::BaseAddress)]);
    case Item::Version:
    case Item::None:
        break;
    }
    Q_ASSERT_X(false, "TransferEngine", "no frame is sent from a tick for this item");
    return QByteArray();
}

void TransferEngine::send(const QByteArray &frame)
{
    // Whatever came before belongs to an earlier exchange.
    m_channel.rxBuffer().clear();
    m_channel.send(frame);
    m_status.line.replyTaken = false;
}

// ---------------------------------------------------------------------------
// Start and end

void TransferEngine::learnLine()
{
    // A port opened again may lead to another module, adapter or cable.
    if (m_status.line.openings != m_channel.openings()) {
        m_timing.forget();
        m_status.line.openings = m_channel.openings();
    }
}

void TransferEngine::becomeIdle()
{
    m_status.operation = OperationStatus();
    const int address = m_status.item.address;
    const int retries = m_status.item.retries;
    m_status.item = ItemStatus();
    // Kept for a look afterwards: where the last operation stopped.
    m_status.item.address = address;
    m_status.item.retries = retries;
    m_status.line.replyTaken = false;
}

void TransferEngine::tell(const ExchangeNote &note) const
{
    if (m_watcher)
        m_watcher->noted(note);
}

void TransferEngine::finish(TransferOutcome outcome)
{
    ExchangeNote end;
    end.event = ExchangeNote::Event::End;
    end.operation = m_toldOperation;
    end.outcome = outcome;
    tell(end);
    becomeIdle();
    Q_ASSERT_X(isIdle(), "TransferEngine", "idle before any box");
    m_view.operationEnded(outcome);
}

void TransferEngine::fail(TransferOutcome outcome)
{
    finish(outcome);
    m_view.setProgressVisible(false);
}

void TransferEngine::fail()
{
    fail(rules().failure);
}

void TransferEngine::startTransfer(Operation operation, Item firstItem, int firstAddress, int endAddress)
{
    learnLine();
    m_view.setProgress(0);
    m_view.setProgressVisible(true);
    becomeIdle();
    OperationStatus &op = m_status.operation;
    op.kind = operation;
    op.endAddress = endAddress;
    op.fast = m_fastMode;
    m_status.item.kind = firstItem;
    m_status.item.address = firstAddress;
    m_status.item.retries = 0;
    m_toldOperation = operation;
    tell(noteOf(m_status, ExchangeNote::Event::Begin));
    // Fast pacing waits for no tick, not even for the first frame.
    sendIfFast();
}

void TransferEngine::startVersionQuery()
{
    if (!isIdle())
        return;
    learnLine();
    if (m_watcher) {
        ExchangeNote note;
        note.event = ExchangeNote::Event::Begin;
        note.operation = Operation::VersionQuery;
        m_toldOperation = note.operation;
        tell(note);
        note.event = ExchangeNote::Event::Frame;
        note.item = Item::Version;
        note.attempt = 1;
        tell(note);
    }
    send(Frames::versionQuery());
    m_view.versionQueryStarted();
    m_status.operation.kind = Operation::VersionQuery;
    ItemStatus &item = m_status.item;
    item = ItemStatus();
    item.kind = Item::Version;
    item.phase = Phase::Wait;
    item.tries = 1;
}

void TransferEngine::testSound()
{
    if (!isIdle())
        return;
    ExchangeNote frame;
    frame.attempt = 1;
    tell(frame);
    send(Frames::soundTest());
}

void TransferEngine::startConfigRead()
{
    if (!isIdle())
        return;
    startTransfer(Operation::ConfigRead, Item::ConfigByte, ConfigImage::FirstExchanged,
                  ConfigImage::LastExchanged);
}

void TransferEngine::startConfigWrite()
{
    if (!isIdle())
        return;
    startTransfer(Operation::ConfigWrite, Item::ConfigByte, ConfigImage::FirstExchanged,
                  ConfigImage::LastExchanged);
}

void TransferEngine::startSoundUpload()
{
    if (!isIdle())
        return;
    startTransfer(Operation::SoundUpload, Item::Erase, SoundImage::BaseAddress, SoundImage::LastBlockAddress);
}

// Sends are whole and synchronous, so between two engine calls no frame is
// half out. A late reply to the last frame meets the next operation's rules
// for stray bytes, like any other.
void TransferEngine::cancel()
{
    if (isIdle())
        return;
    becomeIdle();
    m_view.setProgressVisible(false);
    finish(TransferOutcome::Cancelled);
}
