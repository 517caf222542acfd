// The fixed byte sequences that terminals send for keys, each with the PC
// key it stands for: one table for the cursor, editing and function keys in
// their CSI, SS3 and Linux console forms, the rxvt forms with a modifier of
// their own, the application keypad, and ESC before a character for Alt.
// What has parameters (a modifier number, a character code, a mouse report)
// is parsed by the input decoder, which finds the key in this table by the
// sequence's form without them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace tav {

using KeySequenceTable = std::map<std::string, PcKey, std::less<>>;

// The built-in rows, before any terminal description adds its own.
const KeySequenceTable& BuiltInKeySequences();

// The key of a built-in row, nothing where there is none.
std::optional<PcKey> BuiltInKey(std::string_view sequence);

// The BIOS scan code of Alt with the printable character `c` (its row
// ESC c), 0 where the PC has no such key.
std::uint8_t AltScan(char c);

}  // namespace tav
