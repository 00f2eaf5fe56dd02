#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The module's replies, always looked for at the front of RxBuffer only.
// Whatever follows the recognised bytes is ignored.
namespace Replies {

// Any four bytes; the third carries the version.
bool VersionReply(const QByteArray &rx, std::uint8_t *version = nullptr);

// Value byte, then '*'. Only the second byte is tested, so "Y*" reads as 0x59.
bool ReadReply(const QByteArray &rx, std::uint8_t *value = nullptr);

// "Y*".
bool Acknowledgement(const QByteArray &rx);

// "KV " major "." minor: 0x1A gives "KV 1.10".
QString VersionCaption(std::uint8_t version);

} // namespace Replies
