// Input decoders for the tests, made from what a test cares about.
#pragma once

#include "terminal/terminal_input.h"

namespace tav::test {

// `utf8`: typed characters arrive as UTF-8; else as in the C locale, where
// every byte from 128 up is the 8-bit meta form of Alt.
inline InputDecoder Decoder(bool utf8 = true) {
  return InputDecoder(utf8 ? LocaleCharset::Utf8() : LocaleCharset::Ascii());
}

}  // namespace tav::test
