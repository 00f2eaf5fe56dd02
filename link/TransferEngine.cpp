#include "TransferEngine.h"

#include "ConfigImage.h"
#include "EngineView.h"
#include "Frames.h"
#include "LinkChannel.h"
#include "Replies.h"
#include "SoundImage.h"

#include <QtGlobal>

#include <cmath>
#include <cstdint>

// The engine's rules.
//
// - One exchange at a time. A starter does nothing while an operation runs;
//   the request is dropped without a word. There is no queue and no cancel.
// - One frame per tick at most. An item's frame goes out in one tick (the
//   version query and the sound test send from their starter), and its reply
//   is looked for at the front of the receive buffer in the following wait
//   ticks: two for the version query, three for every other item. Each send
//   first empties the receive buffer, since what came before belongs to an
//   earlier exchange.
// - An item whose waits all run out is sent again, at most twice; the third
//   run-out ends the operation with its failure outcome. The version query is
//   never repeated. An answered item starts the next one with a fresh budget,
//   but an answered erase shares its budget with the block after it.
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

} // namespace

// What tells the items apart inside the shared send, wait and timeout steps.
struct TransferEngine::ItemRules
{
    int waitTicks;
    bool (*replyFound)(const QByteArray &rx);
    void (TransferEngine::*answered)();
    TransferOutcome failure;
};

namespace {

bool versionFound(const QByteArray &rx) { return Replies::versionReply(rx); }
bool valueFound(const QByteArray &rx) { return Replies::readReply(rx); }
bool acknowledged(const QByteArray &rx) { return Replies::acknowledgement(rx); }

} // namespace

const TransferEngine::ItemRules &TransferEngine::rules() const
{
    static const ItemRules version = {2, versionFound, &TransferEngine::versionReceived,
                                      TransferOutcome::VersionUnanswered};
    static const ItemRules read = {3, valueFound, &TransferEngine::byteRead,
                                   TransferOutcome::ConfigReadFailed};
    static const ItemRules write = {3, acknowledged, &TransferEngine::byteWritten,
                                    TransferOutcome::ConfigWriteFailed};
    static const ItemRules erase = {3, acknowledged, &TransferEngine::eraseAcknowledged,
                                    TransferOutcome::SoundEraseFailed};
    static const ItemRules block = {3, acknowledged, &TransferEngine::blockAcknowledged,
                                    TransferOutcome::SoundBlockFailed};
    switch (m_state.item) {
    case Item::Version:
        return version;
    case Item::ConfigByte:
        return m_state.operation == Operation::ConfigRead ? read : write;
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
    m_channel.pollReceive();
    step();
}

void TransferEngine::step()
{
    if (isIdle())
        return;
    if (m_state.phase == Phase::Send)
        sendStep();
    else
        waitStep();
}

void TransferEngine::sendStep()
{
    send(frameForItem());
    m_state.phase = Phase::Wait;
    m_state.waitTicks = 0;
}

void TransferEngine::waitStep()
{
    ++m_state.waitTicks;
    const ItemRules &item = rules();
    if (item.replyFound(m_channel.rxBuffer()))
        (this->*item.answered)();
    else if (m_state.waitTicks >= item.waitTicks)
        timeoutStep();
}

void TransferEngine::timeoutStep()
{
    const TransferOutcome failure = rules().failure;
    if (m_state.item == Item::Version) {
        finish(failure);
        return;
    }
    ++m_state.retries;
    if (m_state.retries < MaxTries) {
        m_state.phase = Phase::Send;
        return;
    }
    finish(failure);
    m_view.setProgressVisible(false);
}

void TransferEngine::becomeIdle()
{
    m_state.operation = Operation::None;
    m_state.item = Item::None;
    m_state.phase = Phase::Send;
    m_state.waitTicks = 0;
}

void TransferEngine::finish(TransferOutcome outcome)
{
    becomeIdle();
    Q_ASSERT(isIdle());
    m_view.operationEnded(outcome);
}

void TransferEngine::versionReceived()
{
    std::uint8_t version = 0;
    Replies::versionReply(m_channel.rxBuffer(), &version);
    becomeIdle();
    m_view.versionReceived(version);
}

void TransferEngine::byteRead()
{
    std::uint8_t value = 0;
    Replies::readReply(m_channel.rxBuffer(), &value);
    m_config[m_state.address] = value;
    if (!advance(1)) {
        m_state.phase = Phase::Send;
        return;
    }
    becomeIdle();
    m_view.setProgressVisible(false);
    m_view.configurationReceived();
    finish(TransferOutcome::ConfigRead);
}

void TransferEngine::byteWritten()
{
    if (!advance(1)) {
        m_state.phase = Phase::Send;
        return;
    }
    becomeIdle();
    m_view.setProgressVisible(false);
    finish(TransferOutcome::ConfigWritten);
    // The finish frame follows the box, once the user has closed it.
    m_channel.send(Frames::finish());
}

void TransferEngine::eraseAcknowledged()
{
    // The erase shares its retry budget with the block after it.
    m_state.blocksUntilErase = BlocksPerErase;
    m_state.item = Item::Block;
    m_state.phase = Phase::Send;
}

void TransferEngine::blockAcknowledged()
{
    const bool last = advance(Frames::SoundBlockSamples);
    --m_state.blocksUntilErase;
    if (!last) {
        m_state.item = m_state.blocksUntilErase == 0 ? Item::Erase : Item::Block;
        m_state.phase = Phase::Send;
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
        if (m_state.operation == Operation::ConfigRead)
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
    m_state.retries = 0;
    m_state.operation = operation;
    m_state.item = firstItem;
    m_state.phase = Phase::Send;
    m_state.waitTicks = 0;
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
