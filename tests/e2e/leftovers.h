// Nothing an end-to-end test starts outlives it. The test binary makes
// itself a child subreaper, so every process a test starts stays its
// descendant, also one that detaches (a tmux server, a GNU screen session, a
// helper left in the background). After each test the check waits a while
// for those to end, then fails the test for each one still running and
// kills it. The binary's temporary files go to a directory of its own
// (TMPDIR), and so do tmux's sockets (TMUX_TMPDIR) and GNU screen's
// (SCREENDIR, fresh for each test); whatever a test leaves there fails it
// too, and is removed. A test that runs over its time, and a run ended by
// SIGTERM, SIGINT or SIGHUP, first end all that was started.
#pragma once

#include <string>
#include <vector>

namespace tav::e2e {

// Sets the check up for the tests RUN_ALL_TESTS runs; after InitGoogleTest.
void InstallLeftoverCheck();
// Ends whatever still runs and removes the binary's temporary directory;
// after RUN_ALL_TESTS. False when anything had to be ended or removed.
bool RemoveLeftovers();

// The processes below this one still running (not zombies), each as
// "pid command line"; zombie children are reaped on the way.
std::vector<std::string> RunningDescendants();

}  // namespace tav::e2e
