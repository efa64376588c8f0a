// The solver-failure dump: everything the implicit solver knows about one cell, to the console
// and the diagnostic file. The process modules register the sections of the fields they own.
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "utilities/diag_var.h"

#include "geospatial/geo.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"

namespace tqr {

constinit DIAG_VAR_SECTIONS g_diagvar;

// A field that this run has not allocated (a module not in use, or not built yet) is shown as
// "n/a" instead of being read out of bounds.
const std::string& diag_not_available() {
  static const std::string s = fmt::A("n/a", 15);
  return s;
}

std::string diag_val(const Array1<float>& a, long i) {
  return i >= a.lbound() && i <= a.ubound() ? fmt::list_real(a(i)) : diag_not_available();
}
std::string diag_val(const Array2<float>& a, long i, long j) {
  return i >= a.lbound(1) && i <= a.ubound(1) && j >= a.lbound(2) && j <= a.ubound(2)
             ? fmt::list_real(a(i, j))
             : diag_not_available();
}
std::string diag_ival(const Array1<int>& a, long i) {
  return i >= a.lbound() && i <= a.ubound() ? fmt::list_int(a(i)) : diag_not_available();
}

namespace {


const char* equation_header(int code) {
  switch (code) {
    case 1: return "ERROR in solving the pressure equation";
    case 2: return "ERROR in solving the U-momentum equation";
    case 3: return "ERROR in solving the V-momentum equation";
    case 4: return "ERROR in solving the sediment transport equation";
    case 5: return "ERROR in solving the salinity transport equation";
    case 6: return "ERROR in solving the temperature transfer equation";
    default: return nullptr;
  }
}

DiagBlock header_block(int i, int code, int iter) {
  const GEO_DEF& g = g_geo;
  DiagBlock b;
  b.lines.emplace_back();
  if (const char* h = equation_header(code)) b.add(h);
  b.add("Flow Iteration:" + fmt::list_int(iter));
  b.add("Cell ID:" + fmt::list_int(i >= 1 && i <= g.ncells ? CELL_ID(g, i) : i));
  if (g.igridtype == 0) {
    b.add("Global Coordinates: " + diag_val(g.lon, i) + diag_val(g.lat, i));
    b.add(" i: " + diag_ival(g.icol, i) + ", j: " + diag_ival(g.jrow, i));
  } else {
    b.add("Global Coordinates: " + diag_val(g.x, i) + diag_val(g.y, i));
  }
  return b;
}





// Dumps from several threads (the sediment step calls from a parallel loop) do not interleave.
std::mutex& dump_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace

void DIAG_PRINT_VAR(int i, int code, int iter) {
  const DIAG_VAR_SECTIONS& sec = g_diagvar;
  std::vector<DiagBlock> blocks;
  blocks.push_back(header_block(i, code, iter));
  if (sec.flow) blocks.push_back(sec.flow(i));
  if (code == 4 && sec.sediment) blocks.push_back(sec.sediment(i));
  if (g_run.couplingmode > 2 && sec.waves) blocks.push_back(sec.waves(i));

  std::lock_guard<std::mutex> lock(dump_mutex());
  DiagFile& file = diag_file();
  const bool opened = !file.is_open();
  if (opened && !file.open_append()) {
    std::cout << " Could not open the diagnostic file: " << g_diag.dgfile << std::endl;
    stop_program(1);
  }
  for (const DiagBlock& b : blocks) {
    for (const auto& l : b.lines) std::cout << l << '\n';
    std::cout.flush();
    for (const auto& l : b.lines) file.write_line(l);
  }
  if (opened) file.close();
}

}  // namespace tqr
