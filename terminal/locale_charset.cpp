#include "terminal/locale_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "form/ascii.h"
#include "platform/cp437.h"

namespace tav {
namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

bool IsUtf8Name(std::string name) {
  for (char& c : name) c = AsciiUpper(c);
  return name == "UTF-8" || name == "UTF8";
}

// One conversion of `in` through `cd` from its initial state into at most
// one UTF-32LE character. The bytes used (0 for incomplete input) and the
// character, -1 for bytes that are none.
LocaleCharset::Decoded ConvertOne(iconv_t cd, std::string_view in) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char out[8];
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = out;
  std::size_t outLeft = 4;  // room for exactly one character
  const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  const std::size_t used = in.size() - inLeft;
  if (outLeft == 0) {
    std::uint32_t cp = 0;
    for (int i = 3; i >= 0; --i) cp = (cp << 8) | static_cast<unsigned char>(out[i]);
    return {used, static_cast<int>(cp)};
  }
  if (r == static_cast<std::size_t>(-1) && errno == EINVAL) return {0, -1};
  return {1, -1};  // EILSEQ, or a byte that converts to nothing
}

bool IsControl(int cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

std::shared_ptr<const LocaleCharset> LocaleCharset::Utf8() {
  static const std::shared_ptr<const LocaleCharset> kUtf8(new LocaleCharset(Kind::kUtf8, "UTF-8"));
  return kUtf8;
}

std::shared_ptr<const LocaleCharset> LocaleCharset::Ascii() {
  static const std::shared_ptr<const LocaleCharset> kAscii = [] {
    auto* cs = new LocaleCharset(Kind::kSingleByte, "ANSI_X3.4-1968");
    for (char32_t cp = 0x20; cp < 0x7F; ++cp) cs->singleEncode_[cp] = static_cast<std::uint8_t>(cp);
    return std::shared_ptr<const LocaleCharset>(cs);
  }();
  return kAscii;
}

std::shared_ptr<const LocaleCharset> LocaleCharset::Named(const std::string& codeset) {
  if (IsUtf8Name(codeset)) return Utf8();
  const iconv_t toUnicode = iconv_open("UTF-32LE", codeset.c_str());
  if (toUnicode == kNoIconv) return nullptr;
  std::shared_ptr<LocaleCharset> cs(new LocaleCharset(Kind::kSingleByte, codeset));
  // Every byte above 127 alone: a character, none, or the start of one.
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    const Decoded d = ConvertOne(toUnicode, std::string_view(&byte, 1));
    if (d.used == 0) cs->kind_ = Kind::kMultiByte;
    if (d.used == 1 && d.cp >= 0 && !IsControl(d.cp)) cs->high_[b & 0x7F] = d.cp;
  }
  // The ASCII half is taken as ASCII: terminals send their keys in it.
  if (cs->kind_ == Kind::kSingleByte) {
    iconv_close(toUnicode);
    for (char32_t cp = 0x20; cp < 0x7F; ++cp) cs->singleEncode_[cp] = static_cast<std::uint8_t>(cp);
    for (int b = 0x80; b <= 0xFF; ++b) {
      const int cp = cs->high_[b & 0x7F];
      if (cp >= 0) cs->singleEncode_.emplace(static_cast<char32_t>(cp), static_cast<std::uint8_t>(b));
    }
    return cs;
  }
  cs->high_.fill(-1);
  const iconv_t fromUnicode = iconv_open(codeset.c_str(), "UTF-32LE");
  if (fromUnicode == kNoIconv) {
    iconv_close(toUnicode);
    return nullptr;
  }
  cs->decode_ = toUnicode;
  cs->encode_ = fromUnicode;
  return cs;
}

std::shared_ptr<const LocaleCharset> LocaleCharset::OfLocale() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && *codeset != '\0') {
    if (auto cs = Named(codeset)) return cs;
  }
  return Ascii();
}

LocaleCharset::~LocaleCharset() {
  if (decode_ != nullptr) iconv_close(static_cast<iconv_t>(decode_));
  if (encode_ != nullptr) iconv_close(static_cast<iconv_t>(encode_));
}

LocaleCharset::Decoded LocaleCharset::Decode(std::string_view s) const {
  switch (kind_) {
    case Kind::kUtf8:
      return DecodeUtf8(s);
    case Kind::kSingleByte: {
      const int cp = HighByte(static_cast<std::uint8_t>(s[0]));
      return {1, cp};
    }
    case Kind::kMultiByte:
      break;
  }
  return DecodeMulti(s);
}

LocaleCharset::Decoded LocaleCharset::DecodeUtf8(std::string_view s) const {
  const auto b = static_cast<std::uint8_t>(s[0]);
  const std::size_t len = b >= 0xC2 && b <= 0xDF   ? 2
                          : b >= 0xE0 && b <= 0xEF ? 3
                          : b >= 0xF0 && b <= 0xF4 ? 4
                                                   : 0;
  if (len == 0) return {1, -1};  // never the start of a UTF-8 character
  char32_t cp = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if (k >= s.size()) return {0, -1};
    const auto c = static_cast<std::uint8_t>(s[k]);
    if ((c & 0xC0) != 0x80) return {1, -1};  // broken off: the lead byte alone is none
    cp = (cp << 6) | (c & 0x3F);
  }
  const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || IsControl(static_cast<int>(cp))) {
    return {len, -1};
  }
  return {len, static_cast<int>(cp)};
}

LocaleCharset::Decoded LocaleCharset::DecodeMulti(std::string_view s) const {
  if (decode_ == nullptr) return {1, -1};
  // A character is a few bytes at most: more that do not finish one are none.
  constexpr std::size_t kLongest = 8;
  const Decoded d = ConvertOne(static_cast<iconv_t>(decode_), s.substr(0, kLongest));
  if (d.used == 0 && s.size() >= kLongest) return {1, -1};
  if (d.cp >= 0 && IsControl(d.cp)) return {d.used, -1};
  return d;
}

std::string LocaleCharset::Encode(char32_t cp) const {
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  switch (kind_) {
    case Kind::kUtf8: {
      std::string out;
      AppendUtf8(out, cp);
      return out;
    }
    case Kind::kSingleByte: {
      const auto it = singleEncode_.find(cp);
      return it == singleEncode_.end() ? std::string() : std::string(1, static_cast<char>(it->second));
    }
    case Kind::kMultiByte:
      break;
  }
  const iconv_t cd = static_cast<iconv_t>(encode_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[4];
  for (int i = 0; i < 4; ++i) in[i] = static_cast<char>((cp >> (8 * i)) & 0xFF);
  char out[16];
  char* inPtr = in;
  std::size_t inLeft = sizeof in;
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return {};
  // Back to the initial shift state, for sets that have shift states.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  return std::string(out, sizeof out - outLeft);
}

std::optional<std::string> LocaleCharset::ToCp437(std::string_view text, std::string* bad) const {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const Decoded d = Decode(text.substr(i));
    const int byte = d.cp >= 0 ? UnicodeToCp437(static_cast<char32_t>(d.cp)) : -1;
    if (byte < 0) {
      // A character of the set that CP437 lacks is named; bytes that are
      // none, or a character cut off at the end, are not.
      if (bad != nullptr)
        *bad = d.cp >= 0 || d.used > 1 ? std::string(text.substr(i, d.used)) : std::string();
      return std::nullopt;
    }
    out += static_cast<char>(byte);
    i += d.used;
  }
  return out;
}

std::string LocaleCharset::FromCp437(std::string_view cp437) const {
  std::string out;
  for (const char c : cp437) {
    const std::string shown = Encode(Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    out += shown.empty() ? "?" : shown;
  }
  return out;
}

}  // namespace tav
