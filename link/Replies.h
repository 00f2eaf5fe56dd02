#pragma once

#include <QByteArray>
#include <cstdint>

// The module's replies. They carry no address, so the program takes one only
// when the receive buffer holds exactly that reply and nothing else: a stray
// byte in front of it, or a second reply behind it, makes the try doubtful
// rather than shifting a value into the wrong place.
namespace Replies {

enum class Kind {
    Version,          // four bytes, the last '*'; the third carries the version
    Value,            // the value byte, then '*' ("Y*" reads as 0x59, "**" as 0x2A)
    Acknowledgement,  // "Y*"
};

enum class Match {
    Incomplete,  // nothing yet, or the start of the reply: more may come
    Complete,    // exactly the reply
    Garbage,     // bytes that are not, and cannot become, exactly the reply
};

struct Result
{
    Match match = Match::Incomplete;
    std::uint8_t byte = 0;  // Version: the version byte; Value: the value
};

Result match(Kind kind, const QByteArray &rx);

constexpr int size(Kind kind) { return kind == Kind::Version ? 4 : 2; }

} // namespace Replies
