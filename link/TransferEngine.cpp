#include "TransferEngine.h"

#include "ConfigImage.h"
#include "EngineView.h"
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
//   the request is dropped without a word. There is no queue and no cancel.
// - One frame per tick at most. An item's frame goes out in one tick (the
//   version query and the sound test send from their starter), and its reply
//   is looked for in the following wait ticks: two for the version query,
//   three for every other item. Each send first empties the receive buffer.
// - The module's replies carry no address. A reply is taken only when the
//   receive buffer holds exactly that reply and nothing else; bytes that
//   cannot become it spoil the try, which then runs out and is repeated.
// - An item whose waits all run out is sent again, at most twice; the third
//   run-out ends the operation with its failure outcome. The version query is
//   never repeated. An answered item starts the next one with a fresh budget,
//   but an answered erase shares its budget with the block after it.
// - An item answered promptly (first try, first wait tick, and where the line
//   can tell, its first byte within the frame's and the reply's time on the
//   wire plus PromptAllowanceMs after the send), whole and alone is followed
//   by the next frame at the next tick. Anything else (a repeat,
//   a late or split reply, stray bytes, bytes arriving after the reply was
//   taken) makes the operation doubtful, and the next frame waits for a quiet
//   line: QuietTicks ticks without a byte, and long enough after the item's
//   last send for a reply to an earlier try to have come and gone.
// - A doubtful configuration read or write reads the sixteen bytes back
//   before it reports success: a write must find what it wrote, a read what
//   it read. Any difference ends it with its failure outcome instead. The
//   read-back goes carefully, at tick pace: each frame after a quiet line, a
//   value only from a prompt reply, and confirmed by a quiet line after it;
//   other bytes in that quiet (not the same answer again) mean the value may
//   be another frame's, and the same byte is read again (a try of its budget).
//   Whatever a read reports as read is what the image holds at the end.
// - Fast pacing (an option, per operation): the same frames and tries, but
//   the next frame goes out as soon as the reply is in rather than at the
//   next tick, and a try runs out TryTimeMs after the end of its send. Once
//   RetriedItemsBeforeTicks items of an operation have needed a repeat, the
//   rest of it goes at tick pace; the next operation starts fast again.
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
// On top of the wire time: the module's own work and a USB adapter's
// latency timer. A reply that is later than this may be another frame's.
constexpr int PromptAllowanceMs = 30;

} // namespace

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
    static const ItemRules erase = {3, K::Acknowledgement, &TransferEngine::eraseAcknowledged,
                                    TransferOutcome::SoundEraseFailed};
    static const ItemRules block = {3, K::Acknowledgement, &TransferEngine::blockAcknowledged,
                                    TransferOutcome::SoundBlockFailed};
    const bool reading = m_state.operation == Operation::ConfigRead;
    switch (m_state.item) {
    case Item::Version:
        return version;
    case Item::ConfigByte:
        if (m_state.pass == Pass::ReadBack)
            return reading ? readBackRead : readBackWrite;
        return reading ? read : write;
    case Item::Erase:
        return erase;
    case Item::Block:
    case Item::None:
        break;
    }
    return block;
}

TransferEngine::TransferEngine(LinkChannel &channel, EngineView &view, ConfigImage &config,
                               SoundImage &sound)
    : m_channel(channel), m_view(view), m_config(config), m_sound(sound)
{
}

void TransferEngine::tick()
{
    ++m_state.tick;
    m_channel.pollReceive();
    step();
}

void TransferEngine::step()
{
    if (isIdle())
        return;
    switch (m_state.phase) {
    case Phase::Send:
        sendStep();
        break;
    case Phase::Wait:
        waitStep(true);
        break;
    case Phase::Settle:
        settleStep();
        break;
    }
}

void TransferEngine::sendStep()
{
    // Bytes that came after the last reply was taken answer nothing asked
    // for: a repeated or late reply. What follows them may be more of it.
    if (m_state.replyTaken && !m_channel.rxBuffer().isEmpty()) {
        m_state.doubtful = true;
        settle(m_state.tick);
        return;
    }
    send(frameForItem());
    if (m_state.tries == 0)
        m_state.firstSendTick = m_state.tick;
    ++m_state.tries;
    m_state.lastSendTick = m_state.tick;
    m_state.phase = Phase::Wait;
    m_state.waitTicks = 0;
}

void TransferEngine::waitStep(bool fromTick)
{
    if (fromTick)
        ++m_state.waitTicks;
    const bool fast = pacedFast();
    const ItemRules &item = rules();
    const Replies::Result reply = Replies::match(item.reply, m_channel.rxBuffer());
    if (reply.match == Replies::Match::Complete) {
        // At tick pace, only the first wait tick is prompt; fast pacing
        // judges by the clock alone.
        const bool prompt = replyPrompt(item, fast);
        if (m_state.pass == Pass::ReadBack && !prompt) {
            // Not taken: the try runs out and the byte is read again.
            m_state.itemDoubtful = true;
        } else {
            if (!prompt || m_state.tries > 1)
                m_state.itemDoubtful = true;
            replyTaken(reply.byte);
            return;
        }
    }
    if (reply.match == Replies::Match::Garbage)
        m_state.itemDoubtful = true;
    const bool ranOut = fast ? m_channel.msSinceSend().value_or(0) >= TryTimeMs : m_state.waitTicks >= item.waitTicks;
    if (ranOut)
        timeoutStep();
}

bool TransferEngine::pacedFast() const
{
    return m_state.fast && !m_state.fastPaused && m_state.item != Item::Version && m_state.pass != Pass::ReadBack
        && m_channel.hasClock();
}

void TransferEngine::sendIfFast()
{
    if (!isIdle() && m_state.phase == Phase::Send && pacedFast())
        sendStep();
}

void TransferEngine::lineEvent()
{
    if (isIdle() || !m_state.fast || m_state.fastPaused || m_state.phase != Phase::Wait)
        return;
    m_channel.pollReceive();
    waitStep(false);
}

std::optional<int> TransferEngine::msUntilDeadline() const
{
    if (isIdle() || m_state.phase != Phase::Wait || !pacedFast())
        return std::nullopt;
    return qMax(0, TryTimeMs - m_channel.msSinceSend().value_or(0));
}

// Where the line keeps a clock, a configuration reply is on time when its
// first byte came within the wire time of the frame and the reply plus
// PromptAllowanceMs, however the bytes were split over ticks. Without a clock,
// and for the module's erase and block times, which are its own, a reply is
// on time at tick pace when it is whole at the first wait tick.
bool TransferEngine::replyPrompt(const ItemRules &item, bool fast) const
{
    const std::optional<int> delay = m_channel.firstByteDelayMs();
    if (!delay || m_state.item != Item::ConfigByte)
        return fast || m_state.waitTicks == 1;
    const int frameBytes = m_state.item == Item::Block ? Frames::SoundBlockFrameSize : Frames::CommandFrameSize;
    const double limit = (frameBytes + Replies::size(item.reply)) * ByteMs + PromptAllowanceMs;
    return *delay >= 0 && *delay <= limit;
}

void TransferEngine::settleStep()
{
    if (!m_channel.rxBuffer().isEmpty()) {
        m_state.quietTicks = 0;
        if (m_state.confirming) {
            // The same answer again is another try's, or a repeat: harmless.
            // Anything else means the value taken may be another frame's.
            const Replies::Result again = Replies::match(Replies::Kind::Value, m_channel.rxBuffer());
            if (again.match == Replies::Match::Complete && again.byte == m_state.pendingValue) {
                m_channel.rxBuffer().clear();
                return;
            }
            m_state.confirming = false;
            m_state.doubtful = true;
            if (++m_state.retries >= MaxTries) {
                m_channel.rxBuffer().clear();
                fail();
                return;
            }
        }
        m_channel.rxBuffer().clear();
        return;
    }
    ++m_state.quietTicks;
    if (m_state.quietTicks < QuietTicks || m_state.tick < m_state.settleUntilTick)
        return;
    m_state.replyTaken = false;
    if (m_state.confirming) {
        confirmReadBack();
        if (isIdle() || m_state.phase != Phase::Settle)
            return;
    }
    m_state.phase = Phase::Send;
    sendStep();
}

void TransferEngine::settle(int untilTick)
{
    m_channel.rxBuffer().clear();
    m_state.phase = Phase::Settle;
    m_state.quietTicks = 0;
    m_state.settleUntilTick = untilTick;
}

void TransferEngine::timeoutStep()
{
    if (m_state.item == Item::Version) {
        finish(TransferOutcome::VersionUnanswered);
        return;
    }
    if (m_state.tries == 1) {
        if (++m_state.retriedItems >= RetriedItemsBeforeTicks && m_state.fast)
            m_state.fastPaused = true;
    }
    m_state.itemDoubtful = true;
    m_state.doubtful = true;
    ++m_state.retries;
    if (m_state.retries < MaxTries) {
        m_state.phase = Phase::Send;
        m_state.replyTaken = false;
        sendIfFast();
        return;
    }
    fail();
}

void TransferEngine::fail()
{
    finish(rules().failure);
    m_view.setProgressVisible(false);
}

// The reply leaves the buffer as it is taken, so that anything found there
// at the next send came after it.
void TransferEngine::replyTaken(std::uint8_t byte)
{
    m_channel.rxBuffer().clear();
    m_state.replyTaken = true;
    if (m_state.itemDoubtful)
        m_state.doubtful = true;
    (this->*rules().answered)(byte);
}

// After an item that was not answered cleanly, replies to its earlier tries
// may still be on their way: wait for a quiet line, and at least as long
// after the last try as the answer took after the first.
void TransferEngine::nextItem()
{
    const bool quietFirst = m_state.itemDoubtful;
    const int untilTick = earlierTriesSettledTick();
    m_state.tries = 0;
    m_state.itemDoubtful = false;
    m_state.waitTicks = 0;
    if (quietFirst) {
        settle(untilTick);
        return;
    }
    m_state.phase = Phase::Send;
    sendIfFast();
}

// Replies to an item's earlier tries may come as long after its last send as
// the answer took after its first.
int TransferEngine::earlierTriesSettledTick() const
{
    return m_state.lastSendTick + (m_state.tick - m_state.firstSendTick) + 1;
}

void TransferEngine::becomeIdle()
{
    m_state.operation = Operation::None;
    m_state.item = Item::None;
    m_state.phase = Phase::Send;
    m_state.pass = Pass::Transfer;
    m_state.waitTicks = 0;
    m_state.tries = 0;
    m_state.itemDoubtful = false;
    m_state.replyTaken = false;
    m_state.confirming = false;
}

void TransferEngine::finish(TransferOutcome outcome)
{
    becomeIdle();
    Q_ASSERT(isIdle());
    m_view.operationEnded(outcome);
}

void TransferEngine::versionReceived(std::uint8_t version)
{
    becomeIdle();
    m_view.versionReceived(version);
}

void TransferEngine::byteRead(std::uint8_t value)
{
    m_config[m_state.address] = value;
    m_readValues[static_cast<std::size_t>(m_state.address - ConfigImage::FirstExchanged)] = value;
    if (!advance(1)) {
        nextItem();
        return;
    }
    configurationDone();
}

void TransferEngine::byteWritten(std::uint8_t)
{
    if (!advance(1)) {
        nextItem();
        return;
    }
    configurationDone();
}

void TransferEngine::byteReadBack(std::uint8_t value)
{
    m_state.pendingValue = value;
    m_state.confirming = true;
    const int untilTick = m_state.tries > 1
        ? earlierTriesSettledTick()
        : m_state.tick;
    settle(untilTick);
}

void TransferEngine::confirmReadBack()
{
    m_state.confirming = false;
    const auto index = static_cast<std::size_t>(m_state.address - ConfigImage::FirstExchanged);
    const std::uint8_t expected = m_state.operation == Operation::ConfigRead ? m_readValues[index]
                                                                             : m_config[m_state.address];
    if (m_state.pendingValue != expected) {
        fail();
        return;
    }
    m_state.retries = 0;
    m_state.tries = 0;
    m_state.itemDoubtful = false;
    m_state.waitTicks = 0;
    ++m_state.address;
    if (m_state.address > m_state.endAddress)
        configurationDone();
}

void TransferEngine::configurationDone()
{
    if (m_state.doubtful && m_state.pass == Pass::Transfer) {
        startReadBack();
        return;
    }
    const bool reading = m_state.operation == Operation::ConfigRead;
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
    m_channel.send(Frames::finish());
}

void TransferEngine::startReadBack()
{
    // Replies to the last item's earlier tries may still be on their way.
    const int untilTick = m_state.itemDoubtful
        ? earlierTriesSettledTick()
        : m_state.tick;
    m_state.pass = Pass::ReadBack;
    m_state.address = ConfigImage::FirstExchanged;
    m_state.retries = 0;
    m_state.tries = 0;
    m_state.itemDoubtful = false;
    m_state.waitTicks = 0;
    // Whatever is still on its way belongs to the pass before.
    settle(untilTick);
}

void TransferEngine::eraseAcknowledged(std::uint8_t)
{
    // The erase shares its retry budget with the block after it.
    m_state.blocksUntilErase = BlocksPerErase;
    m_state.item = Item::Block;
    nextItem();
}

void TransferEngine::blockAcknowledged(std::uint8_t)
{
    const bool last = advance(Frames::SoundBlockSamples);
    --m_state.blocksUntilErase;
    if (!last) {
        m_state.item = m_state.blocksUntilErase == 0 ? Item::Erase : Item::Block;
        nextItem();
        return;
    }
    becomeIdle();
    m_view.setProgressVisible(false);
    finish(TransferOutcome::SoundUploaded);
}

QByteArray TransferEngine::frameForItem() const
{
    const int address = m_state.address;
    switch (m_state.item) {
    case Item::ConfigByte:
        if (m_state.operation == Operation::ConfigRead || m_state.pass == Pass::ReadBack)
            return Frames::readByte(static_cast<std::uint8_t>(address));
        return Frames::writeByte(static_cast<std::uint8_t>(address), m_config[address]);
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
}

// Moves the bar for the item just answered and goes on to the next one;
// true when that was the last. The bar measures from address 0, so a
// configuration transfer starts at 52 %.
bool TransferEngine::advance(int itemSize)
{
    m_view.setProgress(static_cast<int>(std::nearbyint(double(m_state.address) / m_state.endAddress * 100)));
    m_state.retries = 0;
    m_state.address += itemSize;
    return m_state.address > m_state.endAddress;
}

void TransferEngine::startTransfer(Operation operation, Item firstItem, int firstAddress, int endAddress)
{
    m_state.address = firstAddress;
    m_state.endAddress = endAddress;
    m_view.setProgress(0);
    m_view.setProgressVisible(true);
    becomeIdle();
    m_state.retries = 0;
    m_state.operation = operation;
    m_state.item = firstItem;
    m_state.doubtful = false;
    m_state.fast = m_fastMode;
    m_state.fastPaused = false;
    m_state.retriedItems = 0;
    // Fast pacing waits for no tick, not even for the first frame.
    sendIfFast();
}

void TransferEngine::startVersionQuery()
{
    if (!isIdle())
        return;
    send(Frames::versionQuery());
    m_view.versionQueryStarted();
    m_state.operation = Operation::VersionQuery;
    m_state.item = Item::Version;
    m_state.phase = Phase::Wait;
    m_state.waitTicks = 0;
    m_state.tries = 1;
    m_state.firstSendTick = m_state.lastSendTick = m_state.tick;
}

void TransferEngine::testSound()
{
    if (!isIdle())
        return;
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
