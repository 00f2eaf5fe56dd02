// The input drives kv8-sim's FrameParser: each control byte feeds the next
// (control & 63) bytes as one chunk, then lets the gap pass (bit 6) and takes
// the pieces out (bit 7). Every piece is whole and well framed, and once the
// last partial frame goes stale, the pieces hold exactly the bytes fed, in
// order. Each piece also goes through the module, which must take anything.
#include "FuzzCheck.h"
#include "Kv8Module.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr unsigned GapMs = 50;

void drain(kv8sim::FrameParser &parser, kv8sim::Module &module, kv8sim::Bytes &out)
{
    kv8sim::Piece piece;
    while (parser.next(piece)) {
        const kv8sim::Bytes &b = piece.bytes;
        switch (piece.kind) {
        case kv8sim::Piece::Command:
            FUZZ_CHECK(b.size() == kv8sim::CommandLength && b.front() == '@' && b.back() == '*');
            break;
        case kv8sim::Piece::Block:
            FUZZ_CHECK(b.size() == kv8sim::BlockLength && b.front() == '$' && b.back() == '*');
            break;
        case kv8sim::Piece::Skipped:
            FUZZ_CHECK(!b.empty());
            break;
        }
        module.handle(piece);
        kv8sim::Module::describe(piece);
        out.insert(out.end(), b.begin(), b.end());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kv8sim::FrameParser parser(GapMs);
    kv8sim::Module module;
    kv8sim::Bytes fed;
    kv8sim::Bytes out;
    std::uint64_t now = 1000;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        const std::size_t n = std::min<std::size_t>(control & 0x3F, size - i);
        parser.feed(data + i, n, now);
        fed.insert(fed.end(), data + i, data + i + n);
        i += n;
        now += (control & 0x40) ? GapMs : 1;
        parser.expire(now);
        if (control & 0x80)
            drain(parser, module, out);
    }
    now += GapMs;
    parser.expire(now);
    drain(parser, module, out);
    FUZZ_CHECK(out == fed);
    FUZZ_CHECK(parser.staleAt() == 0);
    return 0;
}
