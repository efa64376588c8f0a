// The global sediment balance: bed change, sediment held in the water column and sediment
// carried through the open boundaries, for the step, summed over the run, and of the present
// state against the state the run started from; a table on the console and in the diagnostic
// file after every step with bed change.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "structures/structures.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

// Stored volume (m3 of solids) of class ks in active cell i from the wet flag, concentration,
// depth and correction factor of one time level: a dry cell holds none.
double stored(int i, int wet, float c, float h, float b) {
  const double w = static_cast<double>(wet) * g_geo.areap(i) / g_sed.rhosed;
  return w * static_cast<double>(c) * h / b;
}

// Whether this step's class equations take three time levels.
bool three_levels() {
  const SED_DEF& s = g_sed;
  return g_time.ntsch != 1 && s.Ctk2.allocated() && s.btk2.allocated() && g_flow.h2.size() >= g_geo.ncells;
}

// What the class equations count a cell to hold: under three time levels the time term weighs
// the new level by ctime1 and takes back ctime3 of the one before, so over a run the steps' storage
// changes add up to ctime1 M(n) - ctime3 M(n-1) (nothing for a cell dry now: a cell that dries
// gives that to its bed), not to M(n). `now` and `before` are the two levels' stored volumes.
double scheme_held(bool three, int wet, double now, double before) {
  const TIME_DEF& t = g_time;
  if (!three) return now;
  if (wet == 0) return 0.0;
  return static_cast<double>(t.ctime1) * now - static_cast<double>(t.ctime3) * before;
}

// What the state the step started from holds of class k in cell i, counted by the two-level or
// three-level rule.
double start_held(int i, int k, bool three) {
  const SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const double m1 = stored(i, f.iwet1(i), s.Ctk1(i, k), f.h1(i), s.btk1(i, k));
  const double m2 = three ? stored(i, 1, s.Ctk2(i, k), f.h2(i), s.btk2(i, k)) : 0.0;
  return scheme_held(three, f.iwet1(i), m1, m2);
}

// The step's scheme differs from the last balanced step's (the first step of a run or after a
// change of the step size takes two levels): the reference moves by what the rules count
// differently in the state the step started from, so the net row measures what the scheme keeps.
void scheme_changed(int scheme) {
  SED_DEF& s = g_sed;
  const int last = s.sedbalscheme;
  s.sedbalscheme = scheme;
  if (last == 0 || last == scheme) return;
  const int n = g_geo.ncells, ns = s.nsed;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) {
      const double d = start_held(i, k, scheme == 2) - start_held(i, k, last == 2);
      s.sedstore0(0) += d;
      s.sedstore0(k) += d;
    }
}

void reset(Array1<SEDBAL_TYPE>& a) {
  for (long k = a.lbound(); k <= a.ubound(); ++k) {
    SEDBAL_TYPE& e = a(k);
    e.storage = e.bedchange = e.erosion = e.deposition = e.efflux = e.rounding = 0.0;
  }
}

void add_bed(SEDBAL_TYPE& e, double d) {
  e.bedchange += d;
  if (d > 0.0) e.deposition += d;
  else e.erosion += d;
}

void finish(SEDBAL_TYPE& e, double mf, double efflux) {
  e.balance = e.bedchange / mf + e.storage + efflux;
  e.scale = std::fabs(efflux) + std::fabs(e.storage) + (e.deposition - e.erosion);
  e.pcterror = 100.0 * e.balance / std::max(e.scale, 1.0e-25);
}

std::string row(const std::string& label, const SEDBAL_TYPE& e, double efflux) {
  std::string l = label;
  for (double v : {e.storage, efflux, e.erosion, e.deposition, e.balance, e.pcterror, e.rounding})
    l += " " + fmt::ES(v, 9, 2);
  return l;
}

// Rounding booked to a class's bed beyond this share of the step's exchange (erosion and
// deposition) and of the class rows' terms (the pick-up and settling each cell's row exchanges
// with the bed, its storage and transport, which the float rows round) is more than rounding: a
// warning names the class and the step.
constexpr double kRoundingShare = 1.0e-6;

// A class's label: two digits at least, as many as the class number needs.
std::string two_digits(int k) { return k < 100 ? fmt::I(k, 2, 2) : fmt::I0(k); }

}  // namespace

void SED_BALANCE_START() {
  SED_DEF& s = g_sed;
  if (s.sedbalref) return;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
  // The first step starts from the previous time level: the bed before its change and the
  // concentrations, depths and correction factors of the level before it.
  s.zbbal0.resize(n, 0.0);
  for (int i = 1; i <= n; ++i)
    s.zbbal0(i) = s.zbd1.size() >= n ? s.zbd1(i) : s.zb1.size() >= n ? s.zb1(i) : g.zb(i);
  s.sedstore0.resize_bounds(0, ns, 0.0);
  const bool three = three_levels();
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) {
      const double m = start_held(i, k, three);
      s.sedstore0(0) += m;
      s.sedstore0(k) += m;
    }
  s.sedbalscheme = three ? 2 : 1;
  s.sedbalref = true;
}

namespace {

// Storage change, bed change and boundary efflux of an implicit step, from its time levels and
// the efflux SED_BALANCE_EFFLUX took.
void implicit_terms() {
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const int n = g.ncells, ns = s.nsed;
  SED_BALANCE_START();

  const double sf = s.solidfrac;
  // The storage change follows the time term of the class equations: the new level less what
  // the cell held before (SED_HELD), which a cell that dried gave to its bed.
  const bool two = t.ntsch == 1 || !s.Ctk2.allocated() || !s.btk2.allocated();
  const bool multi = ns >= 2 && s.dzbk.allocated();
  const bool three = three_levels();
  scheme_changed(three ? 2 : 1);
  for (int i = 1; i <= n; ++i) {
    const double a = g.areap(i);
    // The sediment of a rubble-mound cell's bed change fills its pores only.
    const double sfa = sf * a * STRUCT_PORE_SHARE(i);
    const double zb = s.zbd.size() >= n ? s.zbd(i) : static_cast<double>(g.zb(i));
    add_bed(s.sedbalnet(0), (zb - s.zbbal0(i)) * sfa);
    for (int k = 1; k <= ns; ++k) {
      const double d = (multi ? sed::class_change(i, k) : (k == 1 ? s.dzb(i) : 0.0f)) * sfa;
      add_bed(s.sedbalcur(0), d);
      add_bed(s.sedbalcur(k), d);
      const double now = stored(i, f.iwet(i), s.Ctk(i, k), f.h(i), s.btk(i, k));
      const double ds = (two ? now : t.ctime1 * now) - a / s.rhosed * SED_HELD(i, k);
      s.sedbalcur(0).storage += ds;
      s.sedbalcur(k).storage += ds;
      const double held =
          three ? scheme_held(true, f.iwet(i), now, stored(i, f.iwet1(i), s.Ctk1(i, k), f.h1(i), s.btk1(i, k))) : now;
      s.sedbalnet(0).storage += held;
      s.sedbalnet(k).storage += held;
    }
  }
  for (int k = 0; k <= ns; ++k) s.sedbalnet(k).storage -= s.sedstore0(k);
  // What the rescaling of a mixture's concentrations to the new depths gave the bed; it and the
  // rounding of the class rows are the rounding booked to the bed.
  if (multi && !s.singlesize && s.rescalebed.size() == ns)
    for (int k = 1; k <= ns; ++k) {
      add_bed(s.sedbalcur(0), s.rescalebed(k));
      add_bed(s.sedbalcur(k), s.rescalebed(k));
      const double r = s.rescalebed(k) + (s.rowround.size() == ns ? s.rowround(k) : 0.0);
      s.sedbalcur(0).rounding += r;
      s.sedbalcur(k).rounding += r;
    }

  // The efflux the step took after its last solve.
  const bool taken = s.sedbaleff.size() == ns + 1;
  for (int k = 0; k <= ns; ++k) s.sedbalcur(k).efflux += taken ? s.sedbaleff(k) : 0.0;
}

}  // namespace

void SED_BALANCE_EFFLUX() {
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const BND_DEF& b = g_bnd;
  const int ns = s.nsed;
  s.sedbaleff.resize_bounds(0, ns, 0.0);
  for (int k = 0; k <= ns; ++k) s.sedbaleff(k) = 0.0;
  // Through the open faces of wet boundary cells, what the class equation carries across them:
  // where the water flows out, the face flux times the cell's value; where it flows in, the
  // imposed ghost value with the face coefficient a of the solve (advection and mixing), which
  // takes a (ghost - cell) less the flux times the cell's value. The cell's value is the one its
  // row solved for, before the limits 0 and cmax (whose change its bed takes) and before the bed
  // update rescales it to the new depth.
  const bool clipped = s.ctkclip.extent(1) >= g.ncells && s.ctkclip.extent(2) >= ns;
  const double dt = g_time.dtime;
  long at = 0;
  for (int m = 1; m <= b.nbndstr && m <= b.bnd_str.size(); ++m) {
    const BND_TYPE& str = b.bnd_str(m);
    for (int j = 1; j <= str.nbndcells; ++j) {
      const int c = str.cells(j), k = str.faces(j), gh = g.cell2cell(k, c);
      ++at;
      if (f.iwet(c) != 1) continue;
      const double q = f.flux(k, c), w = dt / s.rhosed;
      for (int ks = 1; ks <= ns; ++ks) {
        const double cc = static_cast<double>(s.Ctk(c, ks)) - (clipped ? s.ctkclip(c, ks) : 0.0f);
        double e = q * w * cc;
        if (q < 0.0) {
          const double a = at <= s.bndsedcoef.extent(1) && ks <= s.bndsedcoef.extent(2) ? s.bndsedcoef(at, ks) : -q;
          e = w * ((a + q) * cc - a * s.Ctk(gh, ks));
        }
        s.sedbaleff(0) += e;
        s.sedbaleff(ks) += e;
      }
    }
  }
}

namespace {

// The same for a step that keeps its own budget: over the cells it computes, the change of what
// it stores, the bed change it applied, and what its boundary faces and values carried in and out.
// The reference of the net row is the state its first balanced step starts from.
void own_terms(const SEDBAL_HOOK& o) {
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
  if (!s.sedbalref) {
    s.zbbal0.resize(n, 0.0);
    for (int i = 1; i <= n; ++i)
      s.zbbal0(i) = s.zbd1.size() >= n ? s.zbd1(i) : s.zb1.size() >= n ? s.zb1(i) : g.zb(i);
    s.sedstore0.resize_bounds(0, ns, 0.0);
    for (int k = 1; k <= ns; ++k) {
      s.sedstore0(k) = s.sedbalflow(k).before;
      s.sedstore0(0) += s.sedbalflow(k).before;
    }
    s.sedbalref = true;
  }
  const double sf = s.solidfrac;
  const bool multi = ns >= 2 && s.dzbk.allocated();
  for (int i = 1; i <= n; ++i) {
    if (!o.counted(i)) continue;
    const double a = g.areap(i);
    const double zb = s.zbd.size() >= n ? s.zbd(i) : static_cast<double>(g.zb(i));
    add_bed(s.sedbalnet(0), (zb - s.zbbal0(i)) * sf * a);
    for (int k = 1; k <= ns; ++k) {
      const double d = (multi ? sed::class_change(i, k) : (k == 1 ? s.dzb(i) : 0.0f)) * o.bedscale * sf * a;
      add_bed(s.sedbalcur(0), d);
      add_bed(s.sedbalcur(k), d);
    }
  }
  for (int k = 1; k <= ns; ++k) {
    const SEDBAL_FLOW& v = s.sedbalflow(k);
    for (const int e : {0, k}) {
      s.sedbalcur(e).storage += v.after - v.before;
      s.sedbalcur(e).efflux += v.outflow - v.inflow;
      s.sedbalnet(e).storage += v.after;
    }
  }
  for (int k = 0; k <= ns; ++k) s.sedbalnet(k).storage -= s.sedstore0(k);
}

}  // namespace

namespace {

// The morphological factor of the step before this one, as the time loop computed it from the
// factor's ramp (1 for a factor up to 1).
double previous_factor() {
  const SED_DEF& s = g_sed;
  const TIME_DEF& t = g_time;
  float m = s.morfac;
  if (s.tmorfacramp > 0.0f && s.morfac0 > 0.0f) {
    const float hrs = static_cast<float>(t.timesec8 - t.dtime8) / 3600.0f;
    m = std::max(RAMP_FUNC(hrs, s.tmorfacramp) * s.morfac0, 1.0f);
  }
  return m > 1.0f ? m : 1.0;
}

// The cumulative bed volumes and the net row's reference bed count the bed changes at the factor
// of the step's balance (the table's volumes include it); while the factor ramps up, each step's
// factor differs from the last: the volumes counted so far and the reference's distance from the
// bed the step started from are scaled to the new factor, so that each step's bed change stays
// divided by its own factor.
void follow_factor(double mf) {
  SED_DEF& s = g_sed;
  if (!s.sedbalref) return;
  const double before = previous_factor();
  if (before == mf) return;
  const double r = mf / before;
  for (int k = 0; k <= s.nsed; ++k) {
    SEDBAL_TYPE& c = s.sedbalcum(k);
    c.bedchange *= r;
    c.erosion *= r;
    c.deposition *= r;
  }
  const int n = g_geo.ncells;
  if (s.zbbal0.size() < n) return;
  for (int i = 1; i <= n; ++i) {
    const double start = s.zbd1.size() >= n ? s.zbd1(i) : static_cast<double>(g_geo.zb(i));
    s.zbbal0(i) = start - (start - s.zbbal0(i)) * r;
  }
}

}  // namespace

void SED_BALANCE(const SEDBAL_HOOK* own) {
  SED_DEF& s = g_sed;
  const int ns = s.nsed;
  if (s.sedbalcur.size() != ns + 1) {
    s.sedbalcur.resize_bounds(0, ns);
    s.sedbalcum.resize_bounds(0, ns);
    s.sedbalnet.resize_bounds(0, ns);
  }
  const double mf = s.morfac > 1.0f ? s.morfac : 1.0;
  if (!own) follow_factor(mf);
  reset(s.sedbalcur);
  reset(s.sedbalnet);
  if (own) own_terms(*own);
  else implicit_terms();

  for (int k = 0; k <= ns; ++k) {
    SEDBAL_TYPE& c = s.sedbalcum(k);
    const SEDBAL_TYPE& d = s.sedbalcur(k);
    c.storage += d.storage;
    c.bedchange += d.bedchange;
    c.erosion += d.erosion;
    c.deposition += d.deposition;
    c.efflux += d.efflux;
    c.rounding += d.rounding;
  }
  for (int k = 0; k <= ns; ++k) {
    finish(s.sedbalcur(k), mf, s.sedbalcur(k).efflux);
    finish(s.sedbalcum(k), mf, s.sedbalcum(k).efflux);
    finish(s.sedbalnet(k), mf, s.sedbalcum(k).efflux);
  }

  std::vector<std::string> lines;
  lines.push_back(" Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)");
  lines.push_back("                 Storage, Net Efflux, Erosion, Deposition, Balance, % Error, Rounding");
  lines.push_back(row(" Current       ", s.sedbalcur(0), s.sedbalcur(0).efflux));
  if (ns >= 2)
    for (int k = 1; k <= ns; ++k)
      lines.push_back(row((" Current_" + two_digits(k) + "    ").substr(0, 15), s.sedbalcur(k), s.sedbalcur(k).efflux));
  lines.push_back(row(" Cumulative    ", s.sedbalcum(0), s.sedbalcum(0).efflux));
  if (ns >= 2)
    for (int k = 1; k <= ns; ++k)
      lines.push_back(row(" Cummulative_" + two_digits(k), s.sedbalcum(k), s.sedbalcum(k).efflux));
  lines.push_back(row(" Net           ", s.sedbalnet(0), s.sedbalcum(0).efflux));

  for (const std::string& l : lines) std::cout << l << '\n';
  std::cout << std::flush;
  for (int k = ns >= 2 ? 1 : 0; k <= (ns >= 2 ? ns : 0); ++k) {
    const SEDBAL_TYPE& c = s.sedbalcur(k);
    const double exchange = c.deposition - c.erosion;
    const double terms = k >= 1 && s.rowscale.size() == ns ? s.rowscale(k) : 0.0;
    if (!(std::fabs(c.rounding) > kRoundingShare * (exchange + terms))) continue;
    DIAG_PRINT_WARNING("Sediment balance: class " + fmt::I0(std::max(k, 1)) + " booked " + fmt::ES(c.rounding, 10, 3) +
                       " m3 of rounding to its bed in the step to " + sed::number4(g_time.timehrs) +
                       " hrs (step " + fmt::I0(static_cast<int>(g_time.ntime)) + "), more than " +
                       fmt::ES(kRoundingShare, 7, 0) + " of the step's exchange and its rows' terms (" +
                       fmt::ES(exchange + terms, 10, 3) + " m3): the class rows do not close to their rounding");
  }
  DiagFile& d = diag_file();
  const bool was_open = d.is_open();
  if (was_open || d.open_append()) {
    for (const std::string& l : lines) d.write_line_as_is(l);
    if (!was_open) d.close();
  }
}

}  // namespace tqr
