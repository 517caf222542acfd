// Feeds the terminal input decoder arbitrary bytes. The first byte picks the
// locale (UTF-8 or not) and where the input is cut into separate reads; the
// decoder must give the same result however the bytes are cut, never report
// a NUL character (code 0 is reserved for extended keys), never a mouse cell
// before the first, and have nothing pending once the terminal goes quiet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/terminal_input.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<tav::TermInput> DecodeInPieces(std::string_view bytes, bool utf8, std::size_t step) {
  tav::InputDecoder d(utf8);
  std::vector<tav::TermInput> out;
  for (std::size_t i = 0; i < bytes.size(); i += step) d.Feed(bytes.substr(i, step), out);
  d.Flush(out);
  Check(!d.pending());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 0x80) == 0;
  const std::size_t step = (data[0] & 0x0F) + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto whole = DecodeInPieces(bytes, utf8, bytes.size() + 1);
  Check(whole == DecodeInPieces(bytes, utf8, step));
  Check(whole == DecodeInPieces(bytes, utf8, 1));
  for (const tav::TermInput& e : whole) {
    if (const auto* key = std::get_if<tav::PcKey>(&e)) {
      Check(key->code != 0 || key->scan != 0);
    } else {
      const auto& m = std::get<tav::TermMouse>(e);
      Check(m.col >= 0 && m.row >= 0);
      Check(m.button >= -1 && m.button <= 3);
    }
  }
  return 0;
}
