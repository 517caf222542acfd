// The locale's character set, as the terminal and the command line speak
// it: how the bytes of typed text become characters, which bytes show a
// character, and text in it to and from code page 437, the PC's. The only
// conversion between the locale and CP437 in the program. UTF-8 is handled
// by the program itself; every other set goes through iconv.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tav {

class LocaleCharset {
 public:
  enum class Kind {
    kUtf8,
    kSingleByte,  // one byte a character (ISO-8859-1, KOI8-R, the C locale's ASCII)
    kMultiByte,   // characters of several bytes other than UTF-8 (EUC-JP, GB18030)
  };

  static std::shared_ptr<const LocaleCharset> Utf8();
  // ASCII alone: the C locale, where no byte above 127 is a character.
  static std::shared_ptr<const LocaleCharset> Ascii();
  // The character set that nl_langinfo(CODESET) calls `codeset`; null where
  // iconv does not know it.
  static std::shared_ptr<const LocaleCharset> Named(const std::string& codeset);
  // The current locale's (LC_CTYPE); ASCII where iconv does not know it.
  static std::shared_ptr<const LocaleCharset> OfLocale();

  ~LocaleCharset();
  LocaleCharset(const LocaleCharset&) = delete;
  LocaleCharset& operator=(const LocaleCharset&) = delete;

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }

  struct Decoded {
    // 0: `s` may be the start of a longer character. With no character, 1:
    // the first byte starts none; more: bytes of the set's form that make
    // no character (or a control character), to be dropped together.
    std::size_t used = 0;
    int cp = -1;  // the character, -1 when the bytes are none
  };
  // The character at the start of `s`, whose first byte is above 127 (the
  // ASCII half is ASCII in every set the program takes).
  Decoded Decode(std::string_view s) const;

  // The bytes that show `cp`; empty when the set lacks it.
  std::string Encode(char32_t cp) const;

  // Text in this set as CP437 bytes (ASCII, control codes included, as it
  // is). Nothing when a character has no CP437 byte or bytes are no
  // character; `bad` then gets the bytes at fault (empty for bytes that
  // are no character of the set).
  std::optional<std::string> ToCp437(std::string_view text, std::string* bad = nullptr) const;
  // CP437 bytes as text in this set, with the PC's glyphs for the control
  // codes; "?" for each character the set lacks.
  std::string FromCp437(std::string_view cp437) const;

 private:
  LocaleCharset(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) { high_.fill(-1); }

  // One byte sets: the character that byte `b` (128..255) stands for, -1
  // when it is none (or a control character) of the set.
  int HighByte(std::uint8_t b) const { return high_[b & 0x7F]; }
  Decoded DecodeUtf8(std::string_view s) const;
  Decoded DecodeMulti(std::string_view s) const;

  Kind kind_;
  std::string name_;
  std::array<int, 128> high_{};
  std::map<char32_t, std::uint8_t> singleEncode_;
  // Multi-byte sets: conversions to and from UTF-32 (iconv_t; each call
  // starts from the initial state).
  void* decode_ = nullptr;
  void* encode_ = nullptr;
};

}  // namespace tav
