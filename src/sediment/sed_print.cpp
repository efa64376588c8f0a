// The "Sediment Transport:" block of the start-up summary.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "derivatives/derivatives.h"
#include "explicit/explicit_sed.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// Trailing blanks are cut so that a unit such as " m" can follow the number directly.
std::string f2(float v) { return rtrim(VSTRLZ4(v, "(f0.2)")); }
std::string f3(float v) { return rtrim(VSTRLZ4(v, "(f0.3)")); }
std::string f4(float v) { return rtrim(VSTRLZ4(v, "(f0.4)")); }
std::string on_off(bool v) { return v ? "ON" : "OFF"; }

// Collects the lines in call order without printing them, so the order of the calls below is the
// order of the summary. Text pushed straight into L must bring its own leading blank, which head
// adds by itself.
struct Report {
  std::vector<std::string> L;
  void head(const std::string& text) { L.push_back(" " + text); }
  void val(const std::string& label, const std::string& value) { L.push_back(summary_line(label, value)); }
  void filepath(const std::string& label, const std::string& file, const std::string& path) {
    val(label, rtrim(file) + "  " + rtrim(path));
  }
};

// Min, max and mean fraction (percent) of class k in layer l over the active cells.
struct FracStats {
  // With 5 layers, class 2 in layer 3 sits at (2 - 1) * 5 + (3 - 1) = 7. distribution_summary
  // repeats this index and must change with it.
  std::vector<float> mn, mx, mean;  // index (k - 1) * nlay + (l - 1)
};

// Scans every class, layer and cell once, so bed_layers calls it a single time and shares the
// result among its groups. It reads the bed fractions as they stand at the time of the call.
FracStats fraction_stats() {
  const SED_DEF& s = g_sed;
  const long n = g_geo.ncells;
  const int ns = s.nsed, nl = s.nlay;
  FracStats st;
  // The seeds lie far outside the range of a fraction, so the first cell replaces both of them.
  st.mn.assign(size_t(ns) * size_t(nl), 1.0e6f);
  st.mx.assign(st.mn.size(), -1.0e6f);
  st.mean.assign(st.mn.size(), 0.0f);
  for (int k = 1; k <= ns; ++k)
    for (int l = 1; l <= nl; ++l) {
      const size_t q = size_t(k - 1) * size_t(nl) + size_t(l - 1);
      float sum = 0.0f;
      for (long i = 1; i <= n; ++i) {
        const float v = s.pbk(l)(i, k);
        st.mn[q] = std::min(st.mn[q], v);
        st.mx[q] = std::max(st.mx[q], v);
        sum += v;
      }
      st.mn[q] *= 100.0f;
      st.mx[q] *= 100.0f;
      // A plain mean over cells: each counts once whatever its area. Fractions 0.2 and 0.3 in two
      // cells give 25 percent.
      st.mean[q] = sum * 100.0f / static_cast<float>(n);
    }
  return st;
}

// Start of a table row, shared by the statistics table and the table of given fractions. The
// widths match their headings, so a change here shifts both tables. Sizes are stored in metres and
// shown in mm (0.000125 prints as 0.125), and class k needs limit k + 1, hence nsed + 1 limits.
std::string class_bounds(int k) {
  const SED_DEF& s = g_sed;
  return " " + std::string(3, ' ') + fmt::I(k, 5) + "  " + fmt::F(s.diamlim(k) * 1000.0f, 8, 3) + "  " +
         fmt::F(s.diamlim(k + 1) * 1000.0f, 8, 3) + "  " + fmt::F(s.diam(k) * 1000.0f, 8, 3) + "    ";
}

// Shows the fractions held in the bed cells for layer l, not the input they were built from.
void distribution_summary(Report& r, const FracStats& st, int l) {
  const SED_DEF& s = g_sed;
  r.head("    Layer grain size distribution summary (all cells)");
  r.head("            Lower     Upper  Characteristic   Minimum    Maximum     Mean");
  r.head("    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%");
  for (int k = 1; k <= s.nsed; ++k) {
    const size_t q = size_t(k - 1) * size_t(s.nlay) + size_t(l - 1);
    r.L.push_back(class_bounds(k) + "   " + fmt::F(st.mn[q], 8, 2) + "   " + fmt::F(st.mx[q], 8, 2) +
                  "   " + fmt::F(st.mean[q], 8, 2));
  }
}

void bed_layers(Report& r) {
  const SED_DEF& s = g_sed;
  const FracStats st = fraction_stats();
  // The layers as the cards give them; those the bed keeps beneath them are counted apart.
  const int nl = s.nlaygiven > 0 ? std::min(s.nlaygiven, s.nlay) : s.nlay;
  r.val("  Number of Bed Layers:", fmt::I0(nl));
  // With 3 layers given and 5 in the bed, this reports 3 above and 2 here. When nlaygiven is 0,
  // all layers count as given and the line is left out.
  if (s.nlay > nl) r.val("  Layers Added Beneath:", fmt::I0(s.nlay - nl) + " (the bed keeps at least 5)");
  // A group is a layer with its own composition input and the layers below it without one
  // (those that took its composition at start-up).
  auto own = [&s](int l) { return s.bedlay(l).icompinput != 0 && s.bedlay(l).inheritedfrom == 0; };
  int l = 1;
  while (l <= nl) {
    const BED_LAYER& b = s.bedlay(l);
    // Reached only for layers ahead of the first one with its own composition, since later ones
    // are absorbed into a group. They get no entry.
    if (!own(l)) {
      ++l;
      continue;
    }
    // If layers 1 and 3 of 4 have their own composition, the groups are 1 - 2 and 3 - 4.
    // Everything printed for a group, thickness included, comes from its first layer.
    int last = l;
    while (last < nl && !own(last + 1)) ++last;
    if (last == l)
      r.val("   Bed Layer: ", fmt::I0(l));
    else
      r.val("   Bed Layers: ", fmt::I(l, 2) + " - " + fmt::I(last, 2));
    // The clamp keeps a code outside the table from indexing past it; such a code shows the
    // nearest end name instead.
    r.val("    Layer Thickness Method:", thickinputnames[size_t(std::clamp(b.ithickinput, 0, 3))]);
    if (b.ithickinput == 3)
      r.filepath("    Layer Thickness Dset File/Path:", b.thickfile, b.thickpath);
    else
      r.val("    Layer Thickness:", f2(b.thickconst) + " m");
    r.val("    Composition Method:", compinputnames[size_t(std::clamp(b.icompinput, 0, 6))]);
    // iper turns a percentile number such as 50 into its slot in perdset, so the cases below can
    // name percentiles directly.
    auto dset = [&](const char* label, int p) {
      const PER_DSET& e = b.perdset[size_t(s.iper[size_t(p)])];
      r.filepath(label, e.file, e.path);
    };
    // Codes without a case, such as 0 and 5, show only the method name printed above.
    switch (b.icompinput) {
      case 1:
        dset("    D50 Dataset File/Path:", 50);
        // A negative sigma suppresses the line.
        if (b.sigma >= 0.0f) r.val("    Geometric standard deviation:", f3(b.sigma) + " mm");
        distribution_summary(r, st, l);
        break;
      case 2:
        dset("    D16 Dataset File/Path:", 16);
        dset("    D50 Dataset File/Path:", 50);
        dset("    D84 Dataset File/Path:", 84);
        distribution_summary(r, st, l);
        break;
      case 3:
        dset("    D35 Dataset File/Path:", 35);
        dset("    D50 Dataset File/Path:", 50);
        dset("    D90 Dataset File/Path:", 90);
        distribution_summary(r, st, l);
        break;
      case 4:
        r.head("            Lower     Upper  Characteristic  Size Class");
        r.head("    Class  bound,mm  bound,mm  diameter,mm   Fraction,% ");
        for (int k = 1; k <= s.nsed; ++k) {
          // These are the input fractions, the same for the whole layer, so no minimum or maximum
          // is shown. A class beyond the end of the list prints as 0 instead of reading outside
          // it.
          const float f = k <= b.fractions.size() ? b.fractions(k) : 0.0f;
          r.L.push_back(class_bounds(k) + "   " + fmt::F(f * 100.0f, 8, 2));
        }
        break;
      case 6:
        for (int m = 1; m <= kNumPercentiles; ++m) {
          const PER_DSET& e = b.perdset[size_t(m)];
          // Any subset of percentiles may be supplied; only the slots marked as given are listed.
          if (!e.given) continue;
          const std::string d = "    D" + fmt::I(s.percentiles[size_t(m)], 2) + " Dataset";
          r.L.push_back(d + " File:" + rtrim(e.file));
          r.L.push_back(d + " Path:" + rtrim(e.path));
        }
        distribution_summary(r, st, l);
        break;
      default:
        break;
    }
    // The next layer is either the start of a new group or past nl, which ends the loop.
    l = last + 1;
  }
}

}  // namespace

// Builds the whole block from the global settings and bed state without changing them, so it must
// run once these are set up. With transport off it returns just a blank line and the OFF entry.
std::vector<std::string> sed_print_lines() {
  const SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  Report r;
  r.L.emplace_back();
  if (!s.sedtrans) {
    r.val("Sediment Transport:", "OFF");
    return r.L;
  }
  r.val("Sediment Transport:", "ON");
  // Unlike the clamped lookups elsewhere, a code outside the table gives an empty value here, so
  // the label still appears with nothing beside it.
  auto word = [](const auto& table, int code) {
    return code >= 0 && size_t(code) < table.size() ? std::string(table[size_t(code)]) : std::string();
  };
  r.val("  Transport Model:", word(sedmodelnames, s.sedmodel));
  if (s.sedmodel == 1) r.val("  Max Total-load Conc. Capacity:", f2(s.cmax) + " kg/m^3");
  r.val("  Transport Capacity Formula:", word(capacnames, s.icapac));
  if (s.icapac == 3) r.val("    Watanabe Transport Coefficient:", f2(s.awatanabe));
  if (s.icapac == 6) {
    r.val("    DUN2MAR Breaking Efficiency Coef.:", f2(s.effb));
    r.val("    DUN2MAR Bed Load Coefficient:", f2(s.blp));
    r.val("    DUN2MAR Susp. Load Coefficient:", f2(s.slp));
  }
  r.head("  Timing");
  r.val("    Transport Time Step:", f2(g_expsed.dtsed) + " sec");
  r.val("    Morphologic Time Step:", f2(g_expsed.dtmorph) + " sec");
  r.val("    Morphology Starting Time:", f2(s.tmorphstart) + " hrs");
  // A single class has no composition that could change, so the time is shown from two classes on.
  if (s.nsed >= 2) r.val("    Composition Starting Time:", f2(s.tbedcompstart) + " hrs");

  r.head("  Sediment Properties");
  r.val("    Density:", f2(s.rhosed) + " kg/m^3");
  r.val("    Porosity:", f2(s.poros));
  // Formula codes 1 and 3 are the ones for which critical values are reported. The flag adds two
  // lines for a single size and two columns for several.
  const bool shields = s.icapac == 1 || s.icapac == 3;
  if (s.singlesize) {
    r.val("    Characteristic Diameter:", f3(s.diam(1) * 1000.0f) + " mm");
    r.val("    Fall Velocity:", f4(s.wsfall(1)) + " m/s");
    r.val("    Corey Shape Factor:", f4(s.coreyk(1)));
    if (shields) {
      r.val("    Shields Parameter:", f4(s.thetacr(1)));
      r.val("    Critical Shear Stress:", f4(s.taucr(1)) + " Pa");
    }
    // The first flag set wins, in the order d50grain, transgrain, constgrain. The warning can
    // therefore appear only when a constant size is in force although a D50 dataset was given.
    if (s.d50grain) {
      r.head("    Grain Size Determined from D50 Dataset");
    } else if (s.transgrain) {
      r.head("    Transport Grain Size Specified");
    } else if (s.constgrain) {
      r.head("    Constant Grain Size Specified");
      if (s.vard50) r.head("      WARNING: D50 Dataset will be Ignored");
    }
  } else if (shields) {
    r.head("    Size   Characteristic    Fall        Shields    Critical   Corey Shape");
    r.head("    Class   Diameter,mm   Velocity,m/s  Parameter   Stress,Pa     Factor");
    for (int k = 1; k <= s.nsed; ++k)
      r.L.push_back(" " + std::string(3, ' ') + fmt::I(k, 3) + " " + "   " +
                    fmt::F(s.diam(k) * 1000.0f, 10, 4) + "   " + fmt::F(s.wsfall(k), 10, 4) + "   " +
                    fmt::F(s.thetacr(k), 10, 4) + "   " + fmt::F(s.taucr(k), 10, 4) + "  " +
                    fmt::F(s.coreyk(k), 10, 3));
  } else {
    r.head("    Size   Characteristic    Fall      Corey Shape");
    r.head("    Class   Diameter,mm   Velocity,m/s   Factor");
    for (int k = 1; k <= s.nsed; ++k)
      r.L.push_back(" " + std::string(3, ' ') + fmt::I(k, 3) + " " + "   " +
                    fmt::F(s.diam(k) * 1000.0f, 10, 4) + "   " + fmt::F(s.wsfall(k), 10, 4) + "   " +
                    fmt::F(s.coreyk(k), 10, 4));
  }

  r.head("  Total-load Adaptation Coefficient");
  r.val("    Method:", word(adapttotnames, s.iadapttot));
  // Codes 5 and 6 print nothing here; their bed-load and suspended-load parts follow in the next
  // block.
  switch (s.iadapttot) {
    case 1: r.val("    Adaptation length:", f2(s.lentot) + " m"); break;
    case 2: r.val("    Adaptation time:", f2(s.ttot) + " sec"); break;
    case 3:
      r.val("    Adaptation length file:", s.adaptlenfile);
      r.val("    Adaptation length path:", s.adaptlenpath);
      break;
    case 4:
      r.val("    Erosion length:", f2(s.lenerostot) + " m");
      r.val("    Deposition length:", f2(s.lendepotot) + " m");
      break;
    default: break;
  }
  if (s.iadapttot == 5 || s.iadapttot == 6) {
    r.head("  Bed-load Adaptation Coefficient");
    r.val("    Method:", word(adaptbednames, s.iadaptbed));
    if (s.iadaptbed == 1) r.val("    Adaptation length:", f2(s.lenbed) + " m");
    if (s.iadaptbed == 2) r.val("    Adaptation time:", f2(s.tbed) + " sec");
    if (s.iadaptbed == 5) r.val("    Depth dependant factor:", f2(s.depthfacbed));
    r.head("  Suspended-load Adaptation Coefficient ");
    r.val("    Method:", word(adaptsusnames, s.iadaptsus));
    if (s.iadaptsus == 1) r.val("    Adaptation length:", f2(s.lensus) + " m");
    if (s.iadaptsus == 2) r.val("    Adaptation time:", f2(s.tsus) + " sec");
    if (s.iadaptsus == 3) r.val("    Adaptation coefficient:", f2(s.alphasus));
  }

  r.val("  Hardbottom:", on_off(s.hardbottom));
  if (s.hardbottom) {
    r.val("    Hardbottom file:", s.hbfile);
    // The path is optional and is tested after trimming, so one made only of blanks counts as
    // absent.
    if (!rtrim(s.hbpath).empty()) r.val("    Hardbottom path:", s.hbpath);
  }
  r.val("  Avalanching:", on_off(s.avalanche));
  if (s.avalanche) {
    // reposeangle holds the tangent of the angle, so it is turned back with atan and divided by pi
    // / 180: 0.6249 prints as about 32 degrees.
    r.val("    Repose angle:", f2(std::atan(s.reposeangle) / 0.017453292f) + " deg");
    r.val("    Relaxation coefficient:", f2(s.avalrelax));
    r.val("    Maximum iterations:", fmt::I0(s.avalmaxiter));
  }
  r.head("  Scaling factors ");
  r.val("    Suspended Load:", f2(s.scalesus));
  r.val("    Bed Load:", f2(s.scalebed));
  r.val("    Morphologic:", f2(s.morfac0));
  if (s.tmorfacramp > 0.0f) r.val("      Ramp duration (hrs):", f2(s.tmorfacramp));
  r.head("  Bed slope effects");
  r.val("    Diffusion coefficient:", f2(s.slopecoef));
  r.val("    Transport Correction:", word(bedslopenames, s.ibedslope));
  if (s.ibedslope == 2) {
    r.val("    Bed-load coefficient:", f2(s.slopecoefbed));
    r.val("    Susp-load coefficient:", f2(s.slopecoefsus));
  }
  // Also shown for a single size with variable D50, not only for several classes.
  if (s.vard50 || !s.singlesize) {
    r.head("  Hiding and Exposure");
    r.val("    Formulation:", word(hidexpnames, s.ihidexp));
    if (s.ihidexp == 2) r.val("    Coefficient:", f2(s.hidexpcoef));
  }

  // Mixing is described either by a constant coefficient or by the Schmidt number, and only for
  // model codes below 3.
  if (s.sedmodel < 3) {
    if (s.constmix)
      r.val("  Constant Mixing Coefficient:", f2(s.sedmixconst));
    else
      r.val("  Schmidt Number:", f2(s.schmidt));
  }
  r.val("  Inflow Loading Factor:", f2(s.inflowfac));
  if (s.sedmodel < 3) {
    // This line bypasses summary_line, so the leading blank is added by hand. Any profile code
    // other than 0 or 1 is reported as ROUSE.
    if (s.btkprofile == 0)
      r.L.push_back(" " + std::string("  Constant Total Load Correction Factor: ") + f2(s.btkconst));
    else if (s.btkprofile == 1)
      r.val("  Concentration profile:", "EXPONENTIAL    (Used for Total Load Correction Factor)");
    else
      r.val("  Concentration profile:", "ROUSE    (Used for Total Load Correction Factor)");
  }

  // Mixing layer and bed layers are reported only with several size classes; a single size gets
  // the D50 dataset lines instead.
  if (!s.singlesize) {
    r.head("  Mixing Layer");
    if (s.dmconston) {
      r.val("    Formulation:", "CONSTANT");
      r.val("    Thickness:", f2(s.dmconst));
    } else {
      r.val("    Formulation:", "AUTOMATIC");
    }
    r.val("  Minimum Layer Thickness:", f2(s.dbmin));
    r.val("  Maximum Layer Thickness:", f2(s.dbmax));
    bed_layers(r);
  } else {
    r.val("  Variable D50:", on_off(s.vard50));
    // The size test keeps layer 1 from being read when no layers exist. Only that layer's D50
    // dataset is listed.
    if (s.vard50 && s.bedlay.size() >= 1) {
      const PER_DSET& e = s.bedlay(1).perdset[size_t(s.iper[50])];
      r.val("    D50 Dataset File:", e.file);
      r.val("    D50 Dataset Path:", e.path);
    }
  }

  r.val("  Global Sediment Balance Log:", on_off(s.sedbalance));
  r.head("  Numerical Methods");
  // The clamp allows codes 0 to 8, so solvnames needs at least nine entries; the same holds for
  // gradmethname below.
  r.val("    Matrix Solver:", rtrim(g_solv.solvnames[size_t(std::clamp(g_solv.isolv, 0, 8))]));
  // Any ntsch other than 1 is reported as three-level.
  r.val("    Temporal Scheme:", g_time.ntsch == 1 ? "TWO-LEVEL" : "THREE-LEVEL");
  r.val("    Implicit Weighting Factor:", f2(f.implwt));
  r.val("    Advection Scheme:", word(advnames, f.advscheme));
  // Only the first seven characters of the scheme name are shown, then trailing blanks are cut.
  r.val("    Spatial Derivative Scheme:",
        rtrim(std::string(gradmethname[size_t(std::clamp(g_der.ngradmeth, 0, 8))]).substr(0, 7)));
  r.val("    Maximum transport iterations:", fmt::I0(s.maxitersed));
  if (!s.singlesize) r.val("    Maximum bed iterations:", fmt::I0(s.maxiterbed));
  return r.L;
}

// Two whole copies: the console, then the diagnostic file.
void SED_PRINT() { summary_block(sed_print_lines()); }

}  // namespace tqr
