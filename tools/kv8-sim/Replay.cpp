/*
 * Loads a recorded trace into a list of sent frames, each with the bytes received after it, and
 * looks up live frames in that list. read() builds the script; match() then moves the cursor
 * m_next forward through it, and repeated() searches back from the cursor without moving it.
 * Simulator::replayFrame tries match() first and falls back on repeated().
 */
#include "Replay.h"

#include "Fail.h"
#include "Files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace kv8sim {

namespace {

bool hexByte(const std::string &token, std::uint8_t *byte)
{
    if (token.size() != 2 || !std::isxdigit(static_cast<unsigned char>(token[0]))
        || !std::isxdigit(static_cast<unsigned char>(token[1])))
        return false;
    *byte = std::uint8_t(std::strtoul(token.c_str(), nullptr, 16));
    return true;
}

} // namespace

// Lines: "# ..." header and comments; "<us> tx|rx <hex bytes> [key=value...]";
// others (the program's own notes, the port's opening and closing) carry no
// bytes and are passed over.
ReplayScript ReplayScript::read(const std::string &path)
{
    const Bytes file = readFile(path);
    std::istringstream in(std::string(file.begin(), file.end()));
    ReplayScript script;
    bool isTrace = false;
    std::uint64_t frameUs = 0;
    std::string line;
    unsigned lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.rfind("# navelo-trace ", 0) == 0)
            isTrace = true;
        if (line.empty() || line[0] == '#')
            continue;
        // Data ahead of the header line ends the reading, and the check after the loop then
        // refuses the file.
        if (!isTrace)
            break;
        std::istringstream words(line);
        std::string time, kind;
        words >> time >> kind;
        char *end = nullptr;
        const std::uint64_t us = std::strtoull(time.c_str(), &end, 10);
        if (time.empty() || *end)
            fail(path + ":" + std::to_string(lineNumber) + ": no time at the start of the line");
        if (kind != "tx" && kind != "rx")
            continue;
        Bytes bytes;
        std::string token;
        std::uint8_t byte = 0;
        // Stops at the first word that isn't exactly two hex digits, which is where the key=value
        // notes begin.
        while (words >> token && hexByte(token, &byte))
            bytes.push_back(byte);
        if (bytes.empty())
            fail(path + ":" + std::to_string(lineNumber) + ": no bytes");
        if (kind == "tx") {
            script.m_frames.push_back(Frame{bytes, {}});
            frameUs = us;
        } else if (script.m_frames.empty()) {
            script.m_before.push_back(Piece{us, bytes});
        } else {
            // With the frame at 1000 us and these bytes at 6200, the delay is 5200. The min keeps
            // an earlier time from wrapping around; it gives 0.
            script.m_frames.back().after.push_back(Piece{us - std::min(us, frameUs), bytes});
        }
    }
    if (!isTrace)
        fail(path + " is no line trace of Navelo CFG (no \"# navelo-trace\" line)");
    return script;
}

const ReplayScript::Frame *ReplayScript::match(const Bytes &frame, std::size_t *index)
{
    for (std::size_t i = m_next; i < m_frames.size(); ++i) {
        if (m_frames[i].bytes == frame) {
            // Recorded frames passed over on the way are left behind for match(); only repeated()
            // can still find them. A failed search leaves the cursor alone.
            m_next = i + 1;
            *index = i + 1;
            return &m_frames[i];
        }
    }
    return nullptr;
}

const ReplayScript::Frame *ReplayScript::repeated(const Bytes &frame, std::size_t *index) const
{
    for (std::size_t i = m_next; i > 0; --i) {
        if (m_frames[i - 1].bytes == frame) {
            *index = i;
            return &m_frames[i - 1];
        }
    }
    return nullptr;
}

} // namespace kv8sim
