/*
 * Plays the module and its wire on a clock that moves only when the runner sets it. A sent frame
 * is logged, matched by its index with a planned fate, executed on the simulated memories, and its
 * answer queued for a later time; polling then moves what is due into the receive buffer and notes
 * when it was seen. Frames that break the protocol add to the error list but are mostly still
 * carried out, so a test must check that list. The runner steps the clock from tick to tick, or to
 * earlier looks at fast pace.
 */
#include "Kv8Line.h"

#include <algorithm>

namespace enginetest {

// The module never executes such a frame, so its memory stays as it was; with a dropped reply the
// frame does take effect.
Fate lost()
{
    Fate f;
    f.kind = Fate::Lost;
    return f;
}

// The frame is executed, and these bytes come instead of its reply.
Fate instead(const QList<Arrival> &arrivals)
{
    Fate f;
    f.kind = Fate::Dropped;
    f.extra = arrivals;
    return f;
}

Fate delayed(int replyMs)
{
    Fate f;
    f.replyMs = replyMs;
    return f;
}

Fate repeated(int afterMs)
{
    // The second copy is timed from the first one's arrival: a 40 ms reply repeated after 30 ms
    // comes at 40 and again at 70 ms.
    Fate f;
    f.repeatAfterMs = afterMs;
    return f;
}

namespace {

// The serial channel's limits (SerialChannel::PurgeAbove, KeepBufferUpTo).
constexpr int PurgeAbove = 100;
constexpr int KeepBufferUpTo = 200;

QString hex(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString describe(const QByteArray &f)
{
    // Bytes go through quint8 so that values from 0x80 up don't turn negative. An erase with low
    // byte 0x40 and high byte 0x10 reads "E1040".
    auto at = [&](int i) { return static_cast<quint8>(f.at(i)); };
    if (f.size() == 7 && f.at(0) == '@') {
        const char letter = f.at(1);
        if (letter == 'R' || letter == 'W')
            return QLatin1Char(letter) + hex(at(2), 2);
        if (letter == 'E')
            return QLatin1Char('E') + hex(at(2) | at(3) << 8, 4);
        return QString(QLatin1Char(letter));
    }
    if (f.size() == 38 && f.at(0) == '$')
        return QLatin1Char('B') + hex(at(1) | at(2) << 8, 4);
    return QStringLiteral("?") + QString::fromLatin1(f.toHex());
}

QByteArray encodeBlock(int address, const SoundImage &image)
{
    const int lo = address & 0xFF;
    const int hi = address >> 8;
    QByteArray f = bytes({'$', lo, hi, lo});
    int sum = lo + hi + lo;
    for (int i = 0; i < 32; ++i) {
        // The image starts at module address 0x1000, so block 0x1040 takes samples 64 to 95.
        const int sample = image[address - 0x1000 + i];
        f.append(static_cast<char>(sample));
        sum += sample;
    }
    // Brings the sum of address bytes, samples and this byte to a multiple of 256. Block 0x1040
    // with all samples zero sums to 64 + 16 + 64 = 144, so the byte is 112. The outer remainder
    // turns 256 into 0 when the sum already fits.
    f.append(static_cast<char>((256 - sum % 256) % 256));
    f.append('*');
    return f;
}

QStringList uploadOrder()
{
    QStringList order;
    // One erase covers two blocks: E1000, B1000, B1020, E1040 and so on. The last erase, at
    // 0x7E00, is followed by a single block, as 0x7E20 lies past the end; that makes 441 erases
    // and 881 blocks.
    for (int a = 0x1000; a <= 0x7E00; a += 64) {
        order << QLatin1Char('E') + hex(a, 4) << QLatin1Char('B') + hex(a, 4);
        if (a + 32 <= 0x7E00)
            order << QLatin1Char('B') + hex(a + 32, 4);
    }
    return order;
}

void fillPseudoRandom(SoundImage &image, quint32 seed)
{
    for (auto &b : image.bytes) {
        seed = seed * 1103515245u + 12345u;
        // The same seed gives the same image on every run. The byte comes from bits 16 to 23
        // because the low bits of such a generator repeat quickly; seed 1 gives 0xC6 first.
        b = static_cast<std::uint8_t>(seed >> 16);
    }
}

Kv8Line::Kv8Line(const SoundImage &image) : m_image(image)
{
    // Seven is odd, so the 256 values modulo 256 all differ, and a read answered from the wrong
    // address shows up as a wrong value.
    for (int a = 0; a < 256; ++a)
        config[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(0xA0 + 7 * a);
    memory.fill(0xFF);
}

void Kv8Line::deliver(int atMs, const QByteArray &b)
{
    if (atMs < now)
        errors << QStringLiteral("bytes scheduled for a time already past");
    m_arriving.emplace(atMs, b);
}

int Kv8Line::nextArrival() const
{
    return m_arriving.empty() ? -1 : m_arriving.begin()->first;
}

bool Kv8Line::waiting() const
{
    return !m_arriving.empty() && m_arriving.begin()->first <= now;
}

void Kv8Line::pollReceive()
{
    QByteArray come;
    while (waiting()) {
        // With a tick due at 140 ms but run at 175, bytes that came at 150 count as seen at 175,
        // while bytes from 130 keep their own time.
        const auto first = m_arriving.begin();
        // A program held up sees what came meanwhile only when it runs again.
        const int seen = heldSince >= 0 && first->first >= heldSince ? now : first->first;
        if (m_sentAt >= 0) {
            if (!m_firstByteAt)
                m_firstByteAt = seen;
            m_lastByteAt = seen;
        }
        come += first->second;
        m_arriving.erase(first);
    }
    // More than 100 bytes in one poll throw away the buffer as well as the newcomers, yet their
    // times above stay noted. Exactly 100 still pass.
    if (come.size() > PurgeAbove) {
        m_rx.clear();
        return;
    }
    if (come.isEmpty())
        return;
    // The old content goes before the new is added: 201 bytes held and 2 arriving leave just the
    // 2.
    if (m_rx.size() > KeepBufferUpTo)
        m_rx.clear();
    m_rx += come;
}

void Kv8Line::send(const QByteArray &frame)
{
    const int index = static_cast<int>(sent.size());
    sent.append({now, frame});
    const Fate fate = fates.value(index);
    if (!fate.before.isEmpty())
        m_arriving.emplace(now, fate.before);
    // As the serial channel does: bytes already waiting cannot be the answer.
    m_sentAt = now;
    m_firstByteAt = m_lastByteAt = std::nullopt;
    // One millisecond before the send makes the first byte's delay -1, which cannot be mistaken
    // for a reply after 0 ms. Polling keeps that first time, since it fills it only when empty.
    if (waiting())
        m_firstByteAt = m_lastByteAt = now - 1;
    if (!connected)
        return;
    // Queued before the fate is judged, so these bytes arrive even when the frame is lost or its
    // reply dropped.
    for (const Arrival &a : fate.extra)
        deliver(now + a.ms, a.bytes);
    if (fate.kind == Fate::Lost)
        return;
    const QByteArray answer = execute(frame);
    if (fate.kind == Fate::Dropped || answer.isEmpty())
        return;
    // A delay planned for this frame wins over the per-frame function, and that over the line's
    // general delay.
    const int delay = fate.replyMs >= 0 ? fate.replyMs : delayOf ? delayOf(index) : replyMs;
    if (fate.splitAfterMs >= 0) {
        deliver(now + delay, answer.left(1));
        deliver(now + delay + fate.splitAfterMs, answer.mid(1));
    } else {
        deliver(now + delay, answer);
    }
    if (fate.repeatAfterMs >= 0)
        deliver(now + delay + fate.repeatAfterMs, answer);
}

void Kv8Line::discardReceived()
{
    m_rx.clear();
    m_firstByteAt = m_lastByteAt = std::nullopt;
    // Bytes already due but not yet polled survive the clearing, so they are stamped as seen now;
    // those still on their way are left to arrive.
    if (waiting())
        m_firstByteAt = m_lastByteAt = now;
}

std::optional<int> Kv8Line::firstByteDelayMs() const
{
    if (m_sentAt < 0 || !m_firstByteAt)
        return std::nullopt;
    return *m_firstByteAt - m_sentAt;
}

std::optional<int> Kv8Line::lastByteDelayMs() const
{
    if (m_sentAt < 0 || !m_lastByteAt)
        return std::nullopt;
    return *m_lastByteAt - m_sentAt;
}

std::optional<int> Kv8Line::msSinceSend() const
{
    if (m_sentAt < 0)
        return std::nullopt;
    return now - m_sentAt;
}

QByteArray Kv8Line::execute(const QByteArray &f)
{
    // An empty result means that no reply is sent, as for T and X.
    const QString what = describe(f);
    auto at = [&](int i) { return static_cast<quint8>(f.at(i)); };
    if (f.size() == 7 && f.at(0) == '@') {
        if (f.at(5) != '0' || f.at(6) != '*')
            errors << what + QStringLiteral(": bad tail");
        switch (f.at(1)) {
        case 'G':
        case 'T':
        case 'X':
            if (f.mid(2, 3) != "000")
                errors << what + QStringLiteral(": fillers");
            return f.at(1) == 'G' ? bytes({'V', 'K', version, '*'}) : QByteArray();
        case 'R':
            if (f.mid(3, 2) != "00")
                errors << what + QStringLiteral(": fillers");
            return bytes({config[at(2)], '*'});
        case 'W':
            if (at(4) != at(2))
                errors << what + QStringLiteral(": address repeat");
            // A test can have the module keep another value than the one written; the answer is
            // the same, so only reading back reveals it.
            config[at(2)] = storedInstead.value(at(2), at(3));
            return "Y*";
        case 'E': {
            const int a = at(2) | at(3) << 8;
            if (at(4) != at(2) || (a - 0x1000) % 64 != 0 || a < 0x1000 || a > 0x7E00)
                errors << what + QStringLiteral(": bad erase");
            // A bad address has only been recorded by now and the erase still runs, hence the stop
            // at 0x8000.
            for (int i = a; i < a + 64 && i < 0x8000; ++i) {
                memory[static_cast<std::size_t>(i)] = 0xFF;
                erased[static_cast<std::size_t>(i)] = true;
            }
            ++erases;
            return "Y*";
        }
        default:
            break;
        }
    } else if (f.size() == 38 && f.at(0) == '$') {
        const int a = at(1) | at(2) << 8;
        int sum = 0;
        // Covers the three address bytes, the 32 samples and the checksum, leaving out the leading
        // '$' and closing '*'.
        for (int i = 1; i <= 36; ++i)
            sum += at(i);
        if (sum % 256 != 0)
            errors << what + QStringLiteral(": checksum");
        if (f != encodeBlock(a, m_image))
            errors << what + QStringLiteral(": not the image's block");
        for (int i = a; i < a + 32; ++i) {
            if (!erased[static_cast<std::size_t>(i)])
                errors << what + QStringLiteral(": written without erase");
            memory[static_cast<std::size_t>(i)] = at(4 + i - a);
            // Writing uses up the erase, so a second write to the same bytes is an error until
            // they are erased again.
            erased[static_cast<std::size_t>(i)] = false;
        }
        ++blocks;
        return "Y*";
    }
    errors << what + QStringLiteral(": unknown frame");
    return QByteArray();
}

int LineRunner::nextTickAt() const
{
    const int tick = m_ticks + 1;
    // Due times are counted from zero, so lateness does not add up: tick 2 run at 175 ms leaves
    // tick 3 due at 210.
    return tick * TransferEngine::TickIntervalMs + (lateness ? lateness(tick) : 0);
}

void LineRunner::tick()
{
    const int scheduled = (m_ticks + 1) * TransferEngine::TickIntervalMs;
    // The clock never goes back; a tick whose time has already passed runs at once.
    m_line.now = std::max(m_line.now, nextTickAt());
    ++m_ticks;
    // A late tick: the program was held up since the tick was due.
    if (m_line.now > scheduled)
        m_line.heldSince = scheduled;
    m_engine.tick();
    // Cleared once the tick is done, so that looks between ticks see bytes at their true arrival
    // times.
    m_line.heldSince = -1;
}

void LineRunner::runUntilIdle(int limitMs, const std::function<void()> &beforeTick,
                              const std::function<void()> &afterStep)
{
    int lookedAt = -1;
    // Reaching the limit ends the loop with the engine still busy, and nothing reports it here.
    while (!m_engine.isIdle() && m_line.now < limitMs) {
        const int tickAt = std::max(m_line.now, nextTickAt());
        int next = tickAt;
        if (m_engine.fastMode()) {
            // The pacer looks as soon as bytes are in, also bytes that were
            // already waiting when a frame went out.
            const int arrival = m_line.nextArrival();
            // If the engine leaves waiting bytes in place, a second look at the same millisecond
            // would repeat for ever; moving on by 1 ms keeps the clock running.
            if (arrival >= 0 && arrival < next)
                next = std::max(arrival, m_line.now == lookedAt ? m_line.now + 1 : m_line.now);
            const std::optional<int> deadline = m_engine.msUntilDeadline();
            // At 100 ms, with bytes due at 110 and 5 ms to the deadline, the look comes at 105. A
            // deadline of zero or less still moves the clock by 1 ms.
            if (deadline && m_line.now + std::max(1, *deadline) < next)
                next = m_line.now + std::max(1, *deadline);
        }
        // A look that would fall on the tick's own time gives way to the tick.
        if (next >= tickAt) {
            if (beforeTick)
                beforeTick();
            tick();
        } else {
            m_line.now = next;
            lookedAt = next;
            m_engine.lineEvent();
        }
        if (afterStep)
            afterStep();
    }
}

} // namespace enginetest
