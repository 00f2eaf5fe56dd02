#pragma once

#include <QString>

class LinkChannel;
class EngineView;
class ConfigImage;
class SoundImage;

// One exchange with the module at a time, advanced by one step per 70 ms tick.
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
        ReadSend = 14, ReadWait = 15, ReadWaitLast = 17, ReadRanOut = 18,
        WriteSend = 20, WriteWait = 21, WriteWaitLast = 23, WriteRanOut = 24,
        EraseSend = 30, EraseWait = 31, EraseWaitLast = 33, EraseRanOut = 34,
        BlockSend = 35, BlockWait = 36, BlockWaitLast = 38, BlockRanOut = 39,
    };

    int LinkState = Idle;
    int CurAddress = 0;
    int EndAddress = 0;
    int RetryCount = 0;
    int BlocksUntilErase = 0;

private:
    LinkChannel &m_channel;
    EngineView &m_view;
    ConfigImage &m_config;
    SoundImage &m_sound;
};
