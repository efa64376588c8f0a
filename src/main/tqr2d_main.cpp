#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

#include "main/tqr2d.h"
#include "utilities/diag_lib.h"

// An exception that reaches this point would otherwise end the program through std::terminate
// with nothing in the diagnostic file; it becomes an error stop like any other.
int main(int argc, char** argv) {
  // Threads that spin at a barrier hold a core a descheduled thread of the same region needs: on
  // a shared machine that makes many threads far slower than one. Threads that sleep cost little
  // on an idle machine, so a run that chose no wait policy starts again once with them (the
  // OpenMP runtime reads the policy before main).
  if (!std::getenv("OMP_WAIT_POLICY") && !std::getenv("GOMP_SPINCOUNT") && setenv("OMP_WAIT_POLICY", "passive", 0) == 0)
    execv("/proc/self/exe", argv);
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
