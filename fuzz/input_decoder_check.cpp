#include "fuzz/input_decoder_check.h"

#include <string_view>
#include <variant>
#include <vector>

#include "platform/terminal_input.h"

namespace tav::fuzz {
namespace {

std::vector<TermInput> DecodeInPieces(std::string_view bytes, bool utf8, std::size_t step,
                                      std::string& failure) {
  InputDecoder d(utf8);
  std::vector<TermInput> out;
  for (std::size_t i = 0; i < bytes.size(); i += step) d.Feed(bytes.substr(i, step), out);
  d.Flush(out);
  if (d.pending() && failure.empty())
    failure = "still pending after the flush (reads of " + std::to_string(step) + ")";
  return out;
}

}  // namespace

std::string CheckInputDecoder(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  const bool utf8 = (data[0] & 0x80) == 0;
  const std::size_t step = (data[0] & 0x0F) + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string failure;
  const auto whole = DecodeInPieces(bytes, utf8, bytes.size() + 1, failure);
  if (whole != DecodeInPieces(bytes, utf8, step, failure) && failure.empty())
    failure = "reads of " + std::to_string(step) + " bytes decode differently";
  if (whole != DecodeInPieces(bytes, utf8, 1, failure) && failure.empty())
    failure = "reads of 1 byte decode differently";
  for (const TermInput& e : whole) {
    if (!failure.empty()) break;
    if (const auto* key = std::get_if<PcKey>(&e)) {
      if (key->code == 0 && key->scan == 0) failure = "a NUL key";
    } else {
      const auto& m = std::get<TermMouse>(e);
      if (m.col < 0 || m.row < 0) failure = "a mouse cell before the first";
      if (m.button < -1 || m.button > 3) failure = "mouse button " + std::to_string(m.button);
    }
  }
  return failure;
}

}  // namespace tav::fuzz
