// Steps on the program's form through tmux, and the checks of what a run
// leaves behind: the screen it printed as it ended, the terminal, the
// directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "form/form_rows.h"
#include "form/form_text.h"
#include "program_run.h"
#include "tmux_session.h"

namespace tav::e2e {

inline constexpr unsigned char kCp437EAcute = 0x82;

// CP437 text as the terminal shows and types it (the ASCII letters and the
// e acute that the tests use).
std::string Utf8(const std::string& cp437);
// The text of a pane, one line a row, trailing blanks removed.
std::vector<std::string> Lines(const std::string& text);

// A TAV.CFG as an earlier run left it: colour, VGA/EGA, Blue Wave, tearline
// Yes, style Blue Wave, C:\BW\TAGS, C:\BW\WORK, 250 taglines.
extern const std::string kOldConfig;

// What a save from the start values writes: colour, VGA/EGA, SLMR, tearline
// Yes, style Normal, the reader's own TAGLINES.MR in the directory
// `prefix` (as written: upper-cased, no trailing backslash), no work
// directory, `count` taglines.
std::string SavedConfig(const std::string& prefix, std::uint64_t count);

// Polls the pane until `ready` holds for two captures in a row, some 50 ms
// apart; false on timeout, when the pane's shell is gone or when `abandon`
// holds. `last` gets the latest capture.
bool WaitForSettled(
    const Tmux& t, const std::function<bool(const Capture&)>& ready, Capture* last,
    std::chrono::milliseconds timeout = std::chrono::seconds(10),
    const std::function<bool()>& abandon = [] { return false; });

// The form is drawn and waits for keys; false (and a test failure that
// says why) when it did not come.
bool WaitForForm(ProgramRun& run);

// From the start focus down to the Signature directory, which Enter opens.
void OpenSignatureDir(const Tmux& t);
// The Signature directory's window shows `shown` (CP437), in the colours of typing or not.
bool SignatureDirShows(const Capture& cap, const std::string& shown, bool typing);
// Types the signature directory `dir` (CP437) and ends the entry with
// Enter; the settled form after it, row 22 repainted by the tagline file
// field, which looked for TAGLINES.MR in that directory.
Capture EnterSignatureDir(const Tmux& t, const std::string& dir);
// TAGLINES.MR on row 22 blinks: the chosen tagline file was not found.
bool TaglineFileBlinks(const Capture& cap);

// Row 8 from column 2 while the save warns of a missing tagline file.
extern const std::string kWarningText;
bool ShowsWarning(const Capture& cap);

// Alt-X (as tmux sends M-x, or as the bytes `altX`), and a key when the
// warning about a missing tagline file waits for one; `warning` gets the
// screen with the warning, if it showed. False (and a test failure) when
// the program did not end.
bool SaveWithAltX(ProgramRun& run, Capture* warning = nullptr, const std::string& altX = "");

// The screen the program printed on the normal screen as it ended: the
// pane's lines from "TavCfg 3.0" on, empty if there is none; `firstRow`
// gets the pane row of that line.
std::vector<std::string> FinalScreen(const Tmux& t, int* firstRow = nullptr);
// The not-saved screen, its row 5 (the last) reading `row5`, "not " blinking.
void ExpectNotSaved(const Tmux& t, const std::string& row5);
// The closing screen of a save.
void ExpectSaved(const Tmux& t);

// The terminal as the program found it: the same stty modes, and the pane
// on the normal screen without mouse reporting or leaked reports.
void ExpectTerminalRestored(ProgramRun& run);
// No temporary file of the save is left beside TAV.CFG.
void ExpectNoTemporaryFile(const ProgramRun& run);

}  // namespace tav::e2e
