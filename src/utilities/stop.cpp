#include "utilities/stop.h"

#include <omp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace tqr {

static std::atomic<bool> g_throw{false};
static std::atomic<bool> g_skip_cleanup{false};

void set_stop_skips_cleanup(bool on) { g_skip_cleanup = on; }

void set_stop_throws(bool on) { g_throw = on; }
bool stop_throws() { return g_throw; }

std::mutex& stop_mutex() {
  static std::mutex m;
  return m;
}

namespace {

// The thread that ran the static initialisation: the program's main thread.
const std::thread::id g_main_thread = std::this_thread::get_id();

}  // namespace

void stop_program(int status) {
  std::cout.flush();
  std::fflush(nullptr);
  if (g_throw) throw StopRequest(status);
  // From a worker thread, or while a parallel region runs, other threads still use the program's
  // objects: running static destructors under them could crash or hang the stop. Everything
  // written is flushed above (the diagnostic file was closed by the caller), so the process ends
  // at once.
  if (std::this_thread::get_id() != g_main_thread || omp_in_parallel() || g_skip_cleanup) std::_Exit(status);
  std::exit(status);
}

}  // namespace tqr
