// Sediment start-up: derived constants, size classes and the initial bed, grain properties, and
// every per-cell, per-class and per-layer array of the module with its cold-start value.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/text_datasets.h"
#include "io/voqa_datasets.h"
#include "sediment/sed_lib.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "structures/structures.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace sed {

// Cell count enters by its square root, scaled so 1000 cells give 1. With 100000 cells, 5 classes
// and morfac 1 the product is 10 * 0.15 * 6.9 = 10.3, truncated to 10, and the result is 28. For
// positive inputs 18 is the floor.
int default_maxitersed(long ncells, int nsed, float morfac) {
  float v = std::pow(static_cast<float>(ncells) / 1000.0f, 0.5f);
  v *= 0.15f;
  v *= std::pow(static_cast<float>(nsed), 1.2f);
  v *= std::pow(morfac, 0.8f);
  return static_cast<int>(v) + 18;
}

}  // namespace sed

namespace {

// Indices into perdset and perflag. The loops over those tables run from 1 to kNumPercentiles, so
// these are slot numbers and not percentages.
constexpr int kD16 = 3, kD35 = 6, kD50 = 8, kD84 = 11, kD90 = 12;

[[noreturn]] void missing_grain_size(int k) {
  DIAG_PRINT_ERROR("Missing grain size for", "  Size class: " + fmt::list_int(k));
}
[[noreturn]] void layer_error(const char* text, int layer) {
  DIAG_PRINT_ERROR(text, "  Bed Layer: " + fmt::list_int(layer));
}

// Path for one size class: one fraction column filled with 1, and a median that is either one
// value or a field read per cell. Input diameters are in mm, while diam, d50 and d90 leave here in
// metres.
void single_size_setup() {
  SED_DEF& s = g_sed;
  const long nD = g_geo.ncellsD, n = g_geo.ncells;
  s.pbk.resize(1);
  s.pbk(1).resize(nD, 1, 1.0f);
  const bool haslay = s.bedlay.size() >= 1;
  const std::string d50file = haslay ? rtrim(s.bedlay(1).perdset[kD50].file) : std::string();
  // With a single layer, giving a median dataset is enough to turn on the variable median;
  // constgrain below still overrides it.
  if (s.nlay == 1 && !d50file.empty()) s.vard50 = true;
  if (s.constgrain) {
    s.vard50 = false;
  } else if (s.vard50) {
    if (haslay && !d50file.empty()) {
      const PER_DSET& e = s.bedlay(1).perdset[kD50];
      sed::read_percentile_field(e.file, e.path, s.d50);
      for (long i = 1; i <= nD; ++i) s.d50(i) /= 1000.0f;
    } else {
      // A requested variable median without a dataset is not fatal: the flag is cleared, so the
      // uniform median from the class diameter is used further down.
      DIAG_PRINT_WARNING("Missing D50 dataset for variable D50", "  Using transport grain size as D50");
      s.vard50 = false;
    }
  }
  if (s.sedclass.size() == 0) {
    // No grain-size card: the class takes the mean median of the dataset, when there is one.
    if (!s.vard50) missing_grain_size(1);
    s.d50grain = true;
    s.nsed = 1;
    s.nlay = 1;
    // The resize calls come after nsed and nlay are set to 1, and before sedclass(1) is written,
    // because the record may not exist yet.
    SEDCLASS_RESIZE();
    BEDLAY_RESIZE();
    float sum = 0.0f;
    // The mean covers the first ncells entries only, although the field holds ncellsD. It is in
    // metres here, and the factor 1000 restores the mm expected of diamchar.
    for (long i = 1; i <= n; ++i) sum += s.d50(i);
    s.sedclass(1).diamchar = 1000.0f * sum / static_cast<float>(n);
  }
  // The negated test stops NaN as well as zero and negative diameters.
  if (!(s.sedclass(1).diamchar > 0.0f)) missing_grain_size(1);
  s.diam.resize(s.nsed, s.sedclass(1).diamchar / 1000.0f);
  if (!s.vard50) s.d50.fill(s.diam(1));
  // One class carries no distribution to take a percentile from, so d90 is a fixed multiple: a
  // median of 0.2 mm gives 0.5 mm.
  for (long i = 1; i <= nD; ++i) s.d90(i) = 2.5f * s.d50(i);
}

// Class diameters and limits (mm) from the size-class records.
void class_diameters() {
  SED_DEF& s = g_sed;
  const int ns = s.nsed;
  s.diam.resize(ns, 0.0f);
  s.diamlim.resize(ns + 1, 0.0f);
  // All diameters are found before any limit, since a limit may need the diameters of both
  // neighbours. A class given by limits 0.1 and 0.4 gets their geometric mean, 0.2.
  for (int k = 1; k <= ns; ++k) {
    const SEDCLASS& c = s.sedclass(k);
    if (c.idiaminput == 1)
      s.diam(k) = c.diamchar;
    else if (c.idiaminput == 2)
      s.diam(k) = std::sqrt(c.diamlower * c.diamupper);
    else
      missing_grain_size(k);
  }
  // Diameters 0.1, 0.2 and 0.4 give inner limits 0.141 and 0.283. Where neighbours disagree on a
  // shared limit, the later class in this loop wins, until the end classes are applied below.
  for (int k = 2; k <= ns; ++k) {
    const SEDCLASS& c = s.sedclass(k);
    if (c.idiaminput == 1) {
      s.diamlim(k) = std::sqrt(s.diam(k) * s.diam(k - 1));
    } else {
      s.diamlim(k) = c.diamlower;
      s.diamlim(k + 1) = c.diamupper;
    }
  }
  const SEDCLASS& c1 = s.sedclass(1);
  if (c1.idiaminput == 1) {
    // Chosen so that the diameter is the geometric mean of its two limits: 0.1 * 0.1 / 0.141 =
    // 0.071. It reads diamlim(2), so the loop above must have run, which needs at least two
    // classes.
    s.diamlim(1) = s.diam(1) * s.diam(1) / s.diamlim(2);
  } else {
    s.diamlim(1) = c1.diamlower;
    s.diamlim(2) = c1.diamupper;
  }
  const SEDCLASS& cn = s.sedclass(ns);
  if (cn.idiaminput == 1) {
    s.diamlim(ns + 1) = s.diam(ns) * s.diam(ns) / s.diamlim(ns);
  } else {
    s.diamlim(ns) = cn.diamlower;
    s.diamlim(ns + 1) = cn.diamupper;
  }
}

// Composition kind of a layer from the data given, when no kind was named.
int composition_kind(int i) {
  // Returns 1 for median plus sigma, 2 or 3 for three-percentile lognormals, 4 for class
  // fractions, 6 for percentile datasets and 0 when the layer gives nothing. Kind 5 is never
  // deduced here. nperdset keeps the count of the last layer examined.
  SED_DEF& s = g_sed;
  BED_LAYER& b = s.bedlay(i);
  int count = 0;
  for (int m = 1; m <= kNumPercentiles; ++m) count += b.perdset[size_t(m)].given ? 1 : 0;
  s.nperdset = count;
  auto given = [&b](int m) { return b.perdset[size_t(m)].given; };
  if (count == 0) return b.fractions.size() > 0 ? 4 : 0;
  if (count == 1) {
    // One dataset is enough only if it is the median and comes with a sigma of at least 1.
    if (!given(kD50) || b.sigma < 1.0f)
      layer_error("Could not determine bed layer composition mode for", i);
    return 1;
  }
  if (count == 2) layer_error("Invalid number of input percentile diameter datasets for", i);
  // Three datasets fit a lognormal only when they are exactly D16/D50/D84 or D35/D50/D90
  // (those builders read the median); any other three are percentile datasets.
  if (count == 3) {
    if (given(kD16) && given(kD50) && given(kD84)) return 2;
    if (given(kD35) && given(kD50) && given(kD90)) return 3;
    return 6;
  }
  return 6;
}

// Fills pbk(i) according to the layer's kind. It must run while diam and diamlim are still in mm,
// and work is scratch space overwritten by each layer that needs it. Percentile flags are only
// ever set here, so they accumulate over the layers.
void layer_composition(int i, Array1<float> (&work)[3]) {
  SED_DEF& s = g_sed;
  BED_LAYER& b = s.bedlay(i);
  const int ns = s.nsed;
  Array2<float>& frac = s.pbk(i);
  auto flags = [&s](int a, int c, int d) { s.perflag[size_t(a)] = s.perflag[size_t(c)] = s.perflag[size_t(d)] = true; };
  auto read3 = [&](int a, int c, int d) {
    const int m[3] = {a, c, d};
    for (int q = 0; q < 3; ++q) {
      const PER_DSET& e = b.perdset[size_t(m[q])];
      sed::read_percentile_field(e.file, e.path, work[q]);
    }
  };
  // Kind 0 leaves the fractions at zero for a lower layer, which later inherits from above. The
  // first layer has nothing above it, so there it is an error.
  switch (b.icompinput) {
    case 0:
      if (i == 1) DIAG_PRINT_ERROR("Bed composition for first layer must be specified");
      break;
    case 1: {
      flags(kD35, kD50, kD90);
      const PER_DSET& e = b.perdset[kD50];
      sed::read_percentile_field(e.file, e.path, work[0]);
      BED_D50SIGMA(ns, s.diam, s.diamlim, work[0], b.sigma, frac);
      break;
    }
    case 2:
      flags(kD16, kD50, kD84);
      read3(kD16, kD50, kD84);
      BED_D16D50D84(ns, s.diam, s.diamlim, work[0], work[1], work[2], frac);
      break;
    case 3:
      flags(kD35, kD50, kD90);
      read3(kD35, kD50, kD90);
      BED_D35D50D90(ns, s.diam, s.diamlim, work[0], work[1], work[2], frac);
      break;
    case 4: {
      flags(kD35, kD50, kD90);
      if (b.fractions.size() < ns) layer_error("Missing size class fractions for", i);
      float sum = 0.0f;
      for (int k = 1; k <= ns; ++k) sum += b.fractions(k);
      if (!(sum > 0.0f)) layer_error("Size class fractions must not sum to zero for", i);
      // Fractions are rescaled to sum to 1, so 20, 30 and 50 become 0.2, 0.3 and 0.5. The sum uses
      // the first ns entries, but the scaling covers every entry stored.
      for (long k = 1; k <= b.fractions.size(); ++k) b.fractions(k) /= sum;
      for (long c = 1; c <= g_geo.ncellsD; ++c)
        for (int k = 1; k <= ns; ++k) frac(c, k) = b.fractions(k);
      break;
    }
    case 5:
      flags(kD35, kD50, kD90);
      READ_PBK(i, b.fracfile, b.fracpath);
      break;
    case 6:
      BED_PERDIAM(i);
      for (int m = 1; m <= kNumPercentiles; ++m)
        if (b.perdset[size_t(m)].given) s.perflag[size_t(m)] = true;
      break;
    default:
      break;
  }
}

// Path for several classes. The order matters: compositions are built in mm, missing layers
// inherit, diameters turn to metres, percentiles are taken, thicknesses are set, and last the top
// layer is split using the mixing thickness.
void multi_class_setup() {
  SED_DEF& s = g_sed;
  const long nD = g_geo.ncellsD, n = g_geo.ncells;
  // The class records must cover nsed classes; a class without a diameter stops below.
  SEDCLASS_RESIZE();
  // With 2 layers given, nlaygiven becomes 2 and nlay 5. BEDLAY_RESIZE must follow, as the loops
  // below index bedlay up to the new count.
  s.nlaygiven = std::exchange(s.nlay, std::max(s.nlay, 5));  // the summary shows the layers given
  BEDLAY_RESIZE();
  // Keeps dbmax at five times dbmin or more: with dbmin 0.05 a dbmax of 0.1 is raised to 0.25.
  s.dbmax = std::max(s.dbmax, 5.0f * s.dbmin);
  if (s.dmconston) s.dmconst = std::max(s.dmconst, s.dmmin);
  const int ns = s.nsed, nl = s.nlay;
  class_diameters();

  s.dzbk.resize(nD, ns, 0.0f);
  s.pbk.resize(nl);
  for (int l = 1; l <= nl; ++l) s.pbk(l).resize(nD, ns, 0.0f);
  s.pbk1.resize(nD, ns, 0.0f);
  s.pbkstar.resize(nD, ns, 0.0f);

  {
    Array1<float> work[3];
    for (int i = 1; i <= nl; ++i) {
      BED_LAYER& b = s.bedlay(i);
      if (!b.specified) {
        if (i == 1) DIAG_PRINT_ERROR("Bed composition for first layer must be specified");
        continue;
      }
      // A kind named in the input is kept; only an unset one is deduced.
      if (b.icompinput == 0) b.icompinput = composition_kind(i);
      layer_composition(i, work);
    }
  }
  // Layers without a composition copy the nearest one above that has it. Going downward lets a
  // layer just filled serve the next, and layer 1 is certain to have a composition by now.
  for (int k = 2; k <= nl; ++k) {
    if (s.bedlay(k).icompinput != 0) continue;
    for (int j = k - 1; j >= 1; --j) {
      const BED_LAYER& a = s.bedlay(j);
      if (a.icompinput == 0) continue;
      s.pbk(k) = s.pbk(j);
      BED_LAYER& b = s.bedlay(k);
      b.icompinput = a.icompinput;
      // Records the layer that really gave the data, not the intermediate copy: if only layer 1
      // was given, layers 2 to 5 all store 1.
      b.inheritedfrom = a.inheritedfrom != 0 ? a.inheritedfrom : j;
      b.fractions = a.fractions;
      b.fracfile = a.fracfile;
      b.fracpath = a.fracpath;
      b.perdset = a.perdset;
      break;
    }
  }
  // From mm to metres, once the composition builders are done with the mm values. The logarithms
  // below are taken after this, so they belong to limits in metres.
  for (int k = 1; k <= ns; ++k) s.diam(k) /= 1000.0f;
  for (int k = 1; k <= ns + 1; ++k) s.diamlim(k) /= 1000.0f;
  s.pbk1 = s.pbk(1);
  s.logdiamlim.resize(ns + 1, 0.0f);
  for (int k = 1; k <= ns + 1; ++k) s.logdiamlim(k) = std::log(s.diamlim(k));
  SEDPERCENTILE(50, s.d50);
  SEDPERCENTILE(90, s.d90);

  // Layer thicknesses.
  s.db.resize(nD, nl, 0.0f);
  s.db1.resize(nD, nl, 0.0f);
  for (int i = 1; i <= nl; ++i) {
    BED_LAYER& b = s.bedlay(i);
    if (b.ithickinput == 1 || b.ithickinput == 2) {
      for (long c = 1; c <= nD; ++c) s.db(c, i) = b.thickconst;
    } else if (b.ithickinput == 3) {
      Array1<float> t(nD, 0.0f);
      int status = 0;
      sed::read_cell_dataset(b.thickfile, b.thickpath, t, status);
      if (status != 0) DIAG_PRINT_ERROR("Problem reading bed layer thickness dataset");
      // The check stops on zero, negative or NaN thickness, but looks only at the first ncells
      // entries; the copy below takes all ncellsD.
      for (long c = 1; c <= g_geo.ncells; ++c)
        if (!(t(c) > 0.0f))
          DIAG_PRINT_ERROR("Bed layer thickness not greater than 0: " + b.thickfile, "  Dataset: " + b.thickpath,
                           "  Cell: " + fmt::I0(CELL_ID(g_geo, static_cast<int>(c))) + ", layer " + fmt::I0(i) +
                               ", thickness " + sed::number4(t(c)) + " m");
      for (long c = 1; c <= nD; ++c) s.db(c, i) = t(c);
    } else if (i == 1) {
      // ithickinput stays 0 for layer 1 here, so the search upward from layer 2 does not count it
      // as a source.
      for (long c = 1; c <= nD; ++c) s.db(c, 1) = s.dbmax;
      b.thickconst = s.dbmax;
    } else {
      // Looks for the nearest layer above with a thickness input and copies both values and
      // source. If none is found, the layer gets dbmax and is marked as constant, which makes it a
      // source for the layers below.
      int j = i - 1;
      while (j >= 1 && s.bedlay(j).ithickinput == 0) --j;
      if (j >= 1) {
        const BED_LAYER& a = s.bedlay(j);
        for (long c = 1; c <= nD; ++c) s.db(c, i) = s.db(c, j);
        b.ithickinput = a.ithickinput;
        b.thickfile = a.thickfile;
        b.thickpath = a.thickpath;
        b.thickconst = a.thickconst;
      } else {
        for (long c = 1; c <= nD; ++c) s.db(c, i) = s.dbmax;
        b.thickconst = s.dbmax;
        b.ithickinput = 1;
      }
    }
  }
  // db1 keeps the bed as given while db is rearranged. The split below takes the mixing thickness
  // from db(i, 1), so it has to come after MIXING_LAYER.
  s.db1 = s.db;
  MIXING_LAYER();

  // The given top layer is split into the mixing layer and a new layer 2; the two lowest layers
  // merge so the count stays nlay. A top layer thinner than 2 dbmin becomes the mixing layer whole.
  const float dbmin = s.dbmin;
  for (long i = 1; i <= n; ++i) {
    // The small tolerance keeps a layer of exactly 2 dbmin, blurred by rounding, on the splitting
    // side. With dbmin 0.05, a top layer of 0.08 is left whole.
    if (s.db1(i, 1) + 1.0e-6f < 2.0f * dbmin) {
      s.db(i, 1) = s.db1(i, 1);
      continue;
    }
    // The merge comes first because the shift below overwrites layer nl - 1. Five layers of 0.5
    // with a mixing layer of 0.1 become 0.1, 0.4, 0.5, 0.5 and 1.0, and the total stays 2.5.
    s.db(i, nl) = s.db1(i, nl - 1) + s.db1(i, nl);
    for (int k = 1; k <= ns; ++k) {
      // Thickness-weighted mean: 0.2 m with fraction 0.5 over 0.6 m with fraction 0.1 gives 0.16 /
      // 0.8 = 0.2. An empty merged layer skips the division.
      const float v = s.pbk(nl - 1)(i, k) * s.db1(i, nl - 1) + s.pbk(nl)(i, k) * s.db1(i, nl);
      if (s.db(i, nl) > 0.0f) s.pbk(nl)(i, k) = v / s.db(i, nl);
    }
    // Fractions shift in place, so the loop runs from the bottom up; the other direction would
    // copy layer 2 into every layer below it.
    for (int k = nl - 1; k >= 3; --k) {
      s.db(i, k) = s.db1(i, k - 1);
      for (int c = 1; c <= ns; ++c) s.pbk(k)(i, c) = s.pbk(k - 1)(i, c);
    }
    // Layers 1 and 2 together hold the given top layer, and both keep its composition.
    s.db(i, 2) = s.db1(i, 1) - s.db(i, 1);
    for (int c = 1; c <= ns; ++c) s.pbk(2)(i, c) = s.pbk(1)(i, c);
  }
  s.db1 = s.db;
}

// Needs diam in metres and dstarfac already set. Fall velocity and threshold of motion are each
// taken from the input or from a formula, according to the class's own codes.
void grain_properties() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int ns = s.nsed;
  s.wsfall.resize(ns, 0.0f);
  s.dstar.resize(ns, 0.0f);
  s.thetacr.resize(ns, 0.0f);
  s.taucr.resize(ns, 0.0f);
  s.coreyk.resize(ns, s.sedcorey);
  const float delta = (s.rhosed - f.rhow) * f.grav;
  for (int k = 1; k <= ns; ++k) {
    const SEDCLASS& c = s.sedclass(k);
    s.dstar(k) = s.diam(k) * s.dstarfac;
    s.coreyk(k) = c.coreyshape;
    if (c.ifallvel == 1)
      s.wsfall(k) = c.fallvel;
    else if (c.ifallvel == 3)
      s.wsfall(k) = FALLVEL_WU_WANG(f.viscos, s.coreyk(k), s.diam(k), s.dstar(k));
    else
      s.wsfall(k) = FALLVEL_SOULSBY(f.viscos, s.diam(k), s.dstar(k), 0.0f);
    // Written as a negated comparison so that NaN from a formula also stops the run; zero is
    // accepted.
    if (!(s.wsfall(k) >= 0.0f)) DIAG_PRINT_ERROR("Problem specifying sediment fall velocity");
    // A given critical stress is converted to a Shields number, otherwise the reverse, so the pair
    // always agrees. With densities 2650 and 1025, gravity 9.81 and 0.2 mm grains, 0.16 Pa gives
    // 0.16 / 3.19 = 0.05.
    if (c.icritshear == 2) {
      s.taucr(k) = c.taucrit;
      s.thetacr(k) = s.taucr(k) / (delta * s.diam(k));
    } else {
      if (c.icritshear == 1)
        s.thetacr(k) = c.shieldscrit;
      else if (c.icritshear == 4)
        s.thetacr(k) = SHIELDS_WUWANG(s.dstar(k));
      else
        s.thetacr(k) = SHIELDS_SOULSBY(s.dstar(k));
      s.taucr(k) = (s.rhosed - f.rhow) * s.thetacr(k) * f.grav * s.diam(k);
    }
    if (!(s.taucr(k) >= 0.0f) || !(s.thetacr(k) >= 0.0f))
      DIAG_PRINT_ERROR("Problem specifying incipient motion");
  }
}

}  // namespace

// Equal densities are refused too: the submerged weight would be zero, and it is a divisor in the
// grain properties.
void SED_CHECK_DENSITY() {
  const float rhos = g_sed.rhosed, rhow = g_flow.rhow;
  if (!(rhos > rhow))
    DIAG_PRINT_ERROR("SEDIMENT_DENSITY must be greater than the water density",
                     "  Sediment density: " + trim(fmt::list_real(rhos)) +
                         " kg/m^3, water density: " + trim(fmt::list_real(rhow)) + " kg/m^3");
}

// Order of start-up: density check, constants, size classes and bed, grain properties, then the
// remaining arrays, whose class dimension is known only after the class setup.
void SED_INIT() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  GEO_DEF& geo = g_geo;
  const long nD = geo.ncellsD;
  SED_CHECK_DENSITY();

  s.solidfrac = 1.0f - s.poros;
  s.sgrav = s.rhosed / f.rhow;
  s.sgm1g = (s.sgrav - 1.0f) * f.grav;
  // Evaluated for a diameter of 1 m, so the dimensionless diameter of any grain is its diameter in
  // metres times this factor.
  s.dstarfac = DIAM2DSTAR(f.grav, f.viscos, s.sgrav, 1.0f);

  s.d50.resize(nD, 0.0f);
  s.d90.resize(nD, 0.0f);

  if (s.nsed > 1) s.singlesize = false;
  if (s.nsed <= 1 && s.singlesize) {
    single_size_setup();
  } else {
    // No class count and no single-size request means five classes.
    if (s.nsed <= 1) s.nsed = 5;
    s.singlesize = false;
    multi_class_setup();
  }
  grain_properties();
  // Read only now, because the setup above can change nsed.
  const int ns = s.nsed;

  // Time scheme 2 needs a further time level, so Ctk2 and btk2 are allocated only then.
  const bool three = g_time.ntsch == 2;
  s.Ctk.resize(nD, ns, 0.0f);
  s.Ctk1.resize(nD, ns, 0.0f);
  s.Ct.resize(nD, 0.0f);
  if (three) s.Ctk2.resize(nD, ns, 0.0f);
  s.Ctkstar.resize(nD, ns, 0.0f);
  s.CtstarP.resize(nD, ns, 0.0f);
  s.Ctstar.resize(nD, 0.0f);
  s.rsk.resize(nD, ns, 1.0f);
  s.rs.resize(nD, 1.0f);
  for (Array2<float>* a : {&s.crefk, &s.epsk, &s.dCtkx, &s.dCtky}) a->resize(nD, ns, 0.0f);
  s.rescell.resize(nD, 0.0f);
  s.rsct.resize(nD, 0.0f);
  s.qtx.resize(nD, 0.0f);
  s.qty.resize(nD, 0.0f);

  s.dzb.resize(nD, 0.0f);
  s.zb1 = geo.zb;
  geo.zb0 = geo.zb;  // allocated here when no other start-up routine has
  s.alphat.resize(nD, 1.0f);

  // Codes above 4 hold separate bed, suspended and total length fields; code 3 needs just the
  // total one, which the dataset then overwrites.
  if (s.iadapttot > 4) {
    s.vLbed.resize(nD, s.lenbed);
    s.vLsus.resize(nD, s.lensus);
  }
  if (s.iadapttot > 4 || s.iadapttot == 3) s.vLtot.resize(nD, s.lentot);
  if (s.iadapttot == 3) {
    int status = 0;
    sed::read_cell_dataset(s.adaptlenfile, s.adaptlenpath, s.vLtot, status);
    if (status != 0)
      DIAG_PRINT_ERROR("Problem reading adaptation length dataset", "  File: " + rtrim(s.adaptlenfile));
  }

  // Degrees become a tangent in the same variable, 32 degrees giving 0.625. A second pass would
  // convert the tangent again.
  s.reposeangle = std::tan(s.reposeangle * 0.017453292f);
  s.Sb.resize(nD, ns, 0.0f);
  if (s.ibedslope < 0) s.ibedslope = 0;
  s.qbk.resize(nD, ns, 0.0f);

  if (s.ihidexp < 0) s.ihidexp = (ns == 1 && s.vard50) ? 2 : 3;
  s.varsigma.resize(nD, ns, 1.0f);
  // A negative coefficient means not given. It is then looked up by capacity formula; for codes
  // outside 1 to 6 it stays negative.
  if (s.hidexpcoef < 0.0f && s.icapac >= 1 && s.icapac <= 6) {
    static const float coef[7] = {0.0f, 1.0f, 0.3f, 0.5f, 0.3f, 0.6f, 1.0f};
    s.hidexpcoef = coef[s.icapac];
  }

  // The -999 fill must come before the two calls below, or it would wipe what they set.
  s.hardzb.resize(nD, -999.0f);
  if (s.hardbottom) HARDBOTTOM_READ();
  STRUCT_HARDZB();

  if (s.morfacrampinfo && s.tmorfacramp >= 0.0f) {
    std::ofstream out(native_path(s.morfacfile), std::ios::trunc);
    out << "Accel. Factor" << std::string(4, ' ') << "Time(hrs)\n";
    out << "  " << fmt::F(1.0, 8, 4) << std::string(6, ' ') << fmt::F(0.0, 10, 5) << '\n';
    if (!out) DIAG_PRINT_WARNING("Could not write the morphologic factor ramp file: ", s.morfacfile);
  }

  if (s.maxitersed < 0) s.maxitersed = sed::default_maxitersed(geo.ncells, ns, s.morfac);
  // Values from 0 to 5 all become 5. The computed default is not affected, as it starts at 18.
  if (s.maxitersed < 6) s.maxitersed = 5;

  if (s.sedbalance) {
    s.sedbalcur.resize_bounds(0, ns);
    s.sedbalcum.resize_bounds(0, ns);
    s.sedbalnet.resize_bounds(0, ns);
  }

  if (!sed_waves_in_run()) {
    s.wavesedtrans = false;
  } else if (s.wavesedtrans) {
    s.wavfacsusoff = s.scalesus * s.scaleoffshore * s.scaleundertow;
    s.wavfacbedoff = s.scalebed * s.scaleoffshore * s.scaleundertow;
    s.wavfacsuson = s.scalesus * s.scaleonshore * s.scaleroller;
    s.wavfacbedon = s.scaleonshore * s.scalebed * s.scaleasym;
    s.Qws.resize(nD, ns, 0.0f);
    s.QwsP.resize(nD, ns, 0.0f);
  }
  // Carries the division by water density and gravity once, so SEDTRANS_WAVCUR_WATANABE only
  // multiplies by it.
  s.awatrg = s.awatanabe / f.rhow * f.gravinv;
  SEDBND_INIT();

  s.btk.resize(nD, ns, s.btkconst);
  s.btk1.resize(nD, ns, s.btkconst);
  if (three) s.btk2.resize(nD, ns, s.btkconst);
  if (s.btkprofile > 0) BS_INIT();
  s.bsk.resize(nD, ns, s.btkconst);

  if (s.constmix)
    s.schmidt = 1.0e25f;
  else
    s.sedmixconst = 0.0f;
  // Concentration may not exceed the dry density of the bed: porosity 0.4 and 2650 kg/m^3 cap it
  // at 1590.
  s.cmax = std::min(s.cmax, (1.0f - s.poros) * s.rhosed);
  // The start-up's bed gradients start from these (a hot-start file may hold others).
  s.dzbxentry = geo.dzbx;
  s.dzbyentry = geo.dzby;
}

}  // namespace tqr
