// Replacing TAV.CFG while someone who may write its directory swaps names
// under it: TAV.CFG swapped for a FIFO or a link to another user's file, the
// checked file put back while the save exchanges, the new file moved away
// between two exchanges, a loop of swaps, and a directory behind a link
// swapped for a link to another directory. Each swap is made at a named step
// of the save (the save's step watcher), never by racing it; each case runs
// in a forked child, as root and as a plain user, and then looks at every
// directory involved: the victim's bytes, owner, mode, attributes and date,
// and that no other file was left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "dos/dos_errors.h"
#include "files/replace_file.h"
#include "files/save_steps.h"
#include "platform/errors.h"
#include "support/child_process.h"
#include "support/file_scene.h"
#include "support/harness.h"
#include "support/replace_file_with.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using test::Entry;
using test::Scene;

const std::string kOld = "\xA9\xC0\xC6\xC8\xCB\r\nC:\\OLD\\TAGLINES.MR\r\nC:\\OLD\\TAV.TXT\r\n\r\n 7 \r\n";
const std::string kNew = "\xA9\xC0\xC4\xC8\xCE\r\nC:\\NEW\\TAGLINES.MR\r\nC:\\NEW\\TAV.TXT\r\n\r\n 250 \r\n";
const std::string kVictim = "the victim's own bytes\n";

// What the watcher acts on: the scene's root and the steps passed so far.
struct Watch {
  fs::path root;
  void (*act)(const fs::path& root, SaveStep step, int exchanges) = nullptr;
  int exchanges = 0;
};
Watch gWatch;

void Watcher(SaveStep step) {
  if (step == SaveStep::kExchanged) ++gWatch.exchanges;
  if (gWatch.act != nullptr) gWatch.act(gWatch.root, step, gWatch.exchanges);
}

void Write(const fs::path& p, const std::string& bytes, mode_t mode) {
  std::ofstream(p, std::ios::binary) << bytes;
  ::chmod(p.c_str(), mode);
}

// Swaps two names of save/ (or of the scene) as the attacker's rename does.
void Exchange(const fs::path& a, const fs::path& b) {
  ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
}

// TAV.CFG goes to save/MOVED and a FIFO takes its name.
void FifoForTavCfg(const fs::path& r) {
  ::rename((r / "save/TAV.CFG").c_str(), (r / "save/MOVED").c_str());
  ::mkfifo((r / "save/TAV.CFG").c_str(), 0666);
}

struct SwapCase {
  const char* name;
  // When and how names are swapped under the save.
  void (*act)(const fs::path& root, SaveStep step, int exchanges);
  bool saved;  // else refused with the DOS error of a failure without reason
  // What must hold after, given the scene before the save: "" or what is wrong.
  std::string (*check)(const Scene& before, const Scene& after);
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

// --- the checks

std::string Same(const Scene& before, const char* was, const Scene& after, const char* now) {
  const auto b = before.find(was);
  const auto a = after.find(now);
  if (b == before.end()) return std::string(was) + " was not there before; ";
  if (a == after.end()) return std::string(now) + " is gone; ";
  return a->second == b->second ? ""
                                : std::string(was) + " -> " + now + ": " + test::Show(b->second) + " -> " +
                                      test::Show(a->second) + "; ";
}

// The names of `dir` in the scene, "type:name" each.
std::string Names(const Scene& s, const std::string& dir) {
  std::string out;
  for (const auto& [name, e] : s) {
    if (name.rfind(dir + "/", 0) != 0 || name.find('/', dir.size() + 1) != std::string::npos) continue;
    out += std::string(1, e.type) + ":" + name.substr(dir.size() + 1) + " ";
  }
  return out;
}

std::string NoNewBytes(const Scene& s) {
  for (const auto& [name, e] : s) {
    if (e.content == kNew) return name + " holds the new bytes; ";
  }
  return "";
}

// The new TAV.CFG with everything users saw of the old one.
std::string SavedOver(const Scene& before, const Scene& after) {
  const auto b = before.find("save/TAV.CFG");
  const auto a = after.find("save/TAV.CFG");
  if (a == after.end() || a->second.content != kNew) return "save/TAV.CFG does not hold the new bytes; ";
  Entry kept = a->second;
  kept.content = b->second.content;
  kept.inode = b->second.inode;
  kept.mtimeNs = b->second.mtimeNs;
  return kept == b->second
             ? ""
             : "the new TAV.CFG: " + test::Show(b->second) + " -> " + test::Show(a->second) + "; ";
}

std::string VictimUntouched(const Scene& before, const Scene& after) {
  return Same(before, "sys/victim", after, "sys/victim") +
         (Names(after, "sys") == "f:victim " ? "" : "sys/ holds " + Names(after, "sys") + "; ");
}

// The checked file, found by its inode wherever it is now, as it was.
std::string CheckedFileKept(const Scene& before, const Scene& after) {
  const Entry& was = before.at("save/TAV.CFG");
  for (const auto& [name, e] : after) {
    if (e.inode == was.inode && e.type == 'f')
      return e == was ? "" : name + ": " + test::Show(was) + " -> " + test::Show(e) + "; ";
  }
  return "the checked file is gone; ";
}

const SwapCase kCases[] = {
    // TAV.CFG is a FIFO when the save puts its file in place: the FIFO
    // comes out, goes back, and the save ends without replacing anything.
    {"name_swapped_for_a_fifo",
     [](const fs::path& r, SaveStep step, int) {
       if (step == SaveStep::kNamed) FifoForTavCfg(r);
     },
     false,
     [](const Scene& before, const Scene& after) {
       return Same(before, "save/TAV.CFG", after, "save/MOVED") + NoNewBytes(after) +
              (Names(after, "save") == "f:MOVED p:TAV.CFG " ? ""
                                                            : "save/ holds " + Names(after, "save") + "; ") +
              VictimUntouched(before, after);
     }},
    // TAV.CFG is a link to another user's file: the link stays a link, the
    // file behind it is not touched.
    {"name_swapped_for_a_link_to_a_victim",
     [](const fs::path& r, SaveStep step, int) {
       if (step != SaveStep::kNamed) return;
       ::rename((r / "save/TAV.CFG").c_str(), (r / "save/MOVED").c_str());
       ::symlink("../sys/victim", (r / "save/TAV.CFG").c_str());
     },
     false,
     [](const Scene& before, const Scene& after) {
       return Same(before, "save/TAV.CFG", after, "save/MOVED") + NoNewBytes(after) +
              (Names(after, "save") == "f:MOVED l:TAV.CFG " ? ""
                                                            : "save/ holds " + Names(after, "save") + "; ") +
              VictimUntouched(before, after);
     }},
    // The FIFO came out and went back; then the checked file is back at
    // the name: the next exchange puts the new file in its place.
    {"checked_file_back_while_the_save_exchanges",
     [](const fs::path& r, SaveStep step, int exchanges) {
       if (step == SaveStep::kNamed) FifoForTavCfg(r);
       if (step == SaveStep::kExchanged && exchanges == 2) Exchange(r / "save/TAV.CFG", r / "save/MOVED");
     },
     true,
     [](const Scene& before, const Scene& after) {
       return SavedOver(before, after) +
              (Names(after, "save") == "p:MOVED f:TAV.CFG " ? ""
                                                            : "save/ holds " + Names(after, "save") + "; ") +
              VictimUntouched(before, after);
     }},
    // Between the exchange that brought the FIFO out and the one that
    // would put it back, the new file is moved away and the checked file
    // put back: the checked file stays in its place and the new file goes
    // from the name it was moved to. The FIFO, which was at TAV.CFG, keeps
    // the temporary name it came out to: there is no other place for it.
    {"new_file_moved_away_between_two_exchanges",
     [](const fs::path& r, SaveStep step, int exchanges) {
       if (step == SaveStep::kNamed) FifoForTavCfg(r);
       if (step == SaveStep::kExchanged && exchanges == 1) Exchange(r / "save/TAV.CFG", r / "save/MOVED");
     },
     false,
     [](const Scene& before, const Scene& after) {
       std::string wrong = Same(before, "save/TAV.CFG", after, "save/TAV.CFG") + NoNewBytes(after) +
                           VictimUntouched(before, after);
       const std::string names = Names(after, "save");
       if (names.rfind("f:TAV.CFG ", 0) != 0 && names.find(" f:TAV.CFG ") == std::string::npos)
         wrong += "save/TAV.CFG is not the checked file: " + names + "; ";
       if (names.size() != std::string("f:TAV.CFG p:TAV.CFG.xxxxxx ").size() ||
           names.find("p:TAV.CFG.") == std::string::npos)
         wrong += "save/ holds " + names + "; ";
       return wrong;
     }},
    // At every exchange the name takes the next of the checked file, the
    // FIFO and a link to the victim: whatever the end, nothing but the
    // checked file is replaced, and nothing is lost or left.
    {"a_loop_of_swaps",
     [](const fs::path& r, SaveStep step, int exchanges) {
       if (step == SaveStep::kNamed) {
         ::mkfifo((r / "save/SPARE1").c_str(), 0666);
         ::symlink("../sys/victim", (r / "save/SPARE2").c_str());
       }
       if (step == SaveStep::kNamed || step == SaveStep::kExchanged)
         Exchange(r / "save/TAV.CFG", r / (exchanges % 2 == 0 ? "save/SPARE1" : "save/SPARE2"));
     },
     false,
     [](const Scene& before, const Scene& after) {
       std::string wrong = VictimUntouched(before, after);
       int fifos = 0, links = 0, files = 0;
       for (const auto& [name, e] : after) {
         if (name.rfind("save/", 0) != 0) continue;
         fifos += e.type == 'p';
         links += e.type == 'l';
         files += e.type == 'f';
       }
       if (fifos != 1 || links != 1 || files != 1) wrong += "save/ holds " + Names(after, "save") + "; ";
       return wrong + CheckedFileKept(before, after) + NoNewBytes(after);
     }},
};

class NameSwaps : public ::testing::TestWithParam<std::tuple<SwapCase, bool>> {};

// Builds the scene: save/ (the save's directory) with TAV.CFG, other/, and
// sys/ with the victim, root's, mode 0600. As a plain user, save/ and
// other/ are open to everyone and TAV.CFG is the user's.
std::string Prepare(const fs::path& r, bool plainUser) {
  for (const char* d : {"save", "other", "sys"}) fs::create_directory(r / d);
  ::chmod(r.c_str(), 0755);
  ::chmod((r / "sys").c_str(), 0755);
  Write(r / "sys/victim", kVictim, 0600);
  Write(r / "save/TAV.CFG", kOld, 0640);
  if (!plainUser) return "";
  if (::geteuid() != 0) return "SKIP: a plain user's run needs root to set it up";
  ::chmod((r / "save").c_str(), 0777);
  ::chmod((r / "other").c_str(), 0777);
  if (::chown((r / "save/TAV.CFG").c_str(), test::kOrdinaryUser, test::kOrdinaryGroup) != 0)
    return test::Errno("chown");
  return "";
}

std::string RunSwap(const fs::path& root, bool plainUser, void (*act)(const fs::path&, SaveStep, int),
                    bool saved, std::string (*check)(const Scene&, const Scene&),
                    void (*extra)(const fs::path&) = nullptr) {
  return test::InChild([&]() -> std::string {
    if (auto r = Prepare(root, plainUser); !r.empty()) return r;
    if (extra != nullptr) extra(root);
    if (plainUser) {
      if (auto r = test::BecomeOrdinaryUser(); !r.empty()) return r;
    }
    if (::chdir((root / "save").c_str()) != 0) return test::Errno("chdir");
    const Scene before = test::Look(root, {"save", "other", "sys", "other/d.old"});
    gWatch = Watch{root, act, 0};
    WatchSaveSteps(Watcher);
    int error = 0;
    try {
      test::ReplaceFileWith("TAV.CFG", kNew, true);
    } catch (const DosError& e) {
      error = e.number();
    }
    WatchSaveSteps(nullptr);
    const Scene after = test::Look(root, {"save", "other", "sys", "other/d.old"});
    std::string wrong;
    if (saved && error != 0) wrong += "DOS error " + std::to_string(error) + "; ";
    if (!saved && error != doserr::kOther)
      wrong += "DOS error " + std::to_string(error) + ", not a failure without reason; ";
    return wrong + check(before, after);
  });
}

TEST_P(NameSwaps, OnlyTheCheckedFileIsEverReplaced) {
  const auto [c, plainUser] = GetParam();
  test::ScratchDir scratch;
  const std::string report = RunSwap(scratch.path(), plainUser, c.act, c.saved, c.check);
  if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Swaps, NameSwaps, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<SwapCase, bool>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "_as_a_plain_user" : "_as_root");
                         });

// TAV.CFG is a link into a directory of the attacker's, which is swapped for
// a link to the victim's directory once the save has opened the file: the
// file that was opened is rewritten, the victim's directory is not written.
TEST(DirectorySwap, ThroughALinkOnlyTheOpenedFileIsRewritten) {
  for (const bool plainUser : {false, true}) {
    SCOPED_TRACE(plainUser ? "as a plain user" : "as root");
    test::ScratchDir scratch;
    const std::string report = RunSwap(
        scratch.path(), plainUser,
        [](const fs::path& r, SaveStep step, int) {
          if (step != SaveStep::kOpened) return;
          ::rename((r / "other/d").c_str(), (r / "other/d.old").c_str());
          ::symlink("../sys", (r / "other/d").c_str());
        },
        true,
        [](const Scene& before, const Scene& after) {
          std::string wrong =
              VictimUntouched(before, after) + Same(before, "save/TAV.CFG", after, "save/TAV.CFG");
          const auto a = after.find("other/d.old/victim");
          if (a == after.end() || a->second.content != kNew) wrong += "the opened file was not rewritten; ";
          if (Names(after, "other/d.old") != "f:victim ")
            wrong += "other/d.old holds " + Names(after, "other/d.old") + "; ";
          if (Names(after, "other") != "l:d d:d.old ")
            wrong += "other/ holds " + Names(after, "other") + "; ";
          return wrong;
        },
        [](const fs::path& r) {
          // TAV.CFG is a link into other/d, the attacker's directory.
          fs::remove(r / "save/TAV.CFG");
          fs::create_directory(r / "other/d");
          Write(r / "other/d/victim", kOld, 0666);
          ::chmod((r / "other/d").c_str(), 0777);
          ::symlink("../other/d/victim", (r / "save/TAV.CFG").c_str());
          ::lchown((r / "save/TAV.CFG").c_str(), test::kOrdinaryUser, test::kOrdinaryGroup);
          ::chown((r / "other/d/victim").c_str(), test::kOrdinaryUser, test::kOrdinaryGroup);
        });
    if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
  }
}

}  // namespace
}  // namespace tav
