// Structure section of the start-up summary: the rubble-mound blocks, then one table each for
// tide gates, weirs and culverts.
#include <cmath>
#include <string>
#include <vector>

#include "structures/structures.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// `text` from column `col` on: blanks fill up to it, and a longer line is overwritten from it.
void tab(std::string& line, size_t col, const std::string& text) {
  line.resize(col - 1, ' ');
  line += rtrim(text);
}

// v in Fw.d when it fits; otherwise in up to `room` more characters (taken from the blanks that
// follow the field), with fewer decimals where needed, left-aligned: a culvert of 200 m shows
// "200.00", not asterisks.
std::string fitted(float v, int w, int d, int room) {
  const std::string s = fmt::F(v, w, d);
  if (s.find('*') == std::string::npos) return s + std::string(static_cast<size_t>(room), ' ');
  const int most = w + room;
  for (int k = d; k >= 1; --k) {
    const std::string t = trim(fmt::F(v, most, k));
    if (t.find('*') == std::string::npos && static_cast<int>(t.size()) <= most)
      return t + std::string(static_cast<size_t>(most) - t.size(), ' ');
  }
  std::string t = std::to_string(std::lround(v));
  if (static_cast<int>(t.size()) > most) t = std::string(static_cast<size_t>(most), '*');
  return t + std::string(static_cast<size_t>(most) - t.size(), ' ');
}

struct Lines {
  std::vector<std::string> out;
  void raw(const std::string& l) { out.push_back(l); }
  // One blank, the label, and the value from column 40.
  void at40(const std::string& label, const std::string& value) {
    std::string l = " " + label;
    tab(l, 40, value);
    out.push_back(rtrim(l));
  }
  void n(const std::string& label, long long v) { at40(label, fmt::I0(v)); }
  // A dataset line: path from column 40, file from column 65.
  void dataset(const std::string& label, const std::string& path, const std::string& file) {
    std::string l = " " + label;
    tab(l, 40, path);
    tab(l, 65, file);
    out.push_back(rtrim(l));
  }
};

const char* method_name(int m) {
  return m == 1 ? "Sidiropoulou et al. (2007)" : m == 2 ? "Kadlec and Knight (1996)" : "Ward (1964)";
}

void mound_part(Lines& s) {
  const STRUCT_DEF& d = g_struct;
  s.n("    Number of Rubble Mounds:", d.nrmstr);
  for (int r = 1; r <= d.nrmstr; ++r) {
    const RM_TYPE& m = d.rm_str(r);
    s.raw(" " + std::string("      Rubble Mound Structure: ") + fmt::I0(r));
    if (!trim(m.name).empty()) s.at40("        Name:", m.name);
    s.n("        Number of cells:", m.numcells);
    const auto constant = [&](const char* label, float v, const char* unit) {
      if (v > 0.0f) s.at40(label, rtrim(VSTRLZ4(v, "(f0.2)")) + unit);
    };
    constant("        Porosity Constant:", m.porosity, "");
    constant("        Base Depth Constant:", m.basedepth, " m");
    constant("        Rock Diameter Constant:", m.rockdiam, " m");
    if (m.porosity == 0.0f) s.dataset("        Porosity Dataset:", m.porositypath, m.porosityfile);
    if (m.basedepth == 0.0f)
      s.dataset("        Base Depth Dataset:", m.basedepthpath, m.basedepthfile);
    if (m.rockdiam == 0.0f)
      s.dataset("        Rock Diameter Dataset:", m.rockdiampath, m.rockdiamfile);
    if (m.method == 0) s.dataset("        Method Dataset:", m.methodpath, m.methodfile);
    if (m.method >= 1 && m.method <= 3) s.at40("        Method:", method_name(m.method));
  }
}

// The distribution coefficient of structure k (that of its first cell; 0 without cells).
float first_cell_value(const Array1<int>& ptr, const Array1<float>& dist, int k) {
  return ptr(k) > ptr(k - 1) ? dist(ptr(k - 1) + 1) : 0.0f;
}

void gate_table(Lines& s) {
  const STRUCT_DEF& d = g_struct;
  s.n("    Number of Tidal Gates:", d.ntg);
  s.raw("");  // the diagnostic file keeps no trailing blanks: empty on both
  s.raw("        |      Coefficients     |     Sea      |   Opening   |   Bottom   |"
        "               |  Schedule  |");
  s.raw("     ID |   Distr.   Bay   Sea  | Orientation  |     Hgt     |    Elev    |"
        "     Method    |    Type    |");
  s.raw("     " + std::string(99, '-'));
  for (int k = 1; k <= d.ntg; ++k) {
    s.raw(fmt::I(k, 7) + " |  " + fmt::F(first_cell_value(d.idtg, d.distcoeftg, k), 6, 2) + " " +
          fmt::F(d.coeftg(k, 1), 6, 2) + fmt::F(d.coeftg(k, 2), 6, 2) + "  |    " +
          fmt::A(rtrim(d.orientnametg(k)), 5) + "     |   " + fmt::F(d.openhgttg(k), 6, 2) +
          "    |   " + fmt::F(d.elevtg(k), 6, 2) + "   |   Approach " + fmt::I(d.methtg(k), 1) +
          "  |" + ADJUSTC(rtrim(d.schednametg(k)), 12) + "|");
  }
}

void weir_table(Lines& s) {
  const STRUCT_DEF& d = g_struct;
  s.n("    Number of Weirs:", d.nwr);
  s.raw("");  // the diagnostic file keeps no trailing blanks: empty on both
  s.raw("        |            |     Coefficients     |     Sea     |   Crest   |");
  s.raw("     ID | Crest Type |  Distr.   Bay   Sea  | Orientation | Elevation |   Method   |");
  s.raw("     " + std::string(79, '-'));
  for (int k = 1; k <= d.nwr; ++k) {
    s.raw(fmt::I(k, 7) + " |   " + fmt::A(d.crestnamewr(k), 5) + "    | " +
          fmt::F(first_cell_value(d.idwr, d.distcoefwr, k), 6, 2) + " " +
          fmt::F(d.coefwr(k, 1), 6, 2) + fmt::F(d.coefwr(k, 2), 6, 2) + "  |    " +
          fmt::A(d.orientnamewr(k), 5) + "    |  " + fmt::F(d.elevwr(k), 6, 2) +
          "   | Approach " + fmt::I(d.methwr(k), 1));
  }
}

void culvert_table(Lines& s) {
  const STRUCT_DEF& d = g_struct;
  s.n("    Number of Culverts:", d.ncv);
  s.raw("                                                           |   Loss Coefficients   |");
  s.raw("        |      |           |        |        |  Elevation  |   Exit    |   Entry   |"
        "    Friction     | Outflow Angles |");
  // A circle's size is its diameter, a box's its width; friction factors of a few hundredths take
  // four decimals (a Manning coefficient of 0.025 reads 0.0250).
  s.raw("     ID | Type | Dia/Width | Height | Length |  Bay   Sea  | Bay   Sea | Bay   Sea |"
        " Darcy  Mannings |   Bay    Sea   |");
  s.raw("     " + std::string(114, '-'));
  for (int k = 1; k <= d.ncv; ++k) {
    s.raw(fmt::I(k, 7) + " |  " + fmt::A(d.typenamecv(k), 3) + " |  " +
          fmt::F(d.widthcv(k), 6, 2) + "   | " + fmt::F(d.hgtcv(k), 5, 2) + "  | " +
          fitted(d.lengthcv(k), 5, 2, 1) + " | " + fmt::F(d.elevbaycv(k), 5, 2) + " " +
          fmt::F(d.elevseacv(k), 5, 2) + " | " + fmt::F(d.exitbaycv(k), 4, 2) + " " +
          fmt::F(d.exitseacv(k), 4, 2) + " | " + fmt::F(d.entrybaycv(k), 4, 2) + " " +
          fmt::F(d.entryseacv(k), 4, 2) + " | " + fmt::F(d.darcycv(k), 6, 4) + "  " +
          fmt::F(d.manncv(k), 6, 4) + "  | " + fmt::F(d.anglebaycv(k) * 57.2958f, 6, 2) +
          "  " + fmt::F(d.angleseacv(k) * 57.2958f, 6, 2));
  }
}

}  // namespace

void STRUCT_PRINT() {
  const STRUCT_DEF& d = g_struct;
  Lines s;
  s.raw("");
  if (d.ntg + d.nwr + d.ncv + d.nrm <= 0) {
    s.at40("  Structures:", "OFF");
  } else {
    s.raw("   Structures:");
    if (d.nrmstr > 0) mound_part(s);
    if (d.ntg > 0) gate_table(s);
    if (d.nwr > 0) weir_table(s);
    if (d.ncv > 0) culvert_table(s);
  }
  summary_block(s.out);
}

}  // namespace tqr
