// The TAV.CFG reader on arbitrary bytes: it either refuses them, naming a
// line and a problem, or gives settings that the writer turns back into
// exactly the same bytes. Shared by the fuzzer and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tav::fuzz {

// The first broken promise, or an empty text when the reader kept them all.
std::string CheckConfigRead(const std::uint8_t* data, std::size_t size);

}  // namespace tav::fuzz
