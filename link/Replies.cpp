/*
 * Judges the receive buffer by length, then by content, without consuming any of it.
 */
#include "Replies.h"

namespace Replies {

namespace {

constexpr char End = '*';
constexpr char Yes = 'Y';

} // namespace

Result match(Kind kind, const QByteArray &rx)
{
    Result result;
    const int expected = size(kind);
    if (rx.size() > expected) {
        result.match = Match::Garbage;
        return result;
    }
    // Checked before the length, so a lone wrong first byte is garbage at once instead of
    // incomplete.
    if (kind == Kind::Acknowledgement && !rx.isEmpty() && rx.at(0) != Yes) {
        result.match = Match::Garbage;
        return result;
    }
    if (rx.size() < expected)
        return result;
    // The size equals expected here, so the index is in range.
    if (rx.at(expected - 1) != End) {
        result.match = Match::Garbage;
        return result;
    }
    result.match = Match::Complete;
    result.byte = static_cast<std::uint8_t>(rx.at(kind == Kind::Version ? 2 : 0));
    return result;
}

} // namespace Replies
