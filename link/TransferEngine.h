#pragma once

#include "ReplyTiming.h"
#include "TransferOperation.h"
#include "TransferOutcome.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

class LinkChannel;
class EngineView;
class ExchangeWatcher;
struct ExchangeNote;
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
    // Wait ticks of every try, the version query's too.
    static constexpr int WaitTicks = 3;
    // A try's time: its three wait ticks, measured from its send at either pace.
    static constexpr int TryTimeMs = WaitTicks * TickIntervalMs;
    // How much sooner than a try's time after the send its last wait tick may
    // come and still end it: timer jitter. A tick later than that sent the
    // frame late, and the wait runs one tick more.
    static constexpr int TickJitterMs = 5;
    // Items that needed a repeat before a fast operation falls back to ticks.
    static constexpr int RetriedItemsBeforeTicks = 3;

    using Operation = TransferOperation;
    // What is being exchanged now; a sound upload alternates erases and blocks.
    enum class Item { None, Version, ConfigByte, Erase, Block };
    // Send the item's frame; wait for its reply; wait for a quiet line before
    // the next frame, after something unusual; in a read-back, wait for a
    // quiet line after a value before it counts; after the last item of a
    // configuration pass, wait until no reply of this line can still come.
    enum class Phase { Send, Wait, Settle, Confirm, Close };
    // A configuration read or write first exchanges its sixteen bytes, then
    // checks them by reading again (a write all sixteen, a read those whose
    // value repeats an earlier reply), and reads them back carefully when
    // anything was doubtful.
    enum class Pass { Transfer, Check, ReadBack };

    using Failure = TransferFailure;

    // The running operation and what it has seen so far.
    struct OperationStatus
    {
        Operation kind = Operation::None;
        Pass pass = Pass::Transfer;
        int endAddress = 0;         // of the operation's last item, inclusive
        bool doubtful = false;      // bytes no frame asked for: read back before success
        bool careful = false;       // reading back carefully: tick pace, a quiet line around each value
        std::uint16_t checks = 0;   // configuration bytes to check (bit 0: FirstExchanged)
        int answered = 0;           // items of its transfer and check passes answered so far
        bool fast = false;          // this operation sends each frame as soon as the reply is in
        bool fastPaused = false;    // too many repeats: the rest of it goes at tick pace
        int retriedItems = 0;       // items of this operation that needed a repeat
        int blocksUntilErase = 0;   // sound upload: blocks before the next erase
    };

    // The item being exchanged, and its current try.
    struct ItemStatus
    {
        Item kind = Item::None;
        Phase phase = Phase::Send;
        int address = 0;
        int retries = 0;            // waits run out since the last answered item
        int tries = 0;              // sends of this item
        int msBeforeLastSend = 0;   // from the item's first send to its last
        int waitTicks = 0;          // wait ticks run since the item was last sent
        int lagMs = 0;              // how late the program ran since the item was last sent
        int resendAfterMs = 0;      // fast repeat: not before this long after the last send
        int heardTries = 0;         // tries of the item that heard bytes
        bool spoiled = false;       // this try saw bytes that are not its reply
        bool earlyReply = false;    // this try dropped a whole reply as early
        bool doubtful = false;      // not answered cleanly: the next frame waits for a quiet line
        bool rewriting = false;     // read-back of a write: the module held another value
        std::uint8_t pendingValue = 0;  // read-back: taken, to be confirmed by a quiet line
    };

    // The line as the engine has seen it.
    struct LineStatus
    {
        int tick = 0;               // ticks run so far
        int lastFrameTick = -1;     // the tick of the latest frame sent from a step
        bool replyTaken = false;    // a reply was taken and no frame has gone out since
        int quietTicks = 0;         // Settle, Confirm: ticks without a byte so far
        int settleUntilMs = 0;      // Settle, Confirm: not over before this long after the last send
        int openings = -1;          // the channel's openings its timing was learned on
        std::optional<qint64> lastTickAtMs;  // on the line's clock, for the program's lateness
    };

    struct Status
    {
        OperationStatus operation;
        ItemStatus item;
        LineStatus line;
    };

    TransferEngine(LinkChannel &channel, EngineView &view, ConfigImage &config, SoundImage &sound);

    // The items an operation exchanges on a clean line: the sixteen bytes of
    // a read, a write's sixteen and its check of them, the upload's erases and
    // blocks.
    static int plannedItems(Operation operation);

    // Receives, then runs one step.
    void tick();

    // Fast pacing, for operations started from now on: the next frame goes
    // out as soon as the reply is in, and a try runs out TryTimeMs after its
    // send. Needs a line that keeps a clock (LinkChannel::msSinceSend).
    void setFastMode(bool fast) { m_fastMode = fast; }
    bool fastMode() const { return m_fastMode; }
    // Between ticks, in fast pacing: bytes came in, or a try's time is up.
    void lineEvent();
    // When a fast try's time (or the last reply's window) runs out, from now;
    // nothing when no fast step waits for a time.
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

    // Told how each frame and the bytes after it were judged (the line
    // trace); nothing by default. Watching changes nothing the engine does.
    void setWatcher(ExchangeWatcher *watcher) { m_watcher = watcher; }

    bool isIdle() const { return m_status.operation.kind == Operation::None; }
    // While EngineView::setProgress() reports the item just answered: the
    // share of the running operation's items answered so far, 0 to 1,
    // counted from its own first item (the bar counts from address 0).
    double answeredShare() const;
    const Status &status() const { return m_status; }
    // Why the last operation failed; Cause::None after a success.
    const Failure &lastFailure() const { return m_failure; }
    // What the engine has learned of this line's reply times.
    const ReplyTiming &replyTiming() const { return m_timing; }

private:
    struct ItemRules;
    const ItemRules &rules() const;
    ReplyTiming::Kind timingKind() const;

    void step(bool fromTick);
    void sendStep();
    void waitStep(bool fromTick);
    void settleStep();
    void confirmStep();
    void closeStep(bool fromTick);
    void timeoutStep();

    bool pacedFast() const;
    void sendIfFast();
    bool waitOver(int waitTicks) const;
    void noteLag(int lateMs);
    void replyTaken(const ItemRules &item, std::uint8_t byte);
    void noteStray();
    void startItem();
    void nextItem();
    void settle(int untilMs);
    bool quietEnough() const;
    int earlierTriesSettledMs() const;
    void learnLine();
    void becomeIdle();
    // Tells the watcher, if any.
    void tell(const ExchangeNote &note) const;
    // Idle first, then the outcome: the only way an operation ends.
    void finish(TransferOutcome outcome);
    void fail(TransferOutcome outcome, Failure::Cause cause);
    void fail();

    void versionReceived(std::uint8_t version);
    void byteRead(std::uint8_t value);
    void byteWritten(std::uint8_t);
    void byteReadBack(std::uint8_t value);
    void byteChecked(std::uint8_t value);
    void byteRewritten(std::uint8_t);
    void valueConfirmed();
    bool checkAgrees(std::uint8_t value);
    void nextCheck();
    void beginPass(Pass pass);
    void noteRepeatedValue(std::uint8_t value);
    void noteValuesOfLaterBytes();
    void eraseAcknowledged(std::uint8_t);
    void blockAcknowledged(std::uint8_t);
    void passDone();
    void configurationDone();

    QByteArray frameForItem() const;
    void send(const QByteArray &frame);
    void startTransfer(Operation operation, Item firstItem, int firstAddress, int endAddress);
    bool advance(int itemSize);

    LinkChannel &m_channel;
    EngineView &m_view;
    ConfigImage &m_config;
    SoundImage &m_sound;
    Status m_status;
    ReplyTiming m_timing;
    bool m_fastMode = false;
    ExchangeWatcher *m_watcher = nullptr;
    // The operation the watcher was told of last, for its end.
    Operation m_toldOperation = Operation::None;
    // What a configuration read has brought, and its read-back confirmed.
    std::array<std::uint8_t, 16> m_readValues{};
    // What its first pass took, each byte's reply whether right or not.
    std::array<std::uint8_t, 16> m_passValues{};
    Failure m_failure;
};
