// Friction initialisation: the per-cell arrays, their start values from a constant or a roughness
// dataset, the dummy cells, and the bedform arrays and grain sizes of the dynamic method.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "io/text_datasets.h"
#include "io/voqa_datasets.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

void ROUGH_READ_ERROR_MSG(const std::string& file, const std::string& path) {
  DIAG_PRINT_ERROR(" Could not find roughness dataset ", "        File: " + rtrim(file),
                   "        Path: " + rtrim(path), "   Check input files and restart");
}

void ROUGH_READ_ERROR_MSG2(const std::string& file) {
  DIAG_PRINT_ERROR(" Could not find roughness dataset ", "        File: " + rtrim(file),
                   "   Check input files and restart");
}

namespace {

// A roughness height (Nikuradse ks) to the roughness length ks/30; a height of 0 or less becomes
// the 1e-6 m floor of the roughness length that every consumer applies.
float height_to_length(float ks) { return ks > 0.0f ? ks / 30.0f : 1.0e-6f; }

// The roughness input the method reads from a dataset.
Array1<float>* dataset_target(FRIC_DEF& f) {
  switch (f.fricmethod) {
    case 1: return &f.cfrict;
    case 2: return &f.coefman;
    case 3: return &f.rough;
    default: return nullptr;
  }
}

// The values of a roughness dataset, checked where read as the constant cards are: not a
// number, infinite or far out of range values would trap in the friction terms.
void check_dataset_values(const FRIC_DEF& f, const Array1<float>& values) {
  const char* rule = "zero or positive and at most 10";
  float lo = 0.0f, hi = 10.0f;  // drag coefficient, Manning's n
  if (f.fricmethod == 3) {
    rule = "at most 100 m (heights of 0 or less take the smallest roughness)";
    lo = -FLT_MAX;
    hi = 100.0f;
  }
  const long n = std::min<long>(g_geo.ncells, values.size());
  for (long i = 1; i <= n; ++i) {
    const float v = values(i);
    if (std::isfinite(v) && v >= lo && v <= hi) continue;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    std::vector<std::string> lines = {"Invalid value in roughness dataset: " + std::string(buf),
                                      std::string("  The values must be ") + rule,
                                      "        File: " + rtrim(f.fricfile)};
    if (!trim(f.fricpath).empty()) lines.push_back("        Path: " + rtrim(f.fricpath));
    lines.push_back("        Cell: " + std::to_string(CELL_ID(g_geo, i)));
    if (!f.fricplace.empty()) lines.push_back(f.fricplace);
    diag_error_lines(lines);
  }
}

void read_dataset(FRIC_DEF& f) {
  Array1<float>* target = dataset_target(f);
  const std::string file = rtrim(f.fricfile);
  // Without a dataset card (a method card alone) the start values stand.
  if (!target || trim(file).empty()) return;
  const std::string ext = TOLOWER(rtrim(FILEEXT(file)));
  int status = 0;
  if (ext == "h5") {
    READSCALH5(file, f.fricpath, *target, status, DatasetLayout::grid);
    if (status < 0) ROUGH_READ_ERROR_MSG(file, f.fricpath);
  } else if (ext == "txt") {
    READSCALTXT(file, *target, status, DatasetLayout::grid);
    if (status < 0) ROUGH_READ_ERROR_MSG2(file);
  } else {
    // Reading nothing would run the model silently without friction.
    DIAG_PRINT_ERROR("Unsupported roughness dataset file: " + file,
                     "  File must be *.h5 or *.txt");
  }
  check_dataset_values(f, *target);
  if (f.fricmethod == 3)
    for (long i = 1; i <= target->size(); ++i) (*target)(i) = height_to_length((*target)(i));
}

}  // namespace

void FRIC_INIT() {
  FRIC_DEF& f = g_fric;
  const GEO_DEF& g = g_geo;
  const long n = g.ncellsD > 0 ? g.ncellsD : 0;

  for (auto* a : {&f.coefman, &f.cfrict, &f.uelwc, &f.taub, &f.ustar}) a->resize(n, 0.0f);
  f.rough.resize(n, 1.0e-5f);
  if (g_flow.nfsch == 0) f.bedfcoef.resize(n, 0.0f);
  else f.bedfcoef.clear();

  if (f.fricconst) {
    switch (f.fricmethod) {
      case 1: f.cfrict.fill(f.fricvalue); break;
      case 2: f.coefman.fill(f.fricvalue); break;
      case 3: f.rough.fill(height_to_length(f.fricvalue)); break;
      default: break;
    }
  } else {
    read_dataset(f);
  }

  f.bsfac.resize(n, 1.0f);

  // Dummy cells take the values of their first active face neighbour.
  for (long i = g.ncells + 1; i <= n; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const long j = g.cell2cell(k, i);
      if (j >= 1 && j <= g.ncells) {
        f.cfrict(i) = f.cfrict(j);
        f.coefman(i) = f.coefman(j);
        f.rough(i) = f.rough(j);
        break;
      }
    }
  }

  if (f.wavcurmodel >= 2) FRIC_WAVCUR_INIT();

  if (f.fricmethod == 0) {
    for (auto* a : {&f.rplheight, &f.rpllength, &f.rpldir, &f.mrplheight, &f.mrpllength,
                    &f.duneheight, &f.dunelength, &f.ksripple, &f.ksmegaripple, &f.ksdune,
                    &f.ksgrain, &f.kstransport})
      a->resize(n, 0.0f);
    SED_DEF& s = g_sed;
    if (!s.sedtrans) {
      s.d50.resize(n, s.singlesize ? s.diamconst / 1000.0f : 0.0002f);
      s.d90.resize(n, 0.0f);
      for (long i = 1; i <= n; ++i) s.d90(i) = 1.5f * s.d50(i);
    }
  }
}

}  // namespace tqr
