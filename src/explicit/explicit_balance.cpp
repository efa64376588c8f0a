// Balance check of telescoping explicit runs (card BalanceCheck): budgets of water volume, of a
// momentum measure and, with salinity on, of salt. What crosses the open boundaries is summed step
// by step and, at the card's interval of model time, one line per budget with the totals, the
// budget error and its percentage is appended to a comma-separated log. The solution is not
// changed.
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/card_readers.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

constexpr const char* kMassFile = "Check_MassBalance.csv";
constexpr const char* kMomFile = "Check_MomentumBalance.csv";
constexpr const char* kSalFile = "Check_SalinityBalance.csv";
constexpr const char* kSedFile = "Check_SedimentBalance.csv";

// A log is opened with truncation: it must not be one of the run's inputs, the explicit
// solver's own (rain and cohesive inflow files) included.
void refuse_input_name(const char* name) {
  const EXP_DEF& e = g_exp;
  std::vector<std::pair<std::string, std::string>> inputs = run_input_files();
  if (e.rfon) inputs.push_back({"rainfall file", with_flowpath(e.rffile)});
  if (e.cohbcin) inputs.push_back({"cohesive inflow file", e.cohbcfile});
  for (const auto& [what, file] : inputs)
    if (same_file_name(name, file))
      DIAG_PRINT_ERROR(std::string("Balance file would overwrite an input file: ") + name,
                       "  It is the " + what + ": " + rtrim(file));
}

std::shared_ptr<std::ofstream> open_log(const char* name) {
  refuse_input_name(name);
  auto out = std::make_shared<std::ofstream>(name, std::ios::out | std::ios::trunc);
  if (!*out) DIAG_PRINT_ERROR(std::string("Unable to open balance file: ") + name);
  return out;
}

// The log of a continued run: its header and the lines up to `hours` (the continued run's start)
// stay, later lines of the run that wrote the hot-start file go, and the run appends. False when
// there is no log to continue (it is then opened as for a new run).
std::shared_ptr<std::ofstream> continue_log(const char* name, double hours) {
  refuse_input_name(name);
  std::ifstream in(name);
  if (!in) return nullptr;
  std::string line, kept;
  bool header = true;
  while (std::getline(in, line)) {
    if (!header) {
      double t = 0.0;
      try {
        t = std::stod(line);
      } catch (...) {
        break;  // a line cut short: nothing after it is kept
      }
      if (!(t <= hours + 1.0e-6)) break;
    }
    header = false;
    kept += line + '\n';
  }
  in.close();
  if (kept.empty()) return nullptr;
  auto out = std::make_shared<std::ofstream>(name, std::ios::out | std::ios::trunc);
  if (!*out) DIAG_PRINT_ERROR(std::string("Unable to open balance file: ") + name);
  *out << kept;
  out->flush();
  if (!*out) DIAG_PRINT_ERROR(std::string("Unable to write balance file: ") + name);
  return out;
}

void write_text(std::ofstream& out, const char* name, const std::string& text) {
  out << text << '\n';
  out.flush();
  if (!out) DIAG_PRINT_ERROR(std::string("Unable to write balance file: ") + name);
}

// One data line: every value in E19.9 followed by a comma.
void write_values(std::ofstream& out, const char* name, std::initializer_list<double> values) {
  std::string line;
  for (const double v : values) line += fmt::E(v, 19, 9) + ",";
  write_text(out, name, line);
}

// 100 x error / denominator; 0 when the denominator is 0.
double percent(double error, double denominator) {
  return denominator != 0.0 ? 100.0 * error / denominator : 0.0;
}

// Cells of the budget: the computed cells, regular ones first.
template <class F>
void for_budget_cells(F&& f) {
  const EXP_DEF& e = g_exp;
  for (int k = 1; k <= e.nregcell; ++k)
    if (e.activity(e.regcell(k), 3) != 0) f(e.regcell(k));
  for (int k = 1; k <= e.nirrcell; ++k)
    if (e.activity(e.irrcell(k), 3) != 0) f(e.irrcell(k));
}

// A crossing added to the budget (in, out): a positive amount where a positive discharge enters
// (inwards true) counts as inflow, where it leaves as outflow; a negative amount reduces the
// opposite sum by its value, so both sums grow.
void book(double& in, double& out, bool inwards, float amount, bool positive) {
  if (inwards) {
    if (positive) in += amount;
    else out -= amount;
  } else {
    if (positive) out += amount;
    else in -= amount;
  }
}

// The water-level pair lists in budget order (north, south, west, east), each with its face kind
// and whether a positive discharge there enters the grid.
struct PairList {
  const Array2<int>* rows;
  int count;
  bool yface;
  bool inwards;
};
void pair_lists(PairList (&out)[4]) {
  const EXP_DEF& e = g_exp;
  out[0] = {&e.iextn, e.nextn, true, false};
  out[1] = {&e.iexts, e.nexts, true, true};
  out[2] = {&e.iextw, e.nextw, false, true};
  out[3] = {&e.iexte, e.nexte, false, false};
}

// Every open-boundary crossing in budget order: first the flux-direction faces (at(d, f)), then
// the water-level pair faces (pair(p, f)).
template <class AtFace, class AtPair>
void for_crossings(AtFace&& at, AtPair&& pair) {
  for (const FLUXDIR_TYPE& d : g_exp.fluxdir)
    for (const int f : d.cells)
      if (f >= 1) at(d, f);
  PairList lists[4];
  pair_lists(lists);
  for (const PairList& p : lists)
    for (int r = 1; r <= p.count; ++r) pair(p, (*p.rows)(r, 2));
}

void mass_crossings() {
  EXP_DEF& e = g_exp;
  const float dt = g_time.dtime;
  for_crossings(
      [&](const FLUXDIR_TYPE& d, int f) {
        const float q = d.fdyface ? e.qfy(f) : e.qfx(f);
        const float V = q * dt * (d.fdyface ? e.facewidthy(f) : e.facewidthx(f));
        book(e.massin, e.massout, d.fdsign > 0, V, q > 0.0f);
      },
      [&](const PairList& p, int f) {
        const float q = p.yface ? e.qfyold(f) : e.qfxold(f);
        const float V = q * dt * (p.yface ? e.facewidthy(f) : e.facewidthx(f));
        book(e.massin, e.massout, p.inwards, V, q > 0.0f);
      });
}

void momentum_crossings() {
  EXP_DEF& e = g_exp;
  const float dt = g_time.dtime;
  for_crossings(
      [&](const FLUXDIR_TYPE& d, int f) {
        const float q = d.fdyface ? e.qfy(f) : e.qfx(f);
        const float v = d.fdyface ? e.vfy(f) : e.ufx(f);
        const float M = q * dt * (d.fdyface ? e.facewidthy(f) : e.facewidthx(f)) * v;
        // Signed: the sum a crossing goes to follows the direction of its discharge.
        if ((d.fdsign > 0) == (q > 0.0f)) e.momin += M;
        else e.momout += M;
      },
      [&](const PairList& p, int f) {
        const float q = p.yface ? e.qfyold(f) : e.qfxold(f);
        const float v = p.yface ? e.vfy(f) : e.ufx(f);
        const float w = p.yface ? e.facewidthy(f) : e.facewidthx(f);
        const float x = 1.0f + (q > 0.0f ? e.extrapwt1 : e.extrapwt2);
        const float M = q * x * v * x * dt * w / 4.0f;
        if (p.inwards) e.momin += M;
        else e.momout += M;
      });
}

}  // namespace

void BALANCECHECK_TEL_MASS() {
  const GEO_DEF& g = g_geo;
  const float* eta = g_flow.eta.data() - 1;
  double sum = 0.0;
  for_budget_cells([&](int c) { sum += static_cast<double>(((eta[c] - g.zb(c)) * g.dx(c)) * g.dy(c)); });
  g_exp.masstot = sum;
}

void BALANCECHECK_TEL_SAL_MASS() {
  if (!g_sal.saltrans) return;
  const GEO_DEF& g = g_geo;
  const float* eta = g_flow.eta.data() - 1;
  const float* sal = g_sal.sal.data() - 1;
  double sum = 0.0;
  for_budget_cells(
      [&](int c) { sum += static_cast<double>((((eta[c] - g.zb(c)) * g.dx(c)) * g.dy(c)) * sal[c]); });
  g_exp.saltot = sum;
}

void BALANCECHECK_TEL_MOM() {
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  double sum = 0.0;
  auto add = [&](bool y, int f) {
    if (y) {
      if (e.facebndy(f)) return;
      const int a = e.facecelly(1, f), b = e.facecelly(2, f);
      sum += static_cast<double>(e.qfy(f) * e.facewidthy(f) * (g.dy(a) + g.dy(b)) / 2.0f);
    } else {
      if (e.facebndx(f)) return;
      const int a = e.facecellx(1, f), b = e.facecellx(2, f);
      sum += static_cast<double>(e.qfx(f) * e.facewidthx(f) * (g.dx(a) + g.dx(b)) / 2.0f);
    }
  };
  for (int k = 1; k <= e.nirrfacex; ++k) add(false, e.irrfacex(k));
  for (int k = 1; k <= e.nirrfacey; ++k) add(true, e.irrfacey(k));
  for (int k = 1; k <= e.nregfacex; ++k) add(false, e.regfacex(k));
  for (int k = 1; k <= e.nregfacey; ++k) add(true, e.regfacey(k));
  g_exp.momtot = sum;
}

void BALANCECHECK_TEL_SAL_FLUX() {
  EXP_DEF& e = g_exp;
  const float clock = e.salclock;
  for_crossings(
      [&](const FLUXDIR_TYPE& d, int f) {
        const float F = d.fdyface ? e.salfluxy(f) : e.salfluxx(f);
        book(e.salin, e.salout, d.fdsign > 0, F * clock, F > 0.0f);
      },
      [&](const PairList& p, int f) {
        const float F = p.yface ? e.salfluxy(f) : e.salfluxx(f);
        book(e.salin, e.salout, p.inwards, F * clock, F > 0.0f);
      });
}

void INIT_BALANCECHECK_TEL() {
  EXP_DEF& e = g_exp;
  const double t = static_cast<double>(g_time.timehrs);
  console_line("Check mass/mom balance = " + fmt::L(e.balcheck, 2));
  console_line("Check interval = " + fmt::list_double(e.balinterval) + " seconds");
  if (e.continued) {
    // The accumulators came with the hot-start file; the logs go on from the restart time.
    const char* names[4] = {kMassFile, kMomFile, kSalFile, kSedFile};
    std::shared_ptr<std::ofstream>* logs[4] = {&e.balmass, &e.balmom, &e.balsal, &e.balsed};
    bool all = true;
    for (int k = 0; k < 4; ++k) {
      if ((k == 2 && !g_sal.saltrans) || (k == 3 && !g_sed.sedtrans)) continue;
      *logs[k] = continue_log(names[k], t);
      all = all && *logs[k];
    }
    if (all) return;
    // A log missing: every log starts again at the restart time, from the restored state.
    for (std::shared_ptr<std::ofstream>* l : logs) l->reset();
  }
  e.balclock = 0.0;
  e.massin = e.massout = e.masstot = e.massprev = 0.0;
  e.momin = e.momout = e.momtot = e.momprev = e.momfric = e.momwind = e.mompres = 0.0;
  e.salin = e.salout = e.saltot = e.salprev = 0.0;
  for (double& v : e.sedbal) v = 0.0;

  BALANCECHECK_TEL_MASS();
  e.balmass = open_log(kMassFile);
  write_text(*e.balmass, kMassFile, " Time(hrs),FluxIn(m^3),Fluxout(m^3),TotMass(m^3),Erorr(m^3),%Error(%)");
  write_values(*e.balmass, kMassFile, {t, e.massin, e.massout, e.masstot, 0.0, 0.0});
  e.massprev = e.masstot;

  BALANCECHECK_TEL_MOM();
  e.balmom = open_log(kMomFile);
  write_text(*e.balmom, kMomFile,
             "Time(hrs),Fluxin(m^4/s),Fluxout(m^4/s),TotMom(m^4/s),FricLoss(m^4/s),WindAdd(m^4/s),"
             "PressAdd(m^4/s),Erorr(m^4/s),%Error(%)");
  write_values(*e.balmom, kMomFile, {t, e.momin, e.momout, e.momtot, e.momfric, e.momwind, e.mompres, 0.0, 0.0});
  e.momprev = e.momtot;

  if (g_sal.saltrans) {
    BALANCECHECK_TEL_SAL_MASS();
    e.balsal = open_log(kSalFile);
    write_text(*e.balsal, kSalFile, " Time(hrs),SalIn(mg),Salout(mg),TotSal(mg),Erorr(mg),%Error(m^3)");
    write_values(*e.balsal, kSalFile, {t, e.salin, e.salout, e.saltot, 0.0, 0.0});
    e.salprev = e.saltot;
  }
  if (g_sed.sedtrans) {
    // The sediment budget has no sources yet: its header and the zero line of the start only.
    e.balsed = open_log(kSedFile);
    write_text(*e.balsed, kSedFile,
               " Time(hrs),SedIn(*),Sedout(*),TotSed(*),SedDep(*),SedEros(*),Erorr(*),%Error(%)");
    write_values(*e.balsed, kSedFile,
                 {t, e.sedbal[0], e.sedbal[1], e.sedbal[2], e.sedbal[3], e.sedbal[4], 0.0, 0.0});
  }
}

void BALANCECHECK_TEL() {
  EXP_DEF& e = g_exp;
  e.balclock += static_cast<double>(g_time.dtime);
  BALANCECHECK_TEL_MASS();
  mass_crossings();
  BALANCECHECK_TEL_MOM();
  momentum_crossings();
  if (e.balclock < e.balinterval) return;

  e.balclock = 0.0;
  const double t = static_cast<double>(g_time.timehrs);
  if (e.balmass) {
    const double E = e.masstot - e.massprev + e.massout - e.massin;
    const double P = percent(E, e.masstot + e.massin + e.massout);
    write_values(*e.balmass, kMassFile, {t, e.massin, e.massout, e.masstot, E, P});
  }
  e.massprev = e.masstot;
  e.massin = e.massout = e.masstot = 0.0;

  if (e.balmom) {
    const double E = e.momtot - e.momprev + e.momout - e.momin + e.momfric - e.momwind;
    const double P = percent(E, std::fabs(e.momin) + std::fabs(e.momtot) + std::fabs(e.momout) +
                                    std::fabs(e.momfric) + std::fabs(e.momwind));
    write_values(*e.balmom, kMomFile, {t, e.momin, e.momout, e.momtot, e.momfric, e.momwind, e.mompres, E, P});
  }
  e.momprev = e.momtot;
  e.momin = e.momout = e.momtot = e.momfric = e.momwind = e.mompres = 0.0;

  if (g_sal.saltrans) {
    if (e.balsal) {
      const double E = e.saltot - e.salprev + e.salout - e.salin;
      const double P = percent(E, e.saltot + e.salin + e.salout);
      write_values(*e.balsal, kSalFile, {t, e.salin, e.salout, e.saltot, E, P});
    }
    e.salprev = e.saltot;
    e.salin = e.salout = e.saltot = 0.0;
  }
}

}  // namespace tqr
