// LineEntry under an arbitrary stream of keys and mouse presses, with the
// invariants it must keep. Shared by the fuzzer and the replay test.
//
// The input: byte 0 picks the setup, the rest is the script.
//   byte 0 % 3        the use: 0 Signature directory, 1 Work directory, 2 Other file
//   (byte 0 / 3) & 1  colour screen
//   (byte 0 / 6) & 1  a two-button mouse is installed
//   (byte 0 / 12) & 1 the entry runs inside a trap hold, as a field routine runs it
//   (byte 0 / 24) & 1 traps 11..19 are off before the first entry
// then, one item handed over per wait:
//   0x00 s            the extended key of scan code s (s below 0xF0), no shift flags
//   0x00 0xF0+f s     the extended key of scan code s with shift flags f (f 0..13)
//   0x00 0xFE         a click of the left button
//   0x00 0xFF         a click of the right button
//   any other byte    that character
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tav::fuzz {

// Runs LineEntry again and again, on one fresh headless console, until the
// script is used up, and checks at every wait for a key and after every
// entry: the value never holds a refused character (nor an Other name more
// than 12), it changes only at its end and only by the key just handled,
// the window shows its last characters upper-cased and padded in the edit
// colours, the cursor stands where the rules put it, nothing else on the
// screen changes, an entry ends exactly on its end keys (and, for the
// Signature directory, at the first pass after a right-button press), no
// trap routine runs, and traps 11..19 are off while the entry reads keys
// and on again once it (or the hold around it) ends.
// Returns the first violation, or an empty text when every check holds.
std::string CheckLineEntry(const std::uint8_t* data, std::size_t size);

}  // namespace tav::fuzz
