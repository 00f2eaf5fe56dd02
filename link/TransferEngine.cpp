#include "TransferEngine.h"

#include "ConfigImage.h"
#include "EngineView.h"
#include "ExchangeNote.h"
#include "Frames.h"
#include "LinkChannel.h"
#include "Replies.h"
#include "ReplyJudge.h"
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
//   its reply is looked for in the following wait ticks: three, for every
//   item. A try's wait is also at least its time (TryTimeMs, less
//   TickJitterMs) after its send: a tick that ran late does not shorten it.
//   Each send first empties the receive buffer.
// - An item whose waits all run out is sent again, at most twice; the third
//   run-out ends the operation with its failure outcome. The version query is
//   never repeated. An answered item starts the next one with a fresh budget,
//   but an answered erase shares its budget with the block after it.
// - The module's replies carry no address, so the engine judges a reply by
//   the line's own timing (ReplyJudge, ReplyTiming). It learns, for each kind
//   of exchange, how soon this line answers: the delay from the end of a send
//   to the reply's first byte, and how far apart its bytes came, from clean
//   replies (a first try, nothing else since the send, the reply whole). A
//   new line is learned anew. Until ReplyTiming::MinSamples replies are
//   learned, every reply within the wait is on time and whole.
// - The program's own lateness is not the line's. The engine measures how
//   late its ticks and its fast deadlines run on the line's clock; since a
//   try's send, that much of a reply's delay and spread is not held against
//   the line, and a reply seen while the program ran late teaches nothing.
//   It never excuses an early reply.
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
// - A reply sent twice while the frame after it is lost stands in for that
//   frame's answer, and may come when that answer would: no timing shows it.
//   So a configuration transfer is checked before it reports success. A
//   write reads its sixteen bytes (Pass::Check, last address first) and
//   compares them with what it wrote. A read reads again each byte whose
//   value repeats a reply taken before it in the pass, since only such a
//   value can be a reply sent twice; the two must agree. The check goes at
//   the operation's pace. A difference, or anything doubtful, and the
//   sixteen bytes are read back carefully.
// - A doubtful configuration read or write reads the sixteen bytes back,
//   carefully, before it reports success. The read-back goes at tick pace:
//   each frame after a quiet line, a value only from a clean reply that is
//   neither early nor late, and confirmed by a quiet line after it; other
//   bytes in that quiet (not the same answer again) mean the value may be
//   another frame's, and the same byte is read again (a try of its budget).
//   A read reports what its read-back found, once every value that repeats
//   an earlier one of the read-back, or that a later byte of the read-back
//   has and the pass before did not take for this one, was read carefully
//   once more and agreed; if not, the read fails.
//   (The pass before may have learned a shifted line: a reply sent twice can
//   then pass for a read-back's answer on its timing.) A write whose read-back finds another value
//   writes that byte again and reads it back, within the byte's budget; when
//   the budget runs out the write ends with ConfigWriteMismatch. Whatever a
//   read reports as read is what the image holds at the end.
// - Fast pacing (an option, per operation): the same frames and tries, but
//   the next frame goes out as soon as the reply is in rather than at the
//   next tick, a try runs out TryTimeMs after its send, and the last item
//   of a configuration pass is closed TryTimeMs after its send. A repeat
//   leaves when a tick-paced one would, a tick after its try ran out, so that
//   a reply just too late comes before it rather than into its wait. Once
//   RetriedItemsBeforeTicks items of an operation have needed a repeat, the
//   rest of it goes at tick pace; the next operation starts fast again. Quiet
//   lines and the read-back always go at tick pace, so a fault never makes a
//   fast operation slower than the same at tick pace.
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
constexpr int SoundBlocks = (SoundImage::LastBlockAddress - SoundImage::BaseAddress) / Frames::SoundBlockSamples + 1;
constexpr int SoundErases = (SoundBlocks + BlocksPerErase - 1) / BlocksPerErase;
constexpr int ConfigBytes = ConfigImage::LastExchanged - ConfigImage::FirstExchanged + 1;
constexpr std::uint16_t AllConfigBytes = 0xFFFF;
static_assert(ConfigBytes == 16, "a check mask holds one bit per configuration byte");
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

std::size_t indexOf(int address)
{
    return static_cast<std::size_t>(address - ConfigImage::FirstExchanged);
}

std::uint16_t bitOf(int address)
{
    return static_cast<std::uint16_t>(1u << indexOf(address));
}

// The highest configuration address left in a check mask.
int lastAddressIn(std::uint16_t checks)
{
    Q_ASSERT(checks != 0);
    int address = ConfigImage::LastExchanged;
    while ((checks & bitOf(address)) == 0)
        --address;
    return address;
}

} // namespace

// ---------------------------------------------------------------------------
// What tells the items apart inside the shared send, wait and timeout steps.

struct TransferEngine::ItemRules
{
    Replies::Kind reply;
    void (TransferEngine::*answered)(std::uint8_t byte);
    TransferOutcome failure;
};

const TransferEngine::ItemRules &TransferEngine::rules() const
{
    using K = Replies::Kind;
    static const ItemRules version = {K::Version, &TransferEngine::versionReceived, TransferOutcome::VersionUnanswered};
    static const ItemRules read = {K::Value, &TransferEngine::byteRead, TransferOutcome::ConfigReadFailed};
    static const ItemRules write = {K::Acknowledgement, &TransferEngine::byteWritten, TransferOutcome::ConfigWriteFailed};
    static const ItemRules checkRead = {K::Value, &TransferEngine::byteChecked, TransferOutcome::ConfigReadFailed};
    static const ItemRules checkWrite = {K::Value, &TransferEngine::byteChecked, TransferOutcome::ConfigWriteFailed};
    static const ItemRules readBackRead = {K::Value, &TransferEngine::byteReadBack, TransferOutcome::ConfigReadFailed};
    static const ItemRules readBackWrite = {K::Value, &TransferEngine::byteReadBack,
                                            TransferOutcome::ConfigWriteFailed};
    static const ItemRules rewrite = {K::Acknowledgement, &TransferEngine::byteRewritten,
                                      TransferOutcome::ConfigWriteFailed};
    static const ItemRules erase = {K::Acknowledgement, &TransferEngine::eraseAcknowledged,
                                    TransferOutcome::SoundEraseFailed};
    static const ItemRules block = {K::Acknowledgement, &TransferEngine::blockAcknowledged,
                                    TransferOutcome::SoundBlockFailed};
    const bool reading = m_status.operation.kind == Operation::ConfigRead;
    switch (m_status.item.kind) {
    case Item::Version:
        return version;
    case Item::ConfigByte:
        switch (m_status.operation.pass) {
        case Pass::Transfer:
            return reading ? read : write;
        case Pass::Check:
            return reading ? checkRead : checkWrite;
        case Pass::ReadBack:
            if (m_status.item.rewriting)
                return rewrite;
            return reading ? readBackRead : readBackWrite;
        }
        break;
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

int TransferEngine::plannedItems(Operation operation)
{
    switch (operation) {
    case Operation::VersionQuery:
        return 1;
    case Operation::ConfigRead:
        return ConfigBytes;
    case Operation::ConfigWrite:
        return 2 * ConfigBytes;
    case Operation::SoundUpload:
        return SoundBlocks + SoundErases;
    case Operation::None:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Ticks and fast looks

void TransferEngine::tick()
{
    LineStatus &line = m_status.line;
    ++line.tick;
    // A tick later than its interval after the one before: the program was
    // held up, and bytes that came meanwhile are seen late.
    if (const std::optional<qint64> now = m_channel.nowMs()) {
        if (line.lastTickAtMs)
            noteLag(static_cast<int>(*now - *line.lastTickAtMs) - TickIntervalMs);
        line.lastTickAtMs = now;
    }
    m_channel.pollReceive();
    step(true);
}

void TransferEngine::lineEvent()
{
    if (isIdle() || !pacedFast())
        return;
    // A quiet line counts ticks: a look between them would count as one.
    const Phase phase = m_status.item.phase;
    if (phase == Phase::Settle || phase == Phase::Confirm)
        return;
    m_channel.pollReceive();
    step(false);
}

std::optional<int> TransferEngine::msUntilDeadline() const
{
    if (isIdle() || !pacedFast())
        return std::nullopt;
    const ItemStatus &item = m_status.item;
    int limit = 0;
    switch (item.phase) {
    case Phase::Wait:
    case Phase::Close:
        limit = TryTimeMs;
        break;
    case Phase::Send:
        if (item.resendAfterMs == 0)
            return std::nullopt;
        limit = item.resendAfterMs;
        break;
    case Phase::Settle:
    case Phase::Confirm:
        return std::nullopt;
    }
    return qMax(0, limit - m_channel.msSinceSend().value_or(0));
}

bool TransferEngine::pacedFast() const
{
    const OperationStatus &op = m_status.operation;
    return op.fast && !op.fastPaused && !op.careful && m_status.item.kind != Item::Version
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

// The try's wait is over: at fast pace its time after the send; at tick pace
// its wait ticks, and no sooner after the send than a tick's jitter allows.
bool TransferEngine::waitOver(int waitTicks) const
{
    const std::optional<int> since = m_channel.msSinceSend();
    if (pacedFast())
        return since.value_or(TryTimeMs) >= TryTimeMs;
    return m_status.item.waitTicks >= waitTicks
        && (!since || *since >= waitTicks * TickIntervalMs - TickJitterMs);
}

void TransferEngine::noteLag(int lateMs)
{
    ItemStatus &item = m_status.item;
    item.lagMs = qMax(item.lagMs, lateMs);
}

// ---------------------------------------------------------------------------
// Send, wait, run out

void TransferEngine::sendStep()
{
    ItemStatus &item = m_status.item;
    if (item.resendAfterMs > 0 && m_channel.msSinceSend().value_or(item.resendAfterMs) < item.resendAfterMs)
        return;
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
    item.msBeforeLastSend = item.tries == 0 ? 0 : item.msBeforeLastSend + m_channel.msSinceSend().value_or(0);
    ExchangeNote frame = noteOf(m_status, ExchangeNote::Event::Frame);
    ++frame.attempt;
    tell(frame);
    send(frameForItem());
    ++item.tries;
    Q_ASSERT_X(item.tries <= MaxTries, "TransferEngine", "a try within the item's budget");
    item.phase = Phase::Wait;
    item.waitTicks = 0;
    item.lagMs = 0;
    item.resendAfterMs = 0;
    item.spoiled = false;
    item.earlyReply = false;
}

void TransferEngine::waitStep(bool fromTick)
{
    ItemStatus &item = m_status.item;
    if (fromTick)
        ++item.waitTicks;
    // A fast look after the try's deadline: the program ran that much late.
    if (pacedFast())
        noteLag(m_channel.msSinceSend().value_or(0) - (TryTimeMs + 1));
    const ItemRules &rules = this->rules();
    const Replies::Result reply = Replies::match(rules.reply, m_channel.rxBuffer());
    if (reply.match == Replies::Match::Complete) {
        const ReplyJudge::Times times{m_channel.firstByteDelayMs(), m_channel.lastByteDelayMs()};
        const ReplyJudge::Try attempt{item.tries, item.spoiled, m_status.operation.careful, item.lagMs};
        const ReplyJudge judge(m_timing, timingKind());
        const int wireMs = static_cast<int>(std::ceil((Replies::size(rules.reply) - 1) * ByteMs));
        using V = ReplyJudge::Verdict;
        const V verdict = judge.judge(times, wireMs, attempt);
        if (verdict == V::Early) {
            // Sooner than this line answers: another frame's reply, or one
            // sent twice. This frame's own may still come.
            tell(noteOf(m_status, ExchangeNote::Event::Early));
            noteStray();
            item.spoiled = true;
            item.earlyReply = item.earlyReply || *times.firstMs >= 0;
            m_channel.discardReceived();
        } else if (verdict == V::Refused) {
            // Not taken: the try runs out and the byte is read again.
            tell(noteOf(m_status, ExchangeNote::Event::Refused));
            item.doubtful = true;
            item.spoiled = true;
            m_channel.discardReceived();
        } else {
            using E = ExchangeNote::Event;
            tell(noteOf(m_status, verdict == V::Late ? E::Late : verdict == V::Clean ? E::Taken : E::Doubtful));
            // A reply far later than this line answers may be another
            // frame's, standing in for one lost on the line; a reply in
            // pieces far apart may be stray bytes that happen to look like one.
            if (verdict == V::Late || verdict == V::Broken)
                noteStray();
            if (verdict == V::Repeated)
                item.doubtful = true;
            // A line that has become slower is learned too: its next replies
            // are then on time again.
            if (judge.teaches(times, wireMs, attempt))
                m_timing.learn(timingKind(), *times.firstMs, qMax(0, times.lastMs.value_or(*times.firstMs) - *times.firstMs));
            replyTaken(rules, reply.byte);
            return;
        }
    } else if (reply.match == Replies::Match::Garbage && !item.spoiled) {
        tell(noteOf(m_status, ExchangeNote::Event::Spoiled));
        noteStray();
        item.spoiled = true;
    }
    if (waitOver(WaitTicks))
        timeoutStep();
}

void TransferEngine::replyTaken(const ItemRules &rules, std::uint8_t byte)
{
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
    if (item.spoiled || !m_channel.rxBuffer().isEmpty())
        ++item.heardTries;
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
        // A reply just too late for its wait then comes before the repeat,
        // which empties the buffer, rather than into the repeat's own wait.
        item.resendAfterMs = pacedFast() ? TryTimeMs + TickIntervalMs : 0;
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

// A fresh item at item.address: a fresh try budget.
void TransferEngine::startItem()
{
    ItemStatus &item = m_status.item;
    item.tries = 0;
    item.heardTries = 0;
    item.doubtful = false;
    item.spoiled = false;
    item.waitTicks = 0;
    item.phase = Phase::Send;
}

// After an item that was not answered cleanly, replies to its earlier tries
// may still be on their way: wait for a quiet line, and at least as long
// after the last try as the answer took after the first.
void TransferEngine::nextItem()
{
    const bool quietFirst = m_status.item.doubtful;
    const int untilMs = earlierTriesSettledMs();
    startItem();
    if (quietFirst) {
        settle(untilMs);
        return;
    }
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
    if (waitOver(WaitTicks))
        configurationDone();
}

void TransferEngine::passDone()
{
    if (!m_status.operation.careful) {
        m_status.item.phase = Phase::Close;
        closeStep(false);
        return;
    }
    configurationDone();
}

// A pass is over: the next one, or the end.
void TransferEngine::configurationDone()
{
    OperationStatus &op = m_status.operation;
    const bool reading = op.kind == Operation::ConfigRead;
    switch (op.pass) {
    case Pass::Transfer:
        if (op.doubtful) {
            beginPass(Pass::ReadBack);
            return;
        }
        if (!reading)
            op.checks = AllConfigBytes;
        if (op.checks != 0) {
            beginPass(Pass::Check);
            return;
        }
        break;
    case Pass::Check:
        // A careful check ends only in agreement; a difference failed it.
        if (op.doubtful && !op.careful) {
            beginPass(Pass::ReadBack);
            return;
        }
        break;
    case Pass::ReadBack:
        if (reading)
            noteValuesOfLaterBytes();
        if (reading && op.checks != 0) {
            beginPass(Pass::Check);
            return;
        }
        break;
    }
    m_view.setProgressVisible(false);
    if (reading) {
        // The window shows what the module holds, whatever was copied into
        // the image while the read ran.
        for (int a = ConfigImage::FirstExchanged; a <= ConfigImage::LastExchanged; ++a)
            m_config[a] = m_readValues[indexOf(a)];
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

// The read-back reads every byte from the first; a check reads its bytes
// from the last. Whatever is still on its way belongs to the pass before:
// replies to the last item's earlier tries too.
void TransferEngine::beginPass(Pass pass)
{
    OperationStatus &op = m_status.operation;
    ItemStatus &item = m_status.item;
    const bool quietFirst = item.doubtful;
    const int untilMs = quietFirst ? earlierTriesSettledMs() : 0;
    op.pass = pass;
    if (pass == Pass::ReadBack) {
        op.careful = true;
        op.checks = 0;
        item.address = ConfigImage::FirstExchanged;
    } else {
        item.address = lastAddressIn(op.checks);
    }
    item.retries = 0;
    startItem();
    if (op.careful || quietFirst) {
        settle(untilMs);
        return;
    }
    sendIfFast();
}

// ---------------------------------------------------------------------------
// The check and the read-back

// A value equal to one taken before it in this pass may be that reply again:
// its byte is read once more.
void TransferEngine::noteRepeatedValue(std::uint8_t value)
{
    const int address = m_status.item.address;
    for (int a = ConfigImage::FirstExchanged; a < address; ++a) {
        if (m_readValues[indexOf(a)] == value) {
            m_status.operation.checks |= bitOf(address);
            return;
        }
    }
}

// At the end of a read's read-back: a byte whose value the read-back found
// again at a later byte, and the pass before did not find at this one, may
// have been answered by that later byte's reply from the pass before, sent
// twice. Its own reply lost, the copy comes as the read-back's first replies
// do, and a line that shifted replies in that pass has learned their shifted
// timing: it is read once more.
void TransferEngine::noteValuesOfLaterBytes()
{
    for (int a = ConfigImage::FirstExchanged; a <= ConfigImage::LastExchanged; ++a) {
        const std::uint8_t value = m_readValues[indexOf(a)];
        if (m_passValues[indexOf(a)] == value)
            continue;
        for (int b = a + 1; b <= ConfigImage::LastExchanged; ++b) {
            if (m_readValues[indexOf(b)] == value) {
                m_status.operation.checks |= bitOf(a);
                break;
            }
        }
    }
}

void TransferEngine::byteChecked(std::uint8_t value)
{
    if (m_status.operation.careful) {
        byteReadBack(value);
        return;
    }
    ++m_status.operation.answered;
    m_view.setProgress(100);
    if (!checkAgrees(value)) {
        // The careful read-back reads every byte anyway.
        m_status.operation.doubtful = true;
        passDone();
        return;
    }
    nextCheck();
}

// The module holds what a write wrote, or gives what a read took before.
bool TransferEngine::checkAgrees(std::uint8_t value)
{
    const int address = m_status.item.address;
    const std::uint8_t expected = m_status.operation.kind == Operation::ConfigRead ? m_readValues[indexOf(address)]
                                                                                    : m_config[address];
    return value == expected;
}

void TransferEngine::nextCheck()
{
    OperationStatus &op = m_status.operation;
    op.checks &= static_cast<std::uint16_t>(~bitOf(m_status.item.address));
    m_status.item.retries = 0;
    if (op.checks == 0) {
        passDone();
        return;
    }
    m_status.item.address = lastAddressIn(op.checks);
    if (op.careful) {
        startItem();
        return;
    }
    nextItem();
}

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
            fail(rules().failure, Failure::Cause::RepliesSpoiled);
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
    const OperationStatus &op = m_status.operation;
    if (op.pass == Pass::Check) {
        if (!checkAgrees(item.pendingValue)) {
            fail(rules().failure, Failure::Cause::RepliesDisagree);
            return;
        }
        nextCheck();
        return;
    }
    if (op.kind == Operation::ConfigRead) {
        noteRepeatedValue(item.pendingValue);
        m_readValues[indexOf(item.address)] = item.pendingValue;
    } else if (item.pendingValue != m_config[item.address]) {
        // The module holds another value: the write did not reach it.
        if (++item.retries >= MaxTries) {
            m_failure.heldValue = item.pendingValue;
            fail(TransferOutcome::ConfigWriteMismatch, Failure::Cause::ValueNotHeld);
            return;
        }
        item.rewriting = true;
        item.tries = 0;
        item.phase = Phase::Send;
        return;
    }
    item.retries = 0;
    ++item.address;
    if (item.address > op.endAddress) {
        configurationDone();
        return;
    }
    startItem();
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
    noteRepeatedValue(value);
    m_config[address] = value;
    m_readValues[indexOf(address)] = value;
    m_passValues[indexOf(address)] = value;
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
    ++m_status.operation.answered;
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
    m_view.setProgressVisible(false);
    finish(TransferOutcome::SoundUploaded);
}

// Moves the bar for the item just answered and goes on to the next one;
// true when that was the last. The bar measures from address 0, so a
// configuration transfer starts at 52 %.
bool TransferEngine::advance(int itemSize)
{
    ItemStatus &item = m_status.item;
    ++m_status.operation.answered;
    m_view.setProgress(
        static_cast<int>(std::nearbyint(double(item.address) / m_status.operation.endAddress * 100)));
    item.retries = 0;
    item.address += itemSize;
    return item.address > m_status.operation.endAddress;
}

double TransferEngine::answeredShare() const
{
    if (isIdle())
        return 0;
    const OperationStatus &op = m_status.operation;
    return std::clamp(double(op.answered) / plannedItems(op.kind), 0.0, 1.0);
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
        // The image is the front end's copy taken when the upload started.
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
    LineStatus &line = m_status.line;
    // A port opened again may lead to another module, adapter or cable.
    if (line.openings != m_channel.openings()) {
        m_timing.forget();
        line.openings = m_channel.openings();
    }
    // Lateness is measured between the ticks of one operation.
    line.lastTickAtMs.reset();
    m_failure = Failure();
}

// Nothing runs; kept for a look afterwards: where the last operation stopped.
void TransferEngine::becomeIdle()
{
    m_status.operation = OperationStatus();
    const int address = m_status.item.address;
    const int retries = m_status.item.retries;
    m_status.item = ItemStatus();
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

void TransferEngine::fail(TransferOutcome outcome, Failure::Cause cause)
{
    m_failure.cause = cause;
    m_failure.address = m_status.item.address;
    finish(outcome);
    m_view.setProgressVisible(false);
}

// The item's tries are spent.
void TransferEngine::fail()
{
    const ItemStatus &item = m_status.item;
    fail(rules().failure, item.heardTries > 0 ? Failure::Cause::RepliesSpoiled : Failure::Cause::NoReply);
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
    m_view.setProgressVisible(false);
    finish(TransferOutcome::Cancelled);
}
