// Helpers shared by the observation-cell and save-point writers.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/ascii_textfile.h"
#include "output/output_points.h"
#include "sediment/sediment.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Opens, writes and closes in one call, so no file stays open between output steps.
void write_text(const std::string& file, const std::string& text, std::ios::openmode mode) {
  std::ofstream out;
  open_or_stop(out, file, mode);
  out << text;
  close_or_stop(out, file);
}

}  // namespace

float point_value(const Array1<float>& field, int i) {
  return i >= 1 && i <= field.size() ? field(i) : -999.0f;
}

float point_suspended_conc(int i) {
  const Array1<int>& iwet = g_flow.iwet;
  // An index outside iwet counts as dry, and the zero factor then makes the product 0 instead of a
  // concentration.
  const float wet = i >= 1 && i <= iwet.size() ? static_cast<float>(iwet(i)) : 0.0f;
  // A run without a concentration field (a legacy bed-load formulation) has no value here.
  if (i > g_sed.Ct.size() || i > g_sed.rs.size()) return -999.0f;
  // Past the end of either field the function has already returned, since two -999 markers
  // multiplied would pass for a value of 998001.
  return wet * point_value(g_sed.Ct, i) * point_value(g_sed.rs, i);
}

void append_text(const std::string& file, const std::string& text) {
  write_text(file, text, std::ios::app);
}

void replace_text(const std::string& file, const std::string& text) {
  write_text(file, text, std::ios::trunc);
}

// Returns false only when the file cannot be opened; kept may be empty on true. Lines gather in
// record until it holds need items, so a record cut short never reaches kept. With need = 1501, a
// line of 1001 items waits for the next 500.
bool series_up_to(const std::string& file, SeriesText kind, long need, double restart, double tolerance,
                  std::string& kept) {
  kept.clear();
  std::ifstream in(native_path(file));
  if (!in) return false;
  std::string record, line;
  bool data = false;
  long have = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = trim(line);
    if (!data) {
      if (kind == SeriesText::kSavePoint) {
        kept += line + '\n';
        data = t.rfind("SCALAR_TS_BEGIN", 0) == 0 || t.rfind("VECTOR_TS_BEGIN", 0) == 0;
        continue;
      }
      if (!line.empty() && line[0] == '%') {
        kept += line + '\n';
        continue;
      }
      // No continue here: the first line without % is already data and must be counted below.
      data = true;
    }
    if (t == "SCALAR_TS_END" || t == "VECTOR_TS_END") break;
    if (t.empty()) continue;
    std::istringstream words(t);
    std::string w;
    bool first = have == 0;
    while (words >> w) {
      if (first) {
        first = false;
        char* end = nullptr;
        const double time = std::strtod(w.c_str(), &end);
        // Only the first word of a record is tested as a time, and a negative restart turns the
        // test off. Setting have to -1 also ends the outer loop, dropping this record and all
        // later ones.
        if (restart >= 0.0 && end != w.c_str() && time > restart + tolerance) {
          have = -1;
          break;
        }
      }
      ++have;
    }
    if (have < 0) break;
    record += line + '\n';
    if (have >= need) {
      kept += record;
      record.clear();
      have = 0;
    }
  }
  return true;
}

}  // namespace tqr
