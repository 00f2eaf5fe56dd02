#pragma once

#include "TransferOutcome.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

class LinkChannel;
class EngineView;
class ConfigImage;
class SoundImage;

// One exchange with the module at a time, advanced by one step per 70 ms
// tick. The rules it keeps are written at the top of TransferEngine.cpp.
class TransferEngine
{
public:
    static constexpr int TickIntervalMs = 70;
    // Ticks without a received byte that end a quiet gap.
    static constexpr int QuietTicks = 3;
    // A try's time: its three wait ticks, which fast pacing measures from the
    // end of the send.
    static constexpr int TryTimeMs = 3 * TickIntervalMs;
    // Items that needed a repeat before a fast operation falls back to ticks.
    static constexpr int RetriedItemsBeforeTicks = 3;

    enum class Operation { None, VersionQuery, ConfigRead, ConfigWrite, SoundUpload };
    // What is being exchanged now; a sound upload alternates erases and blocks.
    enum class Item { None, Version, ConfigByte, Erase, Block };
    // Send the item's frame; wait for its reply; or wait for a quiet line
    // before the next frame, after something unusual.
    enum class Phase { Send, Wait, Settle };
    // A configuration read or write in which something unusual happened is
    // read back before it may report success.
    enum class Pass { Transfer, ReadBack };

    struct Status
    {
        Operation operation = Operation::None;
        Item item = Item::None;
        Phase phase = Phase::Send;
        Pass pass = Pass::Transfer;
        int waitTicks = 0;          // wait ticks run since the item was last sent
        int address = 0;            // of the current item
        int endAddress = 0;         // of the operation's last item, inclusive
        int retries = 0;            // waits run out since the last answered item
        int blocksUntilErase = 0;   // sound upload: blocks before the next erase
        bool doubtful = false;      // the operation saw a late, repeated, stray or missing reply
        int tick = 0;               // ticks run so far
        int tries = 0;              // sends of the current item
        bool itemDoubtful = false;  // the current item was not answered promptly, whole and alone
        int firstSendTick = 0;      // of the current item
        int lastSendTick = 0;
        bool replyTaken = false;    // a reply was taken and no frame has gone out since
        int quietTicks = 0;         // Settle: ticks without a byte so far
        int settleUntilTick = 0;    // Settle: the next frame not before this tick
        bool confirming = false;    // ReadBack: a value was taken; a quiet line confirms it
        std::uint8_t pendingValue = 0;
        bool fast = false;          // this operation sends each frame as soon as the reply is in
        bool fastPaused = false;    // too many repeats: the rest of it goes at tick pace
        int retriedItems = 0;       // items of this operation that needed a repeat
    };

    TransferEngine(LinkChannel &channel, EngineView &view, ConfigImage &config, SoundImage &sound);

    // Receives, then runs one step.
    void tick();

    // Fast pacing, for operations started from now on: the next frame goes
    // out as soon as the reply is in, and a try runs out TryTimeMs after its
    // send. Needs a line that keeps a clock (LinkChannel::msSinceSend).
    void setFastMode(bool fast) { m_fastMode = fast; }
    bool fastMode() const { return m_fastMode; }
    // Between ticks, in fast pacing: bytes came in, or a try's time is up.
    void lineEvent();
    // When a fast try's time runs out, from now; nothing when no fast try waits.
    std::optional<int> msUntilDeadline() const;

    // Starters. Each does nothing while an operation runs.
    void startVersionQuery();   // sends at once
    void testSound();           // sends at once, awaits nothing
    void startConfigRead();     // first frame goes out at the next tick
    void startConfigWrite();    // the caller copies the controls into the image first
    void startSoundUpload();    // the caller asks for confirmation first
    // Ends the running operation with TransferOutcome::Cancelled; nothing when
    // idle. Called between ticks, it ends at a frame boundary: nothing more is
    // sent, not even a write's finish frame, and the next operation may start
    // at once.
    void cancel();

    bool isIdle() const { return m_state.operation == Operation::None; }
    const Status &status() const { return m_state; }

private:
    struct ItemRules;
    const ItemRules &rules() const;

    void step();
    void sendStep();
    void waitStep(bool fromTick);
    bool pacedFast() const;
    void sendIfFast();
    bool replyPrompt(const ItemRules &item, bool fast) const;
    void settleStep();
    void timeoutStep();
    void replyTaken(std::uint8_t byte);
    void nextItem();
    void settle(int untilTick);
    int earlierTriesSettledTick() const;
    void startReadBack();
    void becomeIdle();
    // Idle first, then the outcome: the only way an operation ends.
    void finish(TransferOutcome outcome);
    void fail();

    void versionReceived(std::uint8_t version);
    void byteRead(std::uint8_t value);
    void byteWritten(std::uint8_t);
    void byteReadBack(std::uint8_t value);
    void confirmReadBack();
    void eraseAcknowledged(std::uint8_t);
    void blockAcknowledged(std::uint8_t);
    void configurationDone();

    QByteArray frameForItem() const;
    void send(const QByteArray &frame);
    void startTransfer(Operation operation, Item firstItem, int firstAddress, int endAddress);
    bool advance(int itemSize);

    LinkChannel &m_channel;
    EngineView &m_view;
    ConfigImage &m_config;
    SoundImage &m_sound;
    Status m_state;
    bool m_fastMode = false;
    // What a configuration read has brought, for its read-back to compare.
    std::array<std::uint8_t, 16> m_readValues{};
};
