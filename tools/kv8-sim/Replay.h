#pragma once

#include "Kv8Module.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv8sim {

// The module's side of a line trace that Navelo CFG wrote (--replay): the
// frames the program sent, each with the bytes that reached it after that
// frame and before the next, at their delays from the frame.
class ReplayScript
{
public:
    struct Piece
    {
        std::uint64_t us;   // after its frame (before the first frame: after the trace began)
        Bytes bytes;
    };
    struct Frame
    {
        Bytes bytes;
        std::vector<Piece> after;
    };

    // A file that cannot be read or is no trace ends the run (fail()).
    static ReplayScript read(const std::string &path);

    const std::vector<Piece> &beforeFirstFrame() const { return m_before; }
    std::size_t frameCount() const { return m_frames.size(); }

    // The recorded frame a frame received now stands for: the first one from
    // the last match on with the same bytes, so repeats of a frame are taken
    // in their order. Null when there is none; *index is its number from 1.
    const Frame *match(const Bytes &frame, std::size_t *index);
    // The last frame up to the one last matched with the bytes of a frame
    // received now (the program tried again, or read back, where the recorded
    // run did not); null when there is none. *index is its number from 1.
    const Frame *repeated(const Bytes &frame, std::size_t *index) const;

private:
    std::vector<Piece> m_before;
    std::vector<Frame> m_frames;
    std::size_t m_next = 0;
};

} // namespace kv8sim
