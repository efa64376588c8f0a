#include "io/extmodel_steps.h"

#include <cmath>
#include <string>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

constexpr float kDryValue = 99999.0f;  // |component| at or above: dry or missing node
constexpr float kLargeVelocity = 5.0f; // m/s; above it a component is reported

std::string label_line(const char* label, const std::string& value) {
  return " " + std::string(label) + value;
}

// The file and the line the read stopped at, added after the prescribed lines.
std::string where(const TextInFile& f) {
  return "  File: " + f.name() + ", line " + std::to_string(f.line_number());
}

// The step line: its first number is the time in seconds; the rest of the line is not read.
void read_step_time(TextInFile& f, float& time, const char* filetext) {
  TextListReader r(f);
  r.real(time);
  if (!r.good() || r.slashed())
    DIAG_PRINT_ERROR("Could not read time stamp information in", filetext,
                     label_line("  Timesec =", fmt::list_real(time)), where(f));
}

}  // namespace

TextInFile& extmodel_unit(int unit) {
  static TextInFile fort63, fort64;
  if (unit == 63) return fort63;
  if (unit == 64) return fort64;
  DIAG_PRINT_ERROR("No external-model step file on unit " + std::to_string(unit));
}

void READSTEP63(int n, float& time, Array1<float>& eta, int& status) {
  READSTEP63(extmodel_unit(63), n, time, eta, status);
}

void READSTEP64(int n, float& time, Array1<float>& u, Array1<float>& v, int& status) {
  READSTEP64(extmodel_unit(64), n, time, u, v, status);
}

void READSTEP63(TextInFile& f, int n, float& time, Array1<float>& eta, int& status) {
  const char* filetext = "  ADCIRC fort.63 file";
  read_step_time(f, time, filetext);
  if (eta.size() < n) DIAG_PRINT_ERROR("Too few nodes for water level data in", filetext);

  // Node number and water level per node, in free format; the node numbers are not used.
  TextListReader r(f);
  for (long i = 1; i <= n; ++i) {
    int node = 0;
    r.integer(node);
    r.real(eta(i));
    if (!r.good() || r.slashed())
      DIAG_PRINT_ERROR("Could not read water level data in", filetext, where(f));
  }
  status = 0;
}

void READSTEP64(TextInFile& f, int n, float& time, Array1<float>& u, Array1<float>& v, int& status) {
  const char* filetext = "  ADCIRC fort.64 file";
  read_step_time(f, time, filetext);
  if (u.size() < n || v.size() < n)
    DIAG_PRINT_ERROR("Too few nodes for velocity data in", filetext);

  for (long i = 1; i <= n; ++i) {
    // Each node from its own line: node number (not used), x and y velocity.
    TextListReader r(f);
    int node = 0;
    r.integer(node);
    r.real(u(i));
    r.real(v(i));
    if (!r.good() || r.slashed())
      DIAG_PRINT_ERROR("Could not read velocity data in", filetext,
                       label_line("  ADCIRC node id =", fmt::list_int(i)), where(f));
    const float au = std::fabs(u(i)), av = std::fabs(v(i));
    if (au >= kDryValue || av >= kDryValue) {
      u(i) = 0.0f;
      v(i) = 0.0f;
    } else if (au > kLargeVelocity || av > kLargeVelocity) {
      DIAG_PRINT_WARNING("Large velocities found in", filetext,
                         label_line("  ADCIRC node id =", fmt::list_int(i)),
                         label_line("  U =", fmt::list_real(u(i))),
                         label_line("  V =", fmt::list_real(v(i))));
    }
  }
  status = 0;
}

}  // namespace tqr
