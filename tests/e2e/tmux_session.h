// A program run in a private tmux server for the end-to-end tests: typing
// into it (send-keys), reading its screen back with attributes
// (capture-pane -e) and the pane's terminal modes, resizing it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tav::e2e {

// One cell as tmux shows it. Colours are terminal colour numbers, -1 for
// the terminal's default; line drawing from the alternate character set is
// turned into the Unicode box characters.
struct TermCell {
  std::string ch = " ";
  // A palette index, -1 the terminal's default, or Direct(r, g, b).
  int fg = -1, bg = -1;
  static constexpr int Direct(int r, int g, int b) { return 1 << 24 | r << 16 | g << 8 | b; }
  bool bold = false, blink = false, reverse = false, underline = false;
  bool operator==(const TermCell&) const = default;
  // The foreground as one of 16 colours: bright either as 8-15 or as bold.
  int BrightFg() const { return fg >= 0 && fg < 8 && bold ? fg + 8 : fg; }
};

// A captured screen: rows and columns count from 1.
struct Capture {
  std::vector<std::vector<TermCell>> rows;
  const TermCell& at(int row, int col) const;
  std::string RowText(int row) const;
  std::string Text() const;  // all rows, each ended by a newline
};

// A PC colour as the program sends it where the terminal can show chosen
// colours (the VGA palette's entry of the 256 colours, or TermCell::Direct
// of its values) as the terminal's own sixteen of the same PC colour (blue
// 4, yellow 11); any other colour as it is.
int AsSixteen(int colour);

// Parses the output of capture-pane -p -e. The PC's colours as the program
// sends them where the terminal can show chosen colours (the VGA palette's
// entries of the 256 colours, or its values in direct colour) are read as
// the terminal's own sixteen of the same PC colour (blue as 4, yellow as
// 11), so that a screen reads the same whichever way it came; `raw` keeps
// them as sent.
Capture ParseCapture(const std::string& text, int cols, bool raw = false);

// Runs a shell command line; its standard output; `status` gets the exit status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// A word quoted for the shell.
std::string Quote(const std::string& word);
// Whether the shell finds the program `name`.
bool HaveCommand(const std::string& name);
bool HaveTmux();
// A child process of `parent` (the program a pane's shell or a tracer
// runs), 0 for none.
int ChildOf(int parent);

class Tmux {
 public:
  explicit Tmux(const std::string& name);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts `command` (a shell command line) in a detached session of the size given.
  void Start(const std::string& command, int cols = 80, int rows = 25);
  // tmux with these arguments (already quoted as needed) on the private server.
  std::string Do(const std::string& args, int* status = nullptr) const;

  void Keys(const std::string& keyNames) const;  // send-keys with tmux key names
  void Hex(const std::string& bytes) const;      // send-keys -H: raw bytes
  void Literal(const std::string& text) const;   // send-keys -l
  void Resize(int cols, int rows) const;

  Capture Screen() const;
  // The screen with its colours as sent (see ParseCapture).
  Capture RawScreen() const;
  std::string Text() const;
  // A tmux format of the pane, e.g. "#{alternate_on}".
  std::string Format(const std::string& format) const;
  int PanePid() const;

  // Polls until `done` holds or `timeout` passes; false on timeout.
  static bool WaitUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool WaitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  std::string socket_;
  int cols_ = 80;
  bool started_ = false;
};

}  // namespace tav::e2e
