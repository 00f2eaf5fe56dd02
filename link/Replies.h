#pragma once

#include <QByteArray>
#include <cstdint>

// The module's replies, always looked for at the front of the receive buffer
// only. Whatever follows the recognised bytes is ignored.
namespace Replies {

// Any four bytes; the third carries the version.
bool versionReply(const QByteArray &rx, std::uint8_t *version = nullptr);

// Value byte, then '*'. Only the second byte is tested, so "Y*" reads as 0x59.
bool readReply(const QByteArray &rx, std::uint8_t *value = nullptr);

// "Y*".
bool acknowledgement(const QByteArray &rx);

} // namespace Replies
