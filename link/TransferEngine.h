#pragma once

#include <QByteArray>
#include <QString>

class LinkChannel;
class EngineView;
class ConfigImage;
class SoundImage;

// One exchange with the module at a time, advanced by one step per 70 ms tick.
// Message boxes shown from a step are modal and ticks run nested meanwhile;
// LinkState is always idle before a box opens, so nested ticks only receive.
class TransferEngine
{
public:
    TransferEngine(LinkChannel &channel, EngineView &view, ConfigImage &config, SoundImage &sound);

    // A whole tick: receive, let the bar's label follow the bar, one step.
    void Tick();

    // Starters. Each does nothing while LinkState is not idle.
    void StartVersionQuery();   // sends at once
    void SoundTest();           // sends at once, awaits nothing
    void StartConfigRead();     // first frame goes out at the next tick
    void StartConfigWrite();    // the caller copies the controls into the image first
    void StartSoundUpload();    // the caller asks for confirmation first

    bool isIdle() const { return LinkState == Idle; }

    enum State {
        Idle = 0,
        VersionWait = 5, VersionWaitLast = 6, VersionRanOut = 7,
        ReadSend = 14, ReadWait = 15, ReadWaitMiddle = 16, ReadWaitLast = 17, ReadRanOut = 18,
        WriteSend = 20, WriteWait = 21, WriteWaitMiddle = 22, WriteWaitLast = 23, WriteRanOut = 24,
        EraseSend = 30, EraseWait = 31, EraseWaitMiddle = 32, EraseWaitLast = 33, EraseRanOut = 34,
        BlockSend = 35, BlockWait = 36, BlockWaitMiddle = 37, BlockWaitLast = 38, BlockRanOut = 39,
    };

    int LinkState = Idle;
    int CurAddress = 0;
    int EndAddress = 0;
    int RetryCount = 0;
    int BlocksUntilErase = 0;

private:
    struct Operation;
    static const Operation VersionQuery;
    static const Operation ConfigRead;
    static const Operation ConfigWrite;
    static const Operation SoundErase;
    static const Operation SoundBlock;

    void step();
    void sendStep(const Operation &op);
    void waitStep(const Operation &op);
    void timeoutStep(const Operation &op);

    void versionReceived();
    void byteRead();
    void byteWritten();
    void eraseAcknowledged();
    void blockAcknowledged();

    QByteArray readFrame() const;
    QByteArray writeFrame() const;
    QByteArray eraseFrame() const;
    QByteArray blockFrame() const;

    void send(const QByteArray &frame);
    void startTransfer(int firstAddress, int endAddress, int firstState);
    bool itemAnswered(int itemSize);

    LinkChannel &m_channel;
    EngineView &m_view;
    ConfigImage &m_config;
    SoundImage &m_sound;
};
