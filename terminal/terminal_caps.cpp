/*
 * Builds the program's picture of its terminal from the terminfo entry that TERM names.
 * LoadTermInfo makes that entry current with setupterm, and the small lookup helpers all read the
 * current entry, so they give nothing useful before that call. An absent string comes back empty,
 * which callers test for; missing colour strings and a missing clear string are made up from ANSI
 * strings or other capabilities. The remaining functions only decide on the values passed to them.
 */
#include "terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace tav {
namespace {

// A string capability without its padding ("$<5>"), empty when absent.
std::string Cap(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  // tigetstr answers null for an absent capability and (char*)-1 for a name that is not a string
  // capability; neither may be read as text.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = p + 2;
      while (*close != '\0' && *close != '>') ++close;
      if (*close == '>') {
        // Stops on the closing '>', which the loop's own ++p then steps over: "ab$<5>c" gives
        // "abc". A "$<" that is never closed is copied as it stands.
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// tigetflag gives 0 for an absent flag and -1 for a name that is not a boolean one; both count as
// false.
bool Flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

std::string Param(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  // Copied at once, because the library may reuse its buffer on the next expansion.
  return s != nullptr ? std::string(s) : std::string();
}

}  // namespace

TermCaps::PcColors PcColorsFor(Palette palette, int colors, bool direct) {
  // Without colour at all (a monochrome terminal), or where the user keeps
  // the theme, the terminal's own colours.
  if (palette == Palette::kTerminal || colors < 8) return TermCaps::PcColors::kTerminal;
  // Reached only with 8 colours or more, so a terminal with direct colour that reports 8 gets
  // kDirect, while one that reports -1 has already got kTerminal.
  if (direct) return TermCaps::PcColors::kDirect;
  return colors >= 256 ? TermCaps::PcColors::kPalette256 : TermCaps::PcColors::kTerminal;
}

bool DirectColorTerm(const char* colorterm) {
  if (colorterm == nullptr) return false;
  const std::string_view v = colorterm;
  // The match is exact and minds case: "TrueColor" does not count.
  return v == "truecolor" || v == "24bit";
}

TermInfo LoadTermInfo(int fd, const std::shared_ptr<const LocaleCharset>& charset, Palette palette) {
  const bool utf8 = charset->kind() == LocaleCharset::Kind::kUtf8;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') throw TerminalError("TERM is not set");
  int err = 0;
  // A null name makes setupterm read TERM itself. Passing &err makes it return on failure; with a
  // null pointer there it would print a message and exit.
  if (setupterm(nullptr, fd, &err) != OK) {
    throw TerminalError(std::string("unknown terminal type \"") + term + "\"");
  }
  TermInfo info;
  info.name = term;
  const std::string cup = Cap("cup");
  if (cup.empty()) {
    throw TerminalError(std::string("terminal type \"") + term + "\" cannot place the cursor");
  }
  TermCaps ansi = AnsiCaps(8, utf8);
  TermCaps& c = info.caps;
  // Negative when the entry gives no number of colours, so later tests must compare with >= or <,
  // not with zero.
  c.colors = tigetnum(const_cast<char*>("colors"));
  c.utf8 = utf8;
  c.charset = charset;
  // Holds cup by value, since the function outlives this call.
  c.moveTo = [cup](int row, int col) { return Param(cup, row, col); };
  const std::string setaf = Cap("setaf"), setab = Cap("setab");
  c.foreground = setaf.empty() ? ansi.foreground
                               : std::function<std::string(int)>([setaf](int n) { return Param(setaf, n); });
  c.background = setab.empty() ? ansi.background
                               : std::function<std::string(int)>([setab](int n) { return Param(setab, n); });
  // With neither way to set a foreground, a positive count drops to 0 and an absent one stays
  // negative.
  if (setaf.empty() && Cap("setf").empty()) c.colors = std::min(c.colors, 0);
  c.pcColors =
      PcColorsFor(palette, c.colors, Flag("RGB") || Flag("Tc") || DirectColorTerm(std::getenv("COLORTERM")));
  // Entries past the sixteenth: terminfo's setaf takes them where it
  // describes 256 colours; the ANSI strings do otherwise.
  if (c.pcColors == TermCaps::PcColors::kPalette256 && (setaf.empty() || setab.empty())) {
    c.foreground = ansi.foreground;
    c.background = ansi.background;
  }
  for (const CapString& cap : kCapStrings) c.*cap.member = Cap(cap.terminfo);
  if (const std::string rep = Cap("rep"); !rep.empty()) {
    // The cast keeps bytes above 127 positive where char is signed: 0xC4 goes in as 196, not -60.
    c.repeat = [rep](char ch, int count) { return Param(rep, static_cast<unsigned char>(ch), count); };
  }
  // Home comes first because ed clears from the cursor to the end of the screen.
  if (c.clear.empty()) c.clear = Param(cup, 0, 0) + Cap("ed");

  info.enterAltScreen = Cap("smcup");
  info.enableAcs = Cap("enacs");
  info.exitAltScreen = Cap("rmcup");
  info.keypadOn = Cap("smkx");
  info.keypadOff = Cap("rmkx");
  info.marginsOff = Cap("rmam");
  info.marginsOn = Cap("smam");
  if (std::string bel = Cap("bel"); !bel.empty()) info.bellString = bel;
  info.autoMargins = Flag("am");
  info.eatNewline = Flag("xenl");
  info.hasMouseKey = !Cap("kmous").empty();

  struct KeyCap {
    const char* name;
    PcKey key;
  };
  static const std::array<KeyCap, 25> kKeys = {{
      {"kcuu1", PcKey::Extended(scan::kUp)},
      {"kcud1", PcKey::Extended(scan::kDown)},
      {"kcuf1", PcKey::Extended(scan::kRight)},
      {"kcub1", PcKey::Extended(scan::kLeft)},
      {"khome", PcKey::Extended(scan::kHome)},
      {"kend", PcKey::Extended(scan::kEnd)},
      {"kpp", PcKey::Extended(scan::kPgUp)},
      {"knp", PcKey::Extended(scan::kPgDn)},
      {"kich1", PcKey::Extended(scan::kIns)},
      {"kdch1", PcKey::Extended(scan::kDel)},
      {"kcbt", PcKey::Extended(scan::kShiftTab, shift::kShift)},
      {"kf1", PcKey::Extended(FunctionKeyScan(1))},
      {"kf2", PcKey::Extended(FunctionKeyScan(2))},
      {"kf3", PcKey::Extended(FunctionKeyScan(3))},
      {"kf4", PcKey::Extended(FunctionKeyScan(4))},
      {"kf5", PcKey::Extended(FunctionKeyScan(5))},
      {"kf6", PcKey::Extended(FunctionKeyScan(6))},
      {"kf7", PcKey::Extended(FunctionKeyScan(7))},
      {"kf8", PcKey::Extended(FunctionKeyScan(8))},
      {"kf9", PcKey::Extended(FunctionKeyScan(9))},
      {"kf10", PcKey::Extended(FunctionKeyScan(10))},
      {"kf11", PcKey::Extended(FunctionKeyScan(11))},
      {"kf12", PcKey::Extended(FunctionKeyScan(12))},
      {"ka1", PcKey::Extended(scan::kHome)},
      {"kc1", PcKey::Extended(scan::kEnd)},
  }};
  // Keys the entry does not describe are left out, so info.keys holds no empty sequence.
  for (const KeyCap& k : kKeys) {
    std::string s = Cap(k.name);
    if (!s.empty()) info.keys.emplace_back(std::move(s), k.key);
  }
  return info;
}

int MouseButtonsFor(const std::string& termName, bool hasMouseKey, bool gpmRunning) {
  auto startsWith = [&termName](const char* prefix) { return termName.rfind(prefix, 0) == 0; };
  // Asked before kmous, so a "linux" entry that has kmous still gets 0 buttons without gpm.
  if (startsWith("linux") || startsWith("con")) return gpmRunning ? 2 : 0;
  if (hasMouseKey) return 2;
  static const char* const kMouseTerminals[] = {
      "xterm",   "rxvt",  "screen", "tmux",  "st",      "alacritty", "kitty", "foot",   "gnome",
      "konsole", "putty", "vte",    "iterm", "wezterm", "mlterm",    "Eterm", "contour"};
  for (const char* prefix : kMouseTerminals) {
    // The name must be equal or go on with a hyphen: "st-256color" matches "st", "stterm" does
    // not.
    if (termName == prefix || startsWith((std::string(prefix) + "-").c_str())) return 2;
  }
  return 0;
}

}  // namespace tav
