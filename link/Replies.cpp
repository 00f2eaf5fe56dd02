#include "Replies.h"

namespace Replies {

bool versionReply(const QByteArray &rx, std::uint8_t *version)
{
    if (rx.size() < 4)
        return false;
    if (version)
        *version = static_cast<std::uint8_t>(rx.at(2));
    return true;
}

bool readReply(const QByteArray &rx, std::uint8_t *value)
{
    if (rx.size() < 2 || rx.at(1) != '*')
        return false;
    if (value)
        *value = static_cast<std::uint8_t>(rx.at(0));
    return true;
}

bool acknowledgement(const QByteArray &rx)
{
    return rx.size() >= 2 && rx.at(0) == 'Y' && rx.at(1) == '*';
}

} // namespace Replies
