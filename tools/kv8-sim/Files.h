#pragma once

#include "Kv8Module.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv8sim {

// The whole file; a file that cannot be read ends the run (fail()).
Bytes readFile(const std::string &path);
// False when the file cannot be written whole; errno says why.
bool writeFile(const std::string &path, const Bytes &data);
// A 22050 Hz 8-bit unsigned mono WAV file holding these samples.
Bytes wavImage(const std::uint8_t *samples, std::size_t n);

} // namespace kv8sim
