#include "utilities/stop.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tqr {

static std::atomic<bool> g_throw{false};

void set_stop_throws(bool on) { g_throw = on; }
bool stop_throws() { return g_throw; }

std::mutex& stop_mutex() {
  static std::mutex m;
  return m;
}

void stop_program(int status) {
  std::cout.flush();
  std::fflush(nullptr);
  if (g_throw) throw StopRequest(status);
  std::exit(status);
}

}  // namespace tqr
