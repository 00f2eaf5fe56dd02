// The transfer engine against a module on a faulty line, in virtual time.
// The input sets the pace (tick or fast), the line's base reply delay and its
// jitter, the module's sixteen bytes, the window's sixteen, and for each
// frame on the line what happens to it: lost, its reply dropped, late,
// repeated, split, or behind a stray byte. Whatever happens, a write that
// reports success leaves the module holding the image, and a read that
// reports success leaves the image holding the module's bytes.
//
// One case no reply rule can tell apart, since replies carry no address: an
// answer that arrives (repeated, or very late) in the wait of a later frame
// whose own answer is lost looks like that frame's answer. Runs where that
// happened are not judged.
#include "ConfigImage.h"
#include "HeadlessView.h"
#include "FuzzCheck.h"
#include "Kv8Line.h"
#include "SoundImage.h"
#include "TransferEngine.h"

#include <algorithm>
#include <array>
#include <cstdint>

using namespace enginetest;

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

constexpr int Frames = 200;

// Whether an answer to one frame came in the wait of a later frame whose own
// answer did not come in it (lost, dropped, or after the wait): the one
// fault no rule can see, as the line then holds as many answers as frames.
bool answerStoodIn(const Kv8Line &line)
{
    struct Answer
    {
        int frame;
        int at;
    };
    const auto sends = static_cast<int>(std::min<qsizetype>(line.sent.size(), Frames));
    QList<Answer> answers;
    for (int i = 0; i < sends; ++i) {
        const Fate fate = line.fates.value(i);
        if (fate.kind != Fate::Answered)
            continue;
        answers.append({i, line.sent[i].ms + fate.replyMs});
        if (fate.repeatAfterMs >= 0)
            answers.append({i, line.sent[i].ms + fate.replyMs + fate.repeatAfterMs});
    }
    for (int j = 0; j < sends; ++j) {
        const int from = line.sent[j].ms;
        const int to = from + TransferEngine::TryTimeMs;
        const Fate fate = line.fates.value(j);
        const bool ownInWait = fate.kind == Fate::Answered && from + fate.replyMs <= to;
        if (ownInWait)
            continue;
        for (const Answer &a : answers)
            if (a.frame < j && a.at > from && a.at <= to)
                return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    const std::uint8_t flags = input.next();
    const bool write = flags & 1;
    const bool fast = flags & 2;
    // A base delay anywhere in the wait, and a jitter on top of it.
    const int baseMs = input.next() % 200;
    const int jitterMs = input.next() % 100;
    const quint32 jitterSeed = input.next();

    SoundImage sound;
    Kv8Line line(sound);
    ConfigImage image;
    for (int a = 16; a <= 31; ++a)
        line.config[static_cast<std::size_t>(a)] = input.next();
    for (int a = 16; a <= 31; ++a)
        image[a] = input.next();
    line.delayOf = [=](int send) {
        quint32 x = (quint32(send) + 1) * 2654435761u ^ jitterSeed;
        x ^= x >> 15;
        return baseMs + int(x % quint32(jitterMs + 1));
    };

    for (int f = 0; f < Frames; ++f) {
        const std::uint8_t fault = input.next();
        const int kind = fault % 8;             // 0-3 clean, 4 lost, 5 reply dropped, 6 stray, 7 split
        const int late = (fault / 8) % 4;       // 2: 100 ms later, 3: 250 ms later (after the wait)
        const int repeat = (fault / 32) % 8;    // 6: again 50 ms later, 7: 200 ms later
        Fate fate;
        const int delay = line.delayOf(f) + (late == 2 ? 100 : late == 3 ? 250 : 0);
        switch (kind) {
        case 4:
            fate.kind = Fate::Lost;
            break;
        case 5:
            fate.kind = Fate::Dropped;
            break;
        case 6:
            fate.before = QByteArray(1, char(fault));
            fate.replyMs = delay;
            break;
        case 7:
            // The reply's first byte, and the rest a while later.
            fate.replyMs = delay;
            fate.splitAfterMs = 40;
            break;
        default:
            fate.replyMs = delay;
            break;
        }
        if (repeat >= 6 && kind != 4 && kind != 5)
            fate.repeatAfterMs = repeat == 6 ? 50 : 200;
        line.fates[f] = fate;
    }
    HeadlessView view;
    TransferEngine engine(line, view, image, sound);
    engine.setFastMode(fast);
    LineRunner runner(line, engine);
    if (write)
        engine.startConfigWrite();
    else
        engine.startConfigRead();
    // A transfer, its read-back and every quiet gap end well within this.
    runner.runUntilIdle(600000);

    FUZZ_CHECK(engine.isIdle());
    FUZZ_CHECK(view.outcomes.size() == 1);
    FUZZ_CHECK(line.errors.isEmpty());
    if (answerStoodIn(line))
        return 0;
    const TransferOutcome outcome = view.outcomes.front();
    if (outcome == TransferOutcome::ConfigWritten || outcome == TransferOutcome::ConfigRead) {
        for (int a = 16; a <= 31; ++a)
            FUZZ_CHECK(line.config[static_cast<std::size_t>(a)] == image[a]);
    }
    return 0;
}
