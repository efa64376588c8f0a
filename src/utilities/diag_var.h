// The solver-failure dump (DIAG_PRINT_VAR): the value formatting and block of lines its sections
// share, and the sections the process modules register for the fields they own.
#pragma once

#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

// One value of a field in free format; "n/a" for an entry the field does not have (a module not
// in use, or not allocated yet) instead of a read out of bounds.
std::string diag_val(const Array1<float>& a, long i);
std::string diag_val(const Array2<float>& a, long i, long j);
std::string diag_ival(const Array1<int>& a, long i);
// The "n/a" field itself.
const std::string& diag_not_available();

// One block of free-format lines: each begins with one blank.
struct DiagBlock {
  std::vector<std::string> lines;
  void add(const std::string& text) { lines.push_back(" " + text); }
  // A label line and the line of its values.
  void pair(const std::string& label, const std::string& values) {
    add(label);
    add(values);
  }
};

// The sections of cell i, in the order they are written: the flow state (every dump), the
// sediment state (the sediment equation, code 4) and the wave forcing (runs coupled with waves).
// Each module registers its own when the program starts; a section not registered is left out.
using DiagVarSection = DiagBlock (*)(int i);
struct DIAG_VAR_SECTIONS {
  DiagVarSection flow = nullptr;
  DiagVarSection sediment = nullptr;
  DiagVarSection waves = nullptr;
};
extern constinit DIAG_VAR_SECTIONS g_diagvar;

}  // namespace tqr
