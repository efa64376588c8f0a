#include <sys/auxv.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "main/tqr2d.h"
#include "utilities/diag_lib.h"

// An exception that reaches this point would otherwise end the program through std::terminate
// with nothing in the diagnostic file; it becomes an error stop like any other.
int main(int argc, char** argv) {
  // Started through the /proc/self/exe link (the fallback below), the process is named "exe":
  // it takes the name it was started by.
  char comm[17] = {};
  if (argc > 0 && argv[0] && prctl(PR_GET_NAME, comm) == 0 && std::string(comm) == "exe") {
    const std::string base = std::filesystem::path(argv[0]).filename().string();
    if (!base.empty()) prctl(PR_SET_NAME, base.substr(0, 15).c_str());
  }
  // A thread that reaches a barrier spins briefly (about 0.15 ms) and then sleeps. A step has some
  // 300 barriers and region starts: waking a sleeping thread at each costs a virtual machine tens
  // of microseconds and made two threads barely faster than one; a long spin would hold a core
  // a descheduled thread of the same region needs, which on a shared machine makes many threads
  // far slower than one.
  bool again = !std::getenv("OMP_WAIT_POLICY") && !std::getenv("GOMP_SPINCOUNT") &&
               setenv("GOMP_SPINCOUNT", "10000", 0) == 0;
  // The model's arrays are written first at start-up: on 4 KiB pages each page is a fault of its
  // own, which on a virtual machine can be most of the start-up; the heap on transparent huge
  // pages takes one fault per 2 MiB (no result changes, only where the arrays lie). A program
  // started with raised privileges may see its tunables dropped: it never starts again for them.
  const std::string tunables = tqr::tunables_with_huge_pages(std::getenv("GLIBC_TUNABLES"));
  if (!tunables.empty() && getauxval(AT_SECURE) == 0 &&
      setenv("GLIBC_TUNABLES", tunables.c_str(), 1) == 0)
    again = true;
  // The OpenMP runtime reads its wait policy as it loads, the allocator its tunables as the
  // program starts: a run whose environment chose neither starts again once with them.
  // The program file itself is started, not its /proc/self/exe link: the process takes its name
  // from the file started, and ps, pgrep and top should find it as tqr2d, not as "exe". A file
  // replaced or removed since the start (its link names a "(deleted)" file) is started through
  // the link.
  if (again) {
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len > 0) {
      self[len] = '\0';
      if (access(self, X_OK) == 0) execv(self, argv);
    }
    execv("/proc/self/exe", argv);
  }
  // A file that reaches the size limit fails its write, which the writers report and stop on;
  // the default action of the signal would end the run with nothing said.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return tqr::TQR2D(argc, argv);
  } catch (const std::bad_alloc&) {
    tqr::DIAG_PRINT_ERROR("Not enough memory to continue the run",
                          "  The case needs more memory than this machine offers, or an input "
                          "file declares more values than it holds");
  } catch (const std::length_error&) {
    tqr::DIAG_PRINT_ERROR("Not enough memory to continue the run",
                          "  A table larger than this program can hold was asked for");
  } catch (const std::exception& e) {
    tqr::DIAG_PRINT_ERROR("Unexpected error: " + std::string(e.what()));
  }
}
