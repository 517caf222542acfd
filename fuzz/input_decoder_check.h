// The terminal input decoder on arbitrary bytes. Shared by the fuzzer and the
// replay test.
//
// The input: byte 0 picks the locale (UTF-8 when its top bit is clear) and
// the size of the separate reads the rest is cut into ((byte0 & 15) + 1);
// the rest is what the terminal sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tav::fuzz {

// The decoder must give the same result however the bytes are cut, never
// report a NUL character (code 0 is reserved for extended keys), never a
// mouse cell before the first or an unknown button, and have nothing pending
// once the terminal goes quiet. Returns the first violation, or an empty text.
std::string CheckInputDecoder(const std::uint8_t* data, std::size_t size);

}  // namespace tav::fuzz
