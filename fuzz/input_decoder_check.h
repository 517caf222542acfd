// The terminal input decoder on arbitrary bytes. Shared by the fuzzer and the
// replay test.
//
// The input: byte 0 picks the locale (UTF-8 when its top bit is clear),
// whether the terminal goes quiet after each read (bit 0x40), the lone-ESC
// wait (0x20 the short one under GNU screen, else 0x10 none, else the
// default) and the size of the separate reads the rest is cut into
// ((byte0 & 15) + 1); the rest is what the terminal sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tav::fuzz {

// The decoder must give the same result however the bytes are cut, never
// report a NUL character (code 0 is reserved for extended keys), never a
// mouse cell before the first or an unknown button, never an ESC key where
// no lone ESC byte (or encoded Escape key) came, wait no shorter than the
// ESC wait while something is pending, and have nothing pending once the
// terminal goes quiet. Returns the first violation, or an empty text.
std::string CheckInputDecoder(const std::uint8_t* data, std::size_t size);

}  // namespace tav::fuzz
