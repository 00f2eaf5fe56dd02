/*
 * Moves whole byte vectors between disk and memory and builds WAV images in memory. A file that
 * does not open for reading ends the run, while a failed write is returned to the caller.
 */
#include "Files.h"

#include "Fail.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kv8sim {

namespace {

// Low byte first: 22050 (0x5622) in 4 bytes gives 22 56 00 00.
void putLe(Bytes &b, std::uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

} // namespace

Bytes readFile(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        fail("cannot read " + path + ": " + std::strerror(errno));
    Bytes out;
    std::uint8_t chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return out;
}

bool writeFile(const std::string &path, const Bytes &data)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Closing comes first so the file is closed after a short write too; buffered bytes may fail
    // only here.
    return std::fclose(f) == 0 && ok;
}

Bytes wavImage(const std::uint8_t *samples, std::size_t n)
{
    const std::uint32_t rate = 22050;
    Bytes w;
    auto tag = [&](const char *t) { w.insert(w.end(), t, t + 4); };
    tag("RIFF");
    // The bytes after this field: "WAVE" 4, fmt chunk 24, data header 8, then n samples.
    putLe(w, std::uint32_t(36 + n), 4);
    tag("WAVE");
    tag("fmt ");
    putLe(w, 16, 4);    // fmt chunk size
    putLe(w, 1, 2);     // PCM
    putLe(w, 1, 2);     // mono
    putLe(w, rate, 4);
    putLe(w, rate, 4);  // byte rate: one byte per sample
    putLe(w, 1, 2);     // block align
    putLe(w, 8, 2);     // bits per sample
    tag("data");
    putLe(w, std::uint32_t(n), 4);
    w.insert(w.end(), samples, samples + n);
    return w;
}

} // namespace kv8sim
