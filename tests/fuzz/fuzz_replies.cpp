// The reply rules: a reply is complete only when the buffer holds exactly it,
// and bytes that are garbage never become a reply by more arriving.
#include "FuzzCheck.h"
#include "Replies.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray rx(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const Replies::Kind kind : {Replies::Kind::Version, Replies::Kind::Value, Replies::Kind::Acknowledgement}) {
        const int expected = Replies::size(kind);
        Replies::Match previous = Replies::Match::Incomplete;
        // Every prefix, as the bytes would arrive one by one.
        for (qsizetype n = 0; n <= rx.size(); ++n) {
            const QByteArray part = rx.left(n);
            const Replies::Result r = Replies::match(kind, part);
            if (previous == Replies::Match::Garbage || previous == Replies::Match::Complete)
                FUZZ_CHECK(r.match == Replies::Match::Garbage);
            if (r.match == Replies::Match::Complete) {
                FUZZ_CHECK(part.size() == expected && part.back() == '*');
                FUZZ_CHECK(r.byte == std::uint8_t(part.at(kind == Replies::Kind::Version ? 2 : 0)));
                if (kind == Replies::Kind::Acknowledgement)
                    FUZZ_CHECK(part == "Y*");
            }
            if (r.match == Replies::Match::Incomplete)
                FUZZ_CHECK(part.size() < expected);
            if (part.size() > expected)
                FUZZ_CHECK(r.match == Replies::Match::Garbage);
            previous = r.match;
        }
    }
    return 0;
}
