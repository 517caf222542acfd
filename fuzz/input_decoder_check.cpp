#include "fuzz/input_decoder_check.h"

#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "terminal/terminal_input.h"

namespace tav::fuzz {
namespace {

constexpr char kEsc = '\x1b';

// Reads of `step` bytes; with `gaps` the terminal goes quiet after each read
// for longer than any wait, so what is pending is resolved in between.
std::vector<TermInput> DecodeInPieces(std::string_view bytes,
                                      const std::shared_ptr<const LocaleCharset>& charset, int escWaitMs,
                                      std::size_t step, bool gaps, std::string& failure) {
  InputDecoder d(charset);
  d.SetEscWaitMs(escWaitMs);
  std::vector<TermInput> out;
  for (std::size_t i = 0; i < bytes.size(); i += step) {
    d.Feed(bytes.substr(i, step), out);
    if (failure.empty() && !d.pending() && d.pendingWaitMs() != 0) failure = "a wait with nothing pending";
    if (failure.empty() && d.pending() && d.pendingWaitMs() < escWaitMs)
      failure = "a wait shorter than the ESC wait";
    if (gaps) d.Flush(out);
  }
  d.Flush(out);
  if (d.pending() && failure.empty())
    failure = "still pending after the flush (reads of " + std::to_string(step) + ")";
  return out;
}

bool Digit(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// ESC [ at `i` begins with the number 27 (leading zeros allowed): the
// Escape key of the extended encodings, ESC [ 27 u and ESC [ 27 ; m ; 27 ~,
// and their variants.
bool EncodedEscape(std::string_view bytes, std::size_t i) {
  if (bytes.substr(i, 2) != "\x1b[") return false;
  std::size_t j = i + 2;
  while (j < bytes.size() && bytes[j] == '0') ++j;
  return bytes.substr(j, 2) == "27" && !Digit(bytes, j + 2);
}

// How many ESC keys the bytes may give: one for each lone ESC byte (the
// last of a read after which the terminal went quiet, or one followed by
// another ESC), and one for each Escape key of the extended encodings.
std::size_t EscapesAllowed(std::string_view bytes, std::size_t step, bool gaps) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != kEsc) continue;
    if (EncodedEscape(bytes, i)) ++n;
    const bool readEnds = i + 1 == bytes.size() || (gaps && (i + 1) % step == 0);
    if (readEnds || bytes[i + 1] == kEsc) ++n;
  }
  return n;
}

std::size_t EscapesGiven(const std::vector<TermInput>& events) {
  std::size_t n = 0;
  for (const TermInput& e : events) {
    if (const auto* key = std::get_if<PcKey>(&e); key != nullptr && *key == PcKey::Char(27)) ++n;
  }
  return n;
}

// One input decoded in the character set `charset`.
std::string CheckIn(const std::shared_ptr<const LocaleCharset>& charset, const std::uint8_t* data,
                    std::size_t size) {
  const bool gaps = (data[0] & 0x40) != 0;
  const int escWaitMs = (data[0] & 0x20) != 0   ? InputDecoder::kMultiplexerEscWaitMs
                        : (data[0] & 0x10) != 0 ? 0
                                                : InputDecoder::kDefaultEscWaitMs;
  const std::size_t step = (data[0] & 0x0F) + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string failure;
  const auto whole = DecodeInPieces(bytes, charset, escWaitMs, bytes.size() + 1, false, failure);
  if (whole != DecodeInPieces(bytes, charset, escWaitMs, step, false, failure) && failure.empty())
    failure = "reads of " + std::to_string(step) + " bytes decode differently";
  if (whole != DecodeInPieces(bytes, charset, escWaitMs, 1, false, failure) && failure.empty())
    failure = "reads of 1 byte decode differently";
  if (failure.empty() && EscapesGiven(whole) > EscapesAllowed(bytes, bytes.size() + 1, false))
    failure = "an ESC key from bytes without a lone ESC";
  if (gaps && failure.empty()) {
    const auto gapped = DecodeInPieces(bytes, charset, escWaitMs, step, true, failure);
    if (failure.empty() && EscapesGiven(gapped) > EscapesAllowed(bytes, step, true))
      failure = "an ESC key from bytes without a lone ESC (reads of " + std::to_string(step) +
                " bytes with quiet gaps)";
  }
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

}  // namespace

// The first byte's top bit: UTF-8, or else the 8-bit and multi-byte sets
// (the C locale's ASCII, ISO-8859-1, EUC-JP where iconv has them).
std::string CheckInputDecoder(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  if ((data[0] & 0x80) == 0) return CheckIn(LocaleCharset::Utf8(), data, size);
  static const std::vector<std::shared_ptr<const LocaleCharset>> kOthers = [] {
    std::vector<std::shared_ptr<const LocaleCharset>> sets = {LocaleCharset::Ascii()};
    for (const char* name : {"ISO-8859-1", "EUC-JP"}) {
      if (auto cs = LocaleCharset::Named(name)) sets.push_back(cs);
    }
    return sets;
  }();
  for (const auto& charset : kOthers) {
    std::string failure = CheckIn(charset, data, size);
    if (!failure.empty()) return charset->name() + ": " + failure;
  }
  return {};
}

}  // namespace tav::fuzz
