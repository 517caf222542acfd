// The save wherever users keep TAV.CFG, end to end: the built program run
// by --set (as root and as uid 65534 through setpriv) in a sticky
// world-writable directory with another user's link, over a bind-mounted
// TAV.CFG, in an append-only directory, on a full exFAT and on a FAT without
// chmod (both through FUSE on an image), killed by strace in the middle of a
// rewrite in place and between naming the new file and the exchange. Each
// case is one shell script in a private mount namespace of its own (so that
// its mounts go with it); it prints what the run left as NAME=VALUE lines:
// the exit status, the directory's listing, whether TAV.CFG holds the bytes
// a clean save of the same values writes, and whether --dump reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "e2e_test.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

// Shell functions the cases use. $W is the case's scratch directory, $D the
// save directory in it, $T the program (a copy others may run), $AS what
// runs a command as the case's user.
constexpr const char* kPrelude = R"SH(
set -u
save() { $AS "$T" -C "$D" -d C="$D" --set style=None --set "signature-directory=$1" </dev/null >"$W/out" 2>"$W/err"; }
# A clean save of the same values, elsewhere: what TAV.CFG must hold.
ref() { mkdir -p "$W/ref"; "$T" -C "$W/ref" -d C="$W/ref" --set style=None --set "signature-directory=$1" </dev/null >/dev/null 2>&1; cp "$W/ref/TAV.CFG" "$W/ref.$2"; rm "$W/ref/TAV.CFG"; }
same() { cmp -s "$1" "$2" && echo yes || echo no; }
names() { echo "names=$(ls -A "$D" | tr '\n' ' ')"; }
dump() { "$T" --dump="$D/TAV.CFG" >/dev/null 2>&1; echo "dump=$?"; }
# old, new, padded (the new bytes and Ctrl-Z after them), old_padded (the
# old bytes and Ctrl-Z after them: the room a growing file takes first) or torn.
state() {
  if cmp -s "$D/TAV.CFG" "$W/ref.old"; then echo state=old; return; fi
  if cmp -s "$D/TAV.CFG" "$W/ref.new"; then echo state=new; return; fi
  n=$(stat -c %s "$W/ref.new")
  if head -c "$n" "$D/TAV.CFG" | cmp -s - "$W/ref.new" && [ -z "$(tail -c +$((n + 1)) "$D/TAV.CFG" | tr -d '\032')" ]; then
    echo state=padded; return
  fi
  o=$(stat -c %s "$W/ref.old")
  if head -c "$o" "$D/TAV.CFG" | cmp -s - "$W/ref.old" && [ -z "$(tail -c +$((o + 1)) "$D/TAV.CFG" | tr -d '\032')" ]; then
    echo state=old_padded; return
  fi
  echo state=torn
}
# An image of 8 MiB mounted on $D through FUSE: exfat or fat.
fuse_mount() {
  truncate -s 8M "$W/fs.img" || return 1
  case $1 in
    exfat) command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse >/dev/null || return 1
           mkfs.exfat "$W/fs.img" >/dev/null && L=$(losetup -f --show "$W/fs.img") || return 1
           mount.exfat-fuse "$L" "$D" >/dev/null 2>&1; rc=$?; losetup -d "$L"; return $rc ;;
    fat) command -v mkfs.fat >/dev/null && command -v fusefat >/dev/null || return 1
         mkfs.fat "$W/fs.img" >/dev/null && fusefat -o rw+ "$W/fs.img" "$D" >/dev/null 2>&1 ;;
  esac
}
mkdir -p "$D"
)SH";

constexpr const char* kOldDir = "c:\\\\old\\\\tags";
constexpr const char* kNewDir = "c:\\\\new";

struct PlaceCase {
  const char* name;
  bool plainUser;
  const char* script;      // after the prelude; ends by printing the NAME=VALUE lines
  const char* expected;    // the lines that must be there, each "NAME=VALUE"
  const char* needs = "";  // commands the case needs, else it is skipped
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

const PlaceCase kCases[] = {
    // Another user's link in a sticky world-writable directory is never
    // followed, whatever fs.protected_symlinks says.
    {"another_users_link_in_a_sticky_directory", false,
     R"SH(chmod 1777 "$D"; echo secret >"$W/victim"; chmod 600 "$W/victim"
setpriv --reuid=65534 --regid=65534 --clear-groups ln -s "$W/victim" "$D/TAV.CFG"
save 'c:\x'; echo "status=$?"; echo "victim=$(cat "$W/victim")"; names
grep -q 'not saved' "$W/err" && echo reason=shown)SH",
     "status=1 victim=secret names=TAV.CFG  reason=shown", "setpriv"},
    // A one-file volume: TAV.CFG bind-mounted over; rewritten in place.
    {"bind_mounted_tav_cfg", false,
     R"SH(ref "$OLD" old; ref "$NEW" new; cp "$W/ref.old" "$W/VOL"; : >"$D/TAV.CFG"
mount --bind "$W/VOL" "$D/TAV.CFG" || { echo skip=bind; exit; }
save "$NEW"; echo "status=$?"; echo "saved=$(same "$W/VOL" "$W/ref.new")"; names; dump)SH",
     "status=0 saved=yes names=TAV.CFG  dump=0"},
    {"bind_mounted_tav_cfg", true,
     R"SH(ref "$OLD" old; ref "$NEW" new; cp "$W/ref.old" "$W/VOL"; : >"$D/TAV.CFG"
chown 65534:65534 "$W/VOL" "$D" "$D/TAV.CFG"
mount --bind "$W/VOL" "$D/TAV.CFG" || { echo skip=bind; exit; }
save "$NEW"; echo "status=$?"; echo "saved=$(same "$W/VOL" "$W/ref.new")"; names; dump)SH",
     "status=0 saved=yes names=TAV.CFG  dump=0", "setpriv"},
    // An append-only directory: made once, then rewritten in place; no
    // temporary name is ever linked there.
    {"append_only_directory", false,
     R"SH(ref "$NEW" new; mount -t tmpfs -o mode=0755 none "$D" && chattr +a "$D" || { echo skip=chattr; exit; }
save "$OLD"; echo "first=$?"; save "$NEW"; echo "second=$?"; save "$NEW"; echo "third=$?"
echo "saved=$(same "$D/TAV.CFG" "$W/ref.new")"; names)SH",
     "first=0 second=0 third=0 saved=yes names=TAV.CFG "},
    {"append_only_directory", true,
     R"SH(ref "$NEW" new; mount -t tmpfs -o mode=0777 none "$D" && chattr +a "$D" || { echo skip=chattr; exit; }
save "$OLD"; echo "first=$?"; save "$NEW"; echo "second=$?"; save "$NEW"; echo "third=$?"
echo "saved=$(same "$D/TAV.CFG" "$W/ref.new")"; names)SH",
     "first=0 second=0 third=0 saved=yes names=TAV.CFG ", "setpriv"},
    // A full exFAT: a save of the same length needs no new room.
    {"full_exfat_same_length", false,
     R"SH(ref "c:\\old" old; ref "c:\\new" new; fuse_mount exfat || { echo skip=exfat; exit; }
save 'c:\old'; dd if=/dev/zero of="$D/FILL" bs=64k 2>/dev/null; dd if=/dev/zero of="$D/FIL2" bs=512 2>/dev/null
save 'c:\new'; echo "status=$?"; echo "saved=$(same "$D/TAV.CFG" "$W/ref.new")"; names; dump
cd /; umount "$D")SH",
     "status=0 saved=yes names=FIL2 FILL TAV.CFG  dump=0", "losetup"},
    // A FAT through FUSE, which has no chmod: a new TAV.CFG is made all the same.
    {"fat_without_chmod", false,
     R"SH(ref "$NEW" new; fuse_mount fat || { echo skip=fusefat; exit; }
save "$NEW"; echo "first=$?"; save "$OLD"; echo "second=$?"; ref "$OLD" old
echo "saved=$(same "$D/TAV.CFG" "$W/ref.old")"; names; dump
cd /; umount "$D")SH",
     "first=0 second=0 saved=yes names=TAV.CFG  dump=0"},
};

class SavePlaces : public ::testing::TestWithParam<PlaceCase> {};

std::string RunScript(const std::filesystem::path& w, bool plainUser, const std::string& body) {
  const std::string as = plainUser ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const std::string script = std::string("W=") + Quote(w.string()) + "; D=$W/d; T=$W/tavcfg; AS='" + as +
                             "'; OLD='" + kOldDir + "'; NEW='" + kNewDir + "'\n" + kPrelude + body + "\n";
  const std::filesystem::path file = w / "case.sh";
  std::ofstream(file) << script;
  return RunCommand("unshare -m --propagation private sh " + Quote(file.string()) + " 2>/dev/null");
}

// Sets up the scratch directory: a copy of the program any user may run.
std::string Prepare(const std::filesystem::path& w) {
  std::filesystem::copy_file(TAVCFG_BIN, w / "tavcfg");
  RunCommand("chmod 755 " + Quote(w.string()) + " " + Quote((w / "tavcfg").string()));
  return "";
}

std::string Missing(const std::string& needs) {
  std::istringstream in(needs);
  std::string missing;
  for (std::string tool; in >> tool;)
    if (RunCommand("command -v " + tool).empty()) missing += tool + " ";
  return missing;
}

// The expected NAME=VALUE lines not in `out` (VALUE may hold blanks: a
// line is matched whole).
std::string Unmet(const std::string& out, const std::map<std::string, std::string>& want) {
  std::map<std::string, std::string> got;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) got[line.substr(0, eq)] = line.substr(eq + 1);
  }
  std::string unmet;
  for (const auto& [k, v] : want)
    if (got[k] != v) unmet += k + "=" + v + " (got " + got[k] + "); ";
  return unmet;
}

bool NeedsRoot() { return RunCommand("id -u") != "0\n" && RunCommand("id -u") != "0"; }

std::map<std::string, std::string> Expected(const char* lines) {
  // "a=1 names=X Y  b=2": a value runs to the next " NAME=" (names end in a blank).
  std::map<std::string, std::string> want;
  std::string s = lines;
  std::size_t at = 0;
  while (at < s.size()) {
    const std::size_t eq = s.find('=', at);
    std::size_t next = s.find('=', eq + 1);
    std::size_t end = s.size();
    if (next != std::string::npos) end = s.rfind(' ', next);
    std::string value = s.substr(eq + 1, end - eq - 1);
    want[s.substr(at, eq - at)] = value;
    at = end + 1;
  }
  return want;
}

TEST_P(SavePlaces, SavedOrRefusedWithItsReasonAndNothingLeft) {
  const PlaceCase& c = GetParam();
  if (NeedsRoot()) GTEST_SKIP() << "needs root (mounts, another user's files)";
  if (const std::string m = Missing(std::string("unshare ") + c.needs); !m.empty())
    GTEST_SKIP() << "needs " << m;
  TempDir w("tavcfg-places");
  ASSERT_FALSE(w.path.empty());
  Prepare(w.path);
  const std::string out = RunScript(w.path, c.plainUser, c.script);
  if (out.find("skip=") != std::string::npos) GTEST_SKIP() << "the machine cannot set it up: " << out;
  EXPECT_EQ(Unmet(out, Expected(c.expected)), "") << out;
}

INSTANTIATE_TEST_SUITE_P(Places, SavePlaces, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlaceCase>& p) {
                           return std::string(p.param.name) +
                                  (p.param.plainUser ? "_as_a_plain_user" : "_as_root");
                         });

}  // namespace
}  // namespace tav::e2e

namespace tav::e2e {
namespace {

// A kill at each call of a rewrite in place (strace delivers it as the call
// starts), growing or shrinking, in a plain directory (TAV.CFG hard-linked)
// and on exFAT (no exchange, no room reserved ahead): TAV.CFG is the old
// file, the new one, or either padded with Ctrl-Z, --dump reads it, and
// nothing else is left.
struct KillCase {
  const char* name;
  bool exfat;
  bool grows;
  const char* call;  // the call strace ends the program at
  int nth;           // ... its nth one
  const char* state;
  bool plainUser = false;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledRewrite : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledRewrite, LeavesTheOldOrTheNewFileNeverATornOne) {
  const KillCase& c = GetParam();
  if (NeedsRoot()) GTEST_SKIP() << "needs root (mounts, setpriv)";
  if (const std::string m = Missing("unshare strace setpriv"); !m.empty()) GTEST_SKIP() << "needs " << m;
  TempDir w("tavcfg-kill");
  ASSERT_FALSE(w.path.empty());
  Prepare(w.path);
  const std::string a = c.grows ? "c:\\\\x" : kOldDir, b = c.grows ? kOldDir : "c:\\\\x";
  const std::string body = "A='" + a + "'; B='" + b + "'; ref \"$A\" old; ref \"$B\" new\n" +
                           (c.exfat ? "fuse_mount exfat || { echo skip=exfat; exit; }\n" : "") +
                           (c.plainUser && !c.exfat ? "chown 65534:65534 \"$D\"\n" : "") +
                           "save \"$A\"; cp -p \"$D/TAV.CFG\" \"$W/before\"\n" +
                           (c.exfat ? "" : "ln \"$D/TAV.CFG\" \"$W/TWIN\"\n") +
                           "strace -f -qq -o /dev/null -e trace=" + c.call + " -e inject=" + c.call +
                           ":signal=KILL:when=" + std::to_string(c.nth) +
                           " $AS \"$T\" -C \"$D\" -d C=\"$D\" --set style=None --set "
                           "\"signature-directory=$B\" </dev/null >/dev/null 2>&1\n"
                           "echo \"status=$?\"; state; dump; names\n" +
                           (c.exfat ? "cd /; umount \"$D\"\n" : "");
  const std::string out = RunScript(w.path, c.plainUser && !c.exfat, body);
  if (out.find("skip=") != std::string::npos) GTEST_SKIP() << "the machine cannot set it up: " << out;
  EXPECT_EQ(Unmet(out, {{"status", "137"}, {"state", c.state}, {"dump", "0"}, {"names", "TAV.CFG "}}), "")
      << out;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, KilledRewrite,
    ::testing::Values(KillCase{"shrinking_at_the_write", false, false, "pwrite64", 1, "old"},
                      KillCase{"shrinking_at_the_cut", false, false, "ftruncate", 1, "padded"},
                      KillCase{"shrinking_at_the_cut_as_a_plain_user", false, false, "ftruncate", 1, "padded",
                               true},
                      KillCase{"shrinking_at_the_flush", false, false, "fsync", 1, "new"},
                      KillCase{"growing_at_the_write", false, true, "pwrite64", 1, "old"},
                      KillCase{"growing_at_the_flush_as_a_plain_user", false, true, "fsync", 1, "new", true},
                      KillCase{"exfat_shrinking_at_the_write", true, false, "pwrite64", 1, "old"},
                      KillCase{"exfat_shrinking_at_the_cut", true, false, "ftruncate", 1, "padded"},
                      KillCase{"exfat_growing_at_the_padding", true, true, "pwrite64", 1, "old"},
                      KillCase{"exfat_growing_at_the_write", true, true, "pwrite64", 2, "old_padded"},
                      KillCase{"exfat_growing_at_the_flush", true, true, "fsync", 1, "new"}),
    [](const ::testing::TestParamInfo<KillCase>& p) { return std::string(p.param.name); });

// A kill between naming the new file and the exchange leaves it under its
// temporary name; the next save in that directory removes it once it is
// over a minute old, and not before.
class KilledBeforeTheExchange : public ::testing::TestWithParam<bool> {};

TEST_P(KilledBeforeTheExchange, TheNextSaveRemovesTheCopyOnceItIsOld) {
  const bool plainUser = GetParam();
  if (NeedsRoot()) GTEST_SKIP() << "needs root (setpriv)";
  if (const std::string m = Missing("unshare strace setpriv"); !m.empty()) GTEST_SKIP() << "needs " << m;
  TempDir w("tavcfg-kill");
  ASSERT_FALSE(w.path.empty());
  Prepare(w.path);
  const std::string body = std::string(plainUser ? "chown 65534:65534 \"$D\"\n" : "") +
                           R"SH(ref "$NEW" new; save "$OLD"
strace -f -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:signal=KILL:when=1 $AS "$T" -C "$D" -d C="$D" --set style=None --set "signature-directory=$NEW" </dev/null >/dev/null 2>&1
echo "killed=$?"; echo "left=$(ls -A "$D" | grep -c '^TAV\.CFG\.')"
save "$NEW"; echo "young=$(ls -A "$D" | grep -c '^TAV\.CFG\.')"
touch -h -d '2 minutes ago' "$D"/TAV.CFG.??????
save "$NEW"; echo "status=$?"; names; echo "saved=$(same "$D/TAV.CFG" "$W/ref.new")")SH";
  const std::string out = RunScript(w.path, plainUser, body);
  EXPECT_EQ(Unmet(out, {{"killed", "137"},
                        {"left", "1"},
                        {"young", "1"},
                        {"status", "0"},
                        {"names", "TAV.CFG "},
                        {"saved", "yes"}}),
            "")
      << out;
}

INSTANTIATE_TEST_SUITE_P(Users, KilledBeforeTheExchange, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "as_a_plain_user" : "as_root");
                         });

}  // namespace
}  // namespace tav::e2e
