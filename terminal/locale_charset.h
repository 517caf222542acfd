// The locale's character set, as the terminal speaks it: how the bytes of
// typed text become characters, and which bytes show a character. UTF-8 is
// handled by the program itself; every other set goes through iconv.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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

  // One byte sets: the character that byte `b` (128..255) stands for, -1
  // when it is none (or a control character) of the set.
  int HighByte(std::uint8_t b) const { return high_[b & 0x7F]; }

  struct Decoded {
    std::size_t used = 0;  // 0: `s` may be the start of a longer character
    int cp = -1;           // the character, -1 when the bytes are none of the set
  };
  // Multi-byte sets: the character at the start of `s` (whose first byte is
  // above 127).
  Decoded DecodeMulti(std::string_view s) const;

  // The bytes that show `cp`; empty when the set lacks it.
  std::string Encode(char32_t cp) const;

 private:
  LocaleCharset(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) { high_.fill(-1); }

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
