// Helpers shared by the observation-cell and save-point writers.
#include <fstream>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/ascii_textfile.h"
#include "output/output_points.h"
#include "sediment/sediment.h"

namespace tqr {

namespace {

void write_text(const std::string& file, const std::string& text, std::ios::openmode mode) {
  std::ofstream out;
  open_or_stop(out, file, mode);
  out << text;
  close_or_stop(out, file);
}

// Grids whose cells carry full-grid numbers (Cartesian and telescoping); a polygonal grid numbers
// its nodes on the full grid instead.
bool has_full_numbers() { return g_geo.ncellpoly == 0 && g_geo.full2cell.allocated(); }

}  // namespace

float point_value(const Array1<float>& field, int i) {
  return i >= 1 && i <= field.size() ? field(i) : -999.0f;
}

float point_suspended_conc(int i) {
  const Array1<int>& iwet = g_flow.iwet;
  const float wet = i >= 1 && i <= iwet.size() ? static_cast<float>(iwet(i)) : 0.0f;
  // A run without a concentration field (a legacy bed-load formulation) has no value here.
  if (i > g_sed.Ct.size() || i > g_sed.rs.size()) return -999.0f;
  return wet * point_value(g_sed.Ct, i) * point_value(g_sed.rs, i);
}

void append_text(const std::string& file, const std::string& text) {
  write_text(file, text, std::ios::app);
}

void replace_text(const std::string& file, const std::string& text) {
  write_text(file, text, std::ios::trunc);
}

int active_of_full(int id) {
  const GEO_DEF& g = g_geo;
  if (!has_full_numbers()) return id >= 1 && id <= g.ncells ? id : 0;
  if (id < 1 || id > g.full2cell.size()) return 0;
  const int a = g.full2cell(id);
  return a >= 1 && a <= g.ncells ? a : 0;
}

int full_of_active(int cell) {
  const GEO_DEF& g = g_geo;
  if (!has_full_numbers() || cell < 1 || cell > g.cell2full.size()) return cell;
  return g.cell2full(cell);
}

}  // namespace tqr
