// The test build of the program (tqr2d_test; tests run it through run_tqr2d_test_build): the
// record writer's and the file rebuild's points (modeldata/voqa_points.cpp, which do nothing in
// the program users run) are wrapped at link time here, and do what the environment of the run
// asks:
//   TQR_KILL_IN_RECORD="<dataset group path>@<hours>#<stage>"  SIGKILL at that stage of the write
//       of that record (1 after "NumTimes" is raised, 2 after "Times", 3 after "Values" is
//       extended, 4 after "Mins" and "Maxs", 5 after the values), as a run killed there;
//   TQR_KILL_IN_REBUILD="<signal number>" or "hang"  the process copying a file raises that
//       signal, or waits for ever, before it copies;
//   TQR_REBUILD_QUIET_LIMIT="<seconds>"  the time the copying process may show no progress.
#include <hdf5.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>

extern "C" {

void __real__ZN3tqr18vqRecordStagePointEldi(hid_t dataset, double time, int stage);
void __wrap__ZN3tqr18vqRecordStagePointEldi(hid_t dataset, double time, int stage) {
  static const std::string spec = [] {
    const char* v = std::getenv("TQR_KILL_IN_RECORD");
    return std::string(v ? v : "");
  }();
  if (spec.empty()) return;
  const size_t at = spec.rfind('@'), hash = spec.rfind('#');
  if (at == std::string::npos || hash == std::string::npos || hash < at) return;
  if (std::atoi(spec.c_str() + hash + 1) != stage) return;
  if (std::fabs(std::atof(spec.substr(at + 1, hash - at - 1).c_str()) - time) > 1.0e-4) return;
  char name[1024] = {};
  if (H5Iget_name(dataset, name, sizeof name) <= 0) return;
  std::string path(name);
  if (!path.empty() && path[0] == '/') path.erase(0, 1);
  if (path == spec.substr(0, at)) std::raise(SIGKILL);
}

void __wrap__ZN3tqr19vqRebuildChildPointEv() {
  const char* v = std::getenv("TQR_KILL_IN_REBUILD");
  if (!v) return;
  if (std::string(v) == "hang")
    for (;;) ::pause();
  if (std::atoi(v) > 0) std::raise(std::atoi(v));
}

double __real__ZN3tqr19vqRebuildQuietLimitEv();
double __wrap__ZN3tqr19vqRebuildQuietLimitEv() {
  const char* v = std::getenv("TQR_REBUILD_QUIET_LIMIT");
  return v && std::atof(v) > 0.0 ? std::atof(v) : __real__ZN3tqr19vqRebuildQuietLimitEv();
}
}
