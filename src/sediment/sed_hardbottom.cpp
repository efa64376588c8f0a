// The hard bottom: a per-cell depth dataset (positive down, -999 none) turned into elevations
// no higher than the initial bed, and the list of the cells that have one.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "geospatial/geo.h"
#include "io/text_datasets.h"
#include "io/voqa_datasets.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

// Works in place: s.hardzb holds depths after the read and elevations after the cell loop. The bed
// g.zb must be set beforehand, as it serves both the sign test and the upper limit.
void HARDBOTTOM_READ() {
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const std::string file = rtrim(s.hbfile), path = rtrim(s.hbpath);
  const std::string ext = lower(FILEEXT(file));
  if (s.hardzb.size() != g.ncellsD) s.hardzb.resize(g.ncellsD, -999.0f);
  int status = 0;
  if (ext == "h5") {
    // A path that stops at the group names no dataset, so the hard bottom is switched off before
    // anything is read or listed.
    if (path == "Datasets/") {
      DIAG_PRINT_WARNING("Hard Bottom dataset not specified - turning off hardbottom", "");
      s.hardbottom = false;
      return;
    }
    READSCALH5(file, path, s.hardzb, status, DatasetLayout::grid);
    if (status != 0)
      DIAG_PRINT_ERROR("Could not open hardbottom dataset:", "  File: " + file, "  Path: " + path);
  } else if (ext == "txt") {
    READSCALTXT(file, s.hardzb, status, DatasetLayout::grid);
    if (status != 0) DIAG_PRINT_ERROR("Could not open hardbottom dataset:", "  File: " + file);
  }

  // A dataset equal to the bed in many cells was given as elevations: turn it into depths.
  int same = 0;
  // Depths count downwards and g.zb upwards, so a true depth matches the bed only near zero. A
  // value of -2.5 over a bed at -2.5 is an elevation. Up to 10 matches are accepted as chance.
  for (int i = 1; i <= n; ++i)
    if (RROUND4(s.hardzb(i), 3) == RROUND4(g.zb(i), 3)) ++same;
  if (same > 10) {
    DIAG_PRINT_WARNING("There are more than 10 instances where the hardbottom value is exactly inverted from the depth value.",
                       "Flipping the sign of the hard bottom dataset.");
    for (long i = 1; i <= s.hardzb.size(); ++i) s.hardzb(i) = -s.hardzb(i);
  }

  std::vector<int> listed, warned;
  for (int i = 1; i <= n; ++i) {
    const float v = s.hardzb(i);
    // A NaN fails this comparison too, so it goes on to the finite test instead of passing as a
    // cell without hard bottom.
    if (std::fabs(v + 999.0f) <= 1.0e-4f) continue;
    if (!std::isfinite(v))
      DIAG_PRINT_ERROR("Invalid hard bottom value", "  File: " + file,
                       "  Cell: " + fmt::list_int(CELL_ID(g_geo, i)));
    ++s.nhardbottom;
    listed.push_back(i);
    // Compared before the limit below overwrites the value. With the bed at -3, depth 5 gives -5
    // and leaves 2 m above the hard bottom; depth 2 gives -2, is warned about and is lowered to
    // -3. Differences up to 0.001 raise no warning.
    if (-v > g.zb(i) + 0.001f) warned.push_back(i);
    s.hardzb(i) = std::min(-v, g.zb(i));
  }

  if (!warned.empty()) {
    DIAG_PRINT_WARNING("Specified hard bottom above bed elevation for " + std::to_string(warned.size()) + " cells.",
                       "Cell IDs written to file: \"hb_warning.txt\"", "");
    std::ofstream out("hb_warning.txt", std::ios::trunc);
    for (size_t j = 0; j < warned.size(); ++j) {
      out << CELL_ID(g_geo, warned[j]) << ' ';
      // Fifteen IDs to a line, and the last one closes its line: 32 cells give lines of 15, 15 and
      // 2.
      if ((j + 1) % 15 == 0 || j + 1 == warned.size()) out << '\n';
    }
    if (!out) DIAG_PRINT_WARNING("Could not write the file: hb_warning.txt");
  }

  const int nh = static_cast<int>(listed.size());
  if (s.nhardbottom >= 1 && nh >= 1) {
    s.hardbottom = true;
    s.idhardbottom.resize(nh, 0);
    s.hardzbcell.resize(nh, -999.0f);
    // The two lists run in parallel from 1, in ascending cell order, while the vector counts from
    // 0.
    for (int j = 1; j <= nh; ++j) {
      const int i = listed[size_t(j - 1)];
      s.idhardbottom(j) = i;
      const float v = s.hardzb(i);
      s.hardzbcell(j) = (v > -999.1f && v < -998.9f) ? -999.0f : v;
    }
  } else {
    s.hardbottom = false;
  }
}

}  // namespace tqr
