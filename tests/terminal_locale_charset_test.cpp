// The locale's character set to and from code page 437, as the command line
// and the dump use it, in each kind of set the program takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "terminal/locale_charset.h"

namespace tav {
namespace {

struct ToCase {
  const char* charset;  // nl_langinfo(CODESET)'s name
  const char* name;
  std::string text;
  std::optional<std::string> cp437;  // nothing: refused
  std::string bad;                   // the bytes named when refused
};

TEST(LocaleCharset, TextToCp437InEachSet) {
  const ToCase cases[] = {
      {"UTF-8", "ASCII and control codes as they are", "C:\\A\tb", "C:\\A\tb", ""},
      {"UTF-8", "e acute and a shade", "\xc3\xa9\xe2\x96\x91", "\x82\xb0", ""},
      {"UTF-8", "euro: CP437 lacks it", "a\xe2\x82\xac", std::nullopt, "\xe2\x82\xac"},
      {"UTF-8", "a C1 control: no DOS text", "\xc2\x85", std::nullopt, "\xc2\x85"},
      {"UTF-8", "a lone continuation byte: no character", "a\xa9", std::nullopt, ""},
      {"UTF-8", "cut off at the end: no character", "a\xc3", std::nullopt, ""},
      {"UTF-8", "overlong: no character", "\xe0\x81\x81", std::nullopt, "\xe0\x81\x81"},
      {"ISO-8859-1", "e acute", "\xe9", "\x82", ""},
      {"ISO-8859-1", "currency sign: CP437 lacks it", "\xa4", std::nullopt, "\xa4"},
      {"ISO-8859-1", "UTF-8 bytes are two other characters", "\xc3\xa9", std::nullopt, "\xc3"},
      {"ANSI_X3.4-1968", "ASCII", "TAV", "TAV", ""},
      {"ANSI_X3.4-1968", "no byte above 127 is a character", "\xe9", std::nullopt, ""},
      {"EUC-JP", "alpha", "\xa6\xc1", "\xe0", ""},
      {"EUC-JP", "hiragana: CP437 lacks it", "\xa4\xa2", std::nullopt, "\xa4\xa2"},
  };
  for (const ToCase& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + ": " + c.name);
    const auto charset = LocaleCharset::Named(c.charset);
    if (!charset) {
      std::printf("skipped %s: iconv does not know %s\n", c.name, c.charset);
      continue;
    }
    std::string bad = "untouched";
    EXPECT_EQ(charset->ToCp437(c.text, &bad), c.cp437);
    if (!c.cp437) {
      EXPECT_EQ(bad, c.bad);
    }
  }
}

struct FromCase {
  const char* charset;
  std::string cp437;
  std::string text;
};

TEST(LocaleCharset, Cp437ToTextInEachSetWithQuestionMarksForWhatItLacks) {
  const FromCase cases[] = {
      {"UTF-8", "C:\\\x84T\x94\x01", "C:\\\xc3\xa4T\xc3\xb6\xe2\x98\xba"},
      {"ISO-8859-1", "C:\\\x84T\x94\x01", "C:\\\xe4T\xf6?"},
      {"ANSI_X3.4-1968", "C:\\\x84T", "C:\\?T"},
      {"KOI8-R", "\xb0\xc4", "\x90\x80"},
      {"EUC-JP", "\xe0z", "\xa6\xc1z"},
  };
  for (const FromCase& c : cases) {
    SCOPED_TRACE(c.charset);
    const auto charset = LocaleCharset::Named(c.charset);
    if (!charset) {
      std::printf("skipped: iconv does not know %s\n", c.charset);
      continue;
    }
    EXPECT_EQ(charset->FromCp437(c.cp437), c.text);
  }
}

}  // namespace
}  // namespace tav
