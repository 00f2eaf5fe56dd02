#pragma once

#include "TransferOutcome.h"

#include <QByteArray>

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

    enum class Operation { None, VersionQuery, ConfigRead, ConfigWrite, SoundUpload };
    // What is being exchanged now; a sound upload alternates erases and blocks.
    enum class Item { None, Version, ConfigByte, Erase, Block };
    enum class Phase { Send, Wait };

    struct Status
    {
        Operation operation = Operation::None;
        Item item = Item::None;
        Phase phase = Phase::Send;
        int waitTicks = 0;          // wait ticks run since the item was sent
        int address = 0;            // of the current item
        int endAddress = 0;         // of the operation's last item, inclusive
        int retries = 0;            // waits run out since the last answered item
        int blocksUntilErase = 0;   // sound upload: blocks before the next erase
    };

    TransferEngine(LinkChannel &channel, EngineView &view, ConfigImage &config, SoundImage &sound);

    // Receives, then runs one step.
    void tick();

    // Starters. Each does nothing while an operation runs.
    void startVersionQuery();   // sends at once
    void testSound();           // sends at once, awaits nothing
    void startConfigRead();     // first frame goes out at the next tick
    void startConfigWrite();    // the caller copies the controls into the image first
    void startSoundUpload();    // the caller asks for confirmation first

    bool isIdle() const { return m_state.operation == Operation::None; }
    const Status &status() const { return m_state; }

private:
    struct ItemRules;
    const ItemRules &rules() const;

    void step();
    void sendStep();
    void waitStep();
    void timeoutStep();
    void itemAnswered();
    void becomeIdle();
    // Idle first, then the outcome: the only way an operation ends.
    void finish(TransferOutcome outcome);

    void versionReceived();
    void byteRead();
    void byteWritten();
    void eraseAcknowledged();
    void blockAcknowledged();

    QByteArray frameForItem() const;
    void send(const QByteArray &frame);
    void startTransfer(Operation operation, Item firstItem, int firstAddress, int endAddress);
    bool advance(int itemSize);

    LinkChannel &m_channel;
    EngineView &m_view;
    ConfigImage &m_config;
    SoundImage &m_sound;
    Status m_state;
};
