// The name of the running program. Started without OMP_WAIT_POLICY and GOMP_SPINCOUNT (and so
// starting itself again with the spin count and the huge-page tunables), the process keeps the
// name of its program file, tqr2d, by which ps, pgrep and top find it; never "exe".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

std::string proc_text(pid_t pid, const char* what) {
  return tqrtest::read_file("/proc/" + std::to_string(pid) + "/" + what);
}

TEST(ProcessName, KeepsTheProgramNameAfterStartingItselfAgain) {
  tqrtest::TempDir dir;
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child: no wait policy or spin count chosen, so the program starts itself again; with
    // no arguments it asks for a card file and waits on its input.
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    if (chdir(dir.str().c_str()) != 0) _exit(120);
    const std::string out = (dir.path() / "out.txt").string();
    if (!freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr)) _exit(121);
    unsetenv("OMP_WAIT_POLICY");
    unsetenv("GOMP_SPINCOUNT");
    char* argv[] = {const_cast<char*>(TQR2D_EXE), nullptr};
    execv(TQR2D_EXE, argv);
    _exit(122);
  }
  close(in[0]);
  // Waits until the started-again program (its environment holds the spin count) prints its prompt.
  bool again = false, prompted = false;
  for (int k = 0; k < 600 && !(again && prompted); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    again = proc_text(pid, "environ").find(std::string("GOMP_SPINCOUNT=10000") + '\0') != std::string::npos;
    prompted = tqrtest::read_file(dir.path() / "out.txt").find("Press <RETURN>") != std::string::npos;
  }
  std::string comm = proc_text(pid, "comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  close(in[1]);  // the input ends: the program stops
  int status = 0;
  for (int k = 0; k < 600; ++k) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (k == 599) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  EXPECT_TRUE(again) << "the program did not start itself again";
  EXPECT_TRUE(prompted) << tqrtest::read_file(dir.path() / "out.txt");
  EXPECT_EQ(comm, std::filesystem::path(TQR2D_EXE).filename().string().substr(0, 15));
  EXPECT_EQ(comm, "tqr2d");
  tqrtest::expect_no_sanitizer_report(tqrtest::read_file(dir.path() / "out.txt"));
}

}  // namespace
