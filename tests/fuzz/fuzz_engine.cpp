// The transfer engine against a module on a faulty line, tick by tick. The
// input sets the module's sixteen bytes, the window's sixteen, and for each
// frame on the line what happens to it: lost, its reply dropped, late,
// repeated, split, or behind a stray byte. Whatever happens, a write that
// reports success leaves the module holding the image, and a read that
// reports success leaves the image holding the module's bytes.
//
// One case no reply rule can tell apart, since replies carry no address: an
// answer that arrives (repeated, or very late) after a later frame was lost
// on the line looks like that frame's answer. Runs where that happened are
// not judged.
#include "ConfigImage.h"
#include "EngineView.h"
#include "FuzzCheck.h"
#include "LinkChannel.h"
#include "SoundImage.h"
#include "TransferEngine.h"

#include <QMap>

#include <array>
#include <cstdint>

namespace {

struct Input
{
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

class Line : public LinkChannel, public EngineView
{
public:
    explicit Line(Input &input) : m_input(input) {}

    void pollReceive() override { m_rx += m_arriving.take(tick); }

    void send(const QByteArray &frame) override
    {
        const int index = m_frames++;
        const std::uint8_t fault = m_input.next();
        const int kind = fault % 8;            // 0-3 clean, 4 lost, 5 reply dropped, 6 stray, 7 split
        const int delay = 1 + (fault / 8) % 4; // ticks; 4 is after the item's waits
        const int repeat = (fault / 32) % 8;   // 6: again a tick later, 7: three ticks later
        Q_UNUSED(index);
        if (kind == 4) {
            lostFrameSentAt = tick;
            ++lostFrames;
            return;
        }
        const QByteArray answer = execute(frame);
        if (kind == 5 || answer.isEmpty())
            return;
        QByteArray reply = answer;
        if (kind == 6)
            reply.prepend(char(fault));
        deliver(tick + delay, kind == 7 ? reply.left(1) : reply);
        if (kind == 7)
            deliver(tick + delay + 1, reply.mid(1));
        if (repeat >= 6)
            deliver(tick + delay + (repeat == 6 ? 1 : 3), reply);
    }

    QByteArray &rxBuffer() override { return m_rx; }

    void setProgress(int) override {}
    void setProgressVisible(bool) override {}
    void versionQueryStarted() override {}
    void versionReceived(std::uint8_t) override {}
    void configurationReceived() override {}
    void operationEnded(TransferOutcome outcome) override { outcomes.append(outcome); }

    std::array<std::uint8_t, 256> module{};
    int tick = 0;
    int lostFrames = 0;
    int lostFrameSentAt = -1;
    // An answer arrived after a frame sent later than its own was lost.
    bool answerAfterLoss = false;
    QList<TransferOutcome> outcomes;

private:
    void deliver(int atTick, const QByteArray &bytes)
    {
        if (lostFrameSentAt >= 0)
            answerAfterLoss = true;
        m_arriving[atTick] += bytes;
    }

    QByteArray execute(const QByteArray &f)
    {
        if (f.size() != 7 || f.at(0) != '@')
            return QByteArray();
        const auto address = static_cast<std::uint8_t>(f.at(2));
        switch (f.at(1)) {
        case 'R':
            return QByteArray(1, char(module[address])) + '*';
        case 'W':
            module[address] = static_cast<std::uint8_t>(f.at(3));
            return "Y*";
        default:
            return QByteArray();
        }
    }

    Input &m_input;
    QByteArray m_rx;
    QMap<int, QByteArray> m_arriving;
    int m_frames = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    Line line(input);
    ConfigImage image;
    SoundImage sound;
    for (int a = 16; a <= 31; ++a)
        line.module[static_cast<std::size_t>(a)] = input.next();
    for (int a = 16; a <= 31; ++a)
        image[a] = input.next();
    const bool write = input.next() & 1;

    TransferEngine engine(line, line, image, sound);
    if (write)
        engine.startConfigWrite();
    else
        engine.startConfigRead();
    // A transfer, its read-back and every quiet gap end well within this.
    while (!engine.isIdle() && line.tick < 5000) {
        ++line.tick;
        engine.tick();
    }
    FUZZ_CHECK(engine.isIdle());
    FUZZ_CHECK(line.outcomes.size() == 1);
    const TransferOutcome outcome = line.outcomes.first();
    if (line.answerAfterLoss && line.lostFrames > 0)
        return 0;
    if (outcome == TransferOutcome::ConfigWritten || outcome == TransferOutcome::ConfigRead) {
        for (int a = 16; a <= 31; ++a)
            FUZZ_CHECK(line.module[static_cast<std::size_t>(a)] == image[a]);
    }
    return 0;
}
