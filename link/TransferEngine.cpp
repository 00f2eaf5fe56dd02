#include "TransferEngine.h"

#include "ConfigImage.h"
#include "EngineView.h"
#include "Frames.h"
#include "LinkChannel.h"
#include "Replies.h"
#include "SoundImage.h"

#include <cmath>
#include <cstdint>

namespace {

// Each item goes out at most three times before the operation gives up.
constexpr int MaxTries = 3;

constexpr int LastSoundBlock = 0x7E00;
// The module erases sound memory in pieces of two blocks.
constexpr int BlocksPerErase = 2;

const char *const ReadDone = "Data načteny ";
const char *const WriteDone = "Data uloženy ";
const char *const UploadDone = "Zvuková data uložena ";

bool versionFound(const QByteArray &rx) { return Replies::VersionReply(rx); }
bool valueFound(const QByteArray &rx) { return Replies::ReadReply(rx); }
bool acknowledged(const QByteArray &rx) { return Replies::Acknowledgement(rx); }

} // namespace

// What tells the operations apart inside the shared send, wait and timeout steps.
struct TransferEngine::Operation
{
    int sendState;
    int ranOutState;
    QByteArray (TransferEngine::*frame)() const;   // null when the starter sends
    bool (*replyFound)(const QByteArray &rx);
    void (TransferEngine::*success)();
    const char *warning;                           // null: running out ends silently
};

const TransferEngine::Operation TransferEngine::VersionQuery = {
    VersionWait - 1, VersionRanOut, nullptr,
    versionFound, &TransferEngine::versionReceived, nullptr};
const TransferEngine::Operation TransferEngine::ConfigRead = {
    ReadSend, ReadRanOut, &TransferEngine::readFrame,
    valueFound, &TransferEngine::byteRead, "Chyba čtení dat !"};
const TransferEngine::Operation TransferEngine::ConfigWrite = {
    WriteSend, WriteRanOut, &TransferEngine::writeFrame,
    acknowledged, &TransferEngine::byteWritten, "Chyba zapisu dat !"};
const TransferEngine::Operation TransferEngine::SoundErase = {
    EraseSend, EraseRanOut, &TransferEngine::eraseFrame,
    acknowledged, &TransferEngine::eraseAcknowledged, "Chyba mazani dat !"};
const TransferEngine::Operation TransferEngine::SoundBlock = {
    BlockSend, BlockRanOut, &TransferEngine::blockFrame,
    acknowledged, &TransferEngine::blockAcknowledged, "Chyba zapisu dat !"};

TransferEngine::TransferEngine(LinkChannel &channel, EngineView &view, ConfigImage &config,
                               SoundImage &sound)
    : m_channel(channel), m_view(view), m_config(config), m_sound(sound)
{
}

void TransferEngine::Tick()
{
    m_channel.PollReceive();
    m_view.setBarLabelVisible(m_view.progressVisible());
    step();
}

void TransferEngine::step()
{
    switch (LinkState) {
    case VersionWait:
    case VersionWaitLast:
        waitStep(VersionQuery);
        break;

    case ReadSend:
        sendStep(ConfigRead);
        break;
    case ReadWait:
    case ReadWaitMiddle:
    case ReadWaitLast:
        waitStep(ConfigRead);
        break;

    case WriteSend:
        sendStep(ConfigWrite);
        break;
    case WriteWait:
    case WriteWaitMiddle:
    case WriteWaitLast:
        waitStep(ConfigWrite);
        break;

    case EraseSend:
        sendStep(SoundErase);
        break;
    case EraseWait:
    case EraseWaitMiddle:
    case EraseWaitLast:
        waitStep(SoundErase);
        break;

    case BlockSend:
        sendStep(SoundBlock);
        break;
    case BlockWait:
    case BlockWaitMiddle:
    case BlockWaitLast:
        waitStep(SoundBlock);
        break;

    default:
        // Idle; a ran-out state only ever exists inside a step.
        break;
    }
}

void TransferEngine::sendStep(const Operation &op)
{
    send((this->*op.frame)());
    LinkState = op.sendState + 1;
}

void TransferEngine::waitStep(const Operation &op)
{
    ++LinkState;
    // A success step may show a box, during which ticks run nested and a new
    // operation may even start; nothing of LinkState is looked at after it.
    if (op.replyFound(m_channel.RxBuffer()))
        (this->*op.success)();
    else if (LinkState == op.ranOutState)
        timeoutStep(op);
}

void TransferEngine::timeoutStep(const Operation &op)
{
    if (!op.warning) {
        LinkState = Idle;
        return;
    }
    ++RetryCount;
    if (RetryCount < MaxTries) {
        LinkState = op.sendState;
        return;
    }
    LinkState = Idle;
    m_view.showWarning(QString::fromUtf8(op.warning));
    m_view.setProgressVisible(false);
}

void TransferEngine::versionReceived()
{
    std::uint8_t version = 0;
    Replies::VersionReply(m_channel.RxBuffer(), &version);
    m_view.setVersionCaption(Replies::VersionCaption(version));
    LinkState = Idle;
}

void TransferEngine::byteRead()
{
    std::uint8_t value = 0;
    Replies::ReadReply(m_channel.RxBuffer(), &value);
    m_config[CurAddress] = value;
    if (!itemAnswered(1)) {
        LinkState = ReadSend;
        return;
    }
    LinkState = Idle;
    m_view.setProgressVisible(false);
    m_view.configToControls();
    m_view.showInformation(QString::fromUtf8(ReadDone));
}

void TransferEngine::byteWritten()
{
    if (!itemAnswered(1)) {
        LinkState = WriteSend;
        return;
    }
    LinkState = Idle;
    m_view.setProgressVisible(false);
    m_view.showInformation(QString::fromUtf8(WriteDone));
    // The finish frame follows the box, once the user has closed it.
    m_channel.SendText(Frames::Finish());
}

void TransferEngine::eraseAcknowledged()
{
    // The erase shares its retry budget with the block after it.
    BlocksUntilErase = BlocksPerErase;
    LinkState = BlockSend;
}

void TransferEngine::blockAcknowledged()
{
    const bool last = itemAnswered(Frames::SoundBlockSamples);
    --BlocksUntilErase;
    if (!last) {
        LinkState = BlocksUntilErase == 0 ? EraseSend : BlockSend;
        return;
    }
    LinkState = Idle;
    m_view.setProgressVisible(false);
    m_view.showInformation(QString::fromUtf8(UploadDone));
}

QByteArray TransferEngine::readFrame() const
{
    return Frames::ReadByte(static_cast<std::uint8_t>(CurAddress));
}

QByteArray TransferEngine::writeFrame() const
{
    return Frames::WriteByte(static_cast<std::uint8_t>(CurAddress), m_config[CurAddress]);
}

QByteArray TransferEngine::eraseFrame() const
{
    return Frames::Erase(static_cast<std::uint16_t>(CurAddress));
}

QByteArray TransferEngine::blockFrame() const
{
    // Taken from the image as it stands now: a sample loaded during the
    // upload goes out in every block not yet sent.
    const int first = CurAddress - SoundImage::BaseAddress;
    return Frames::SoundBlockFrame(static_cast<std::uint16_t>(CurAddress), &m_sound.bytes[static_cast<std::size_t>(first)]);
}

void TransferEngine::send(const QByteArray &frame)
{
    // Whatever came before belongs to an earlier exchange.
    m_channel.RxBuffer().clear();
    m_channel.SendText(frame);
}

// Moves the bar for the item just answered and goes on to the next one;
// true when that was the last. The bar measures from address 0, so a
// configuration transfer starts at 52 %.
bool TransferEngine::itemAnswered(int itemSize)
{
    m_view.setProgressPosition(static_cast<int>(std::nearbyint(double(CurAddress) / EndAddress * 100)));
    RetryCount = 0;
    CurAddress += itemSize;
    return CurAddress > EndAddress;
}

void TransferEngine::startTransfer(int firstAddress, int endAddress, int firstState)
{
    CurAddress = firstAddress;
    EndAddress = endAddress;
    m_view.setProgressPosition(0);
    m_view.setProgressVisible(true);
    RetryCount = 0;
    LinkState = firstState;
}

void TransferEngine::StartVersionQuery()
{
    if (!isIdle())
        return;
    send(Frames::VersionQuery());
    m_view.setVersionCaption(QStringLiteral("??"));
    LinkState = VersionWait;
}

void TransferEngine::SoundTest()
{
    if (!isIdle())
        return;
    send(Frames::SoundTest());
}

void TransferEngine::StartConfigRead()
{
    if (!isIdle())
        return;
    startTransfer(ConfigImage::FirstExchanged, ConfigImage::LastExchanged, ReadSend);
}

void TransferEngine::StartConfigWrite()
{
    if (!isIdle())
        return;
    startTransfer(ConfigImage::FirstExchanged, ConfigImage::LastExchanged, WriteSend);
}

void TransferEngine::StartSoundUpload()
{
    if (!isIdle())
        return;
    startTransfer(SoundImage::BaseAddress, LastSoundBlock, EraseSend);
}
