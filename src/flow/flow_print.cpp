// The "Hydrodynamics" block of the start-up summary.
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "roller/roller.h"
#include "solvers/solvers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// Renderings of the value column; a number that does not fit its text shows "****".
constexpr size_t kValueWidth = 20;

std::string fitted(const std::string& s) {
  // An asterisk is how Fortran-style formatting marks a number too wide for its field, so such a
  // text is replaced just like one over 20 characters.
  return s.size() > kValueWidth || s.find('*') != std::string::npos ? "****" : s;
}
std::string two_dec(float v) { return fitted(fmt::F0(v, 2)); }
// Three decimals with "0" before a leading decimal point (".050" reads "0.050").
std::string three_dec(float v) {
  std::string s = fmt::F0(v, 3);
  // Looks for a bare point at the start or right after a sign. With a sign the zero goes in at
  // position 1, so "-.050" becomes "-0.050".
  if (s[0] == '.') s = "0" + s;
  else if (s.rfind("-.", 0) == 0 || s.rfind("+.", 0) == 0) s.insert(1, "0");
  // The width is tested after the zero is added, since the zero counts towards the 20 characters.
  return fitted(s);
}
// The edit descriptor gives one digit before the decimal point and three after it; trimming
// removes the padding of the ten-character field before the width test.
std::string sci(float v) { return fitted(trim(VSTRLZ4(v, "(1pe10.3)"))); }
std::string integer(long long v) { return fitted(fmt::I0(v)); }
std::string on_off(bool v) { return v ? "ON" : "OFF"; }

// The most threads the run may use and those it uses, each with where its count comes from.
std::pair<std::string, std::string> thread_counts(const FLOW_DEF& f) {
  const char* env = std::getenv("OMP_NUM_THREADS");
  // The variable only chooses the wording here; the number shown is maxthreads. A variable that is
  // set but empty counts as absent.
  const std::string most = integer(f.maxthreads) + (env && *env ? " (OMP_NUM_THREADS)" : " (processors available)");
  std::string why = "NUM_THREADS not given";
  // A requested count above the one in use is shown beside it: a request of 16 with 8 threads in
  // use reads "8 (NUM_THREADS 16 held to the maximum)".
  if (f.nthreadscard > 0)
    why = f.nthreadscard > f.nthreads ? "NUM_THREADS " + fmt::I0(f.nthreadscard) + " held to the maximum" : "NUM_THREADS";
  return {most, integer(f.nthreads) + " (" + why + ")"};
}

// The index is 0-based and n must not exceed the table's length. An index outside the range gives
// an empty name instead of reading past the table.
std::string name_of(const char* const* table, int n, int i) {
  return i >= 0 && i < n ? rtrim(table[i]) : std::string();
}
template <size_t N>
std::string name_of(const std::array<std::string_view, N>& table, int i) {
  // Here the bound comes from the array's own type, so it cannot disagree with the table.
  return i >= 0 && i < static_cast<int>(N) ? rtrim(table[i]) : std::string();
}

std::string duration(float hrs) {
  if (hrs < 24.0f) return three_dec(hrs) + " hours";
  // The remainder is taken off before the division, so the day count comes out whole. For 50.5
  // hours the remainder is 2.5 and the text "2 days, 2 hours": from one day up, the fraction of an
  // hour is dropped, while shorter runs keep three decimals.
  const float rem = std::fmod(hrs, 24.0f);
  const int d = static_cast<int>((hrs - rem) / 24.0f);
  const int h = static_cast<int>(rem);
  return integer(d) + " days, " + integer(h) + " hours";
}

}  // namespace

// The block's lines, as written to the console and the diagnostic file.
std::vector<std::string> flow_print_lines() {
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const int cm = g_run.couplingmode;
  std::vector<std::string> L;
  auto head = [&L](const std::string& text) { L.push_back(" " + text); };
  // Every label and value pair goes through summary_line, so the layout of the columns is settled
  // there; the indentation that shows the nesting is part of the label.
  auto val = [&L](const std::string& label, const std::string& value) {
    L.push_back(summary_line(label, value));
  };

  L.emplace_back();
  head("Hydrodynamics");
  head("  Water Properties:");
  val("    Temperature:", two_dec(f.watertemp) + " deg C");
  // The salinity line appears only when idens is above 0 or ivisc is 2; otherwise the summary
  // leaves it out, whatever value watersal holds.
  if (f.idens > 0 || f.ivisc == 2) val("    Salinity:", three_dec(f.watersal) + " ppt");
  val("    Density:", two_dec(f.rhow) + " kg/m^3");
  val("    Kinematic Viscosity: ", sci(f.viscos) + " m^2/s");

  head("  Timing");
  const auto& d = t.startdatetime;
  val("    Simulation Start Time: ", fmt::I(d[0], 4, 4) + "-" + fmt::I(d[1], 2, 2) + "-" +
                                         fmt::I(d[2], 2, 2) + " " + fmt::I(d[3], 2, 2) + ":" +
                                         fmt::I(d[4], 2, 2) + ":" + fmt::I(d[5], 2, 2) + " UTC");
  val("    Hydrodynamic time step: ", three_dec(t.dtime) + " sec");
  val("    Simulation Duration: ", duration(t.durhrs));
  val("    Ramp Duration: ", three_dec(t.rampdur) + " hours");

  head("  Wetting and Drying");
  val("    Drying Depth: ", three_dec(f.hdry) + " m");
  val("    Water Ponding: ", on_off(f.ponding));
  // The one-cell and two-cell depths are listed only with narrow channels on; otherwise the drying
  // depth above stands alone.
  if (f.narrowchan) {
    val("    Narrow Channels: ", "ON");
    val("    One-cell Drying Depth: ", three_dec(f.hdryone) + " m");
    val("    Two-cell Drying Depth: ", three_dec(f.hdrytwo) + " m");
  } else {
    val("    Narrow Channels:", "OFF");
  }
  if (cm > 2) {
    val("  Wave Mass Flux:", on_off(f.wavemassflux));
    if (f.wavemassflux) val("  Roller Mass Flux:", on_off(g_rol.rollermassflux));
  }

  // Any value of icorplane other than 1 is reported as the beta plane. The label of fcorc two
  // lines below follows the same test, so the two must be changed together.
  val("  Coriolis Approximation:", f.icorplane == 1 ? "F-PLANE" : "BETA-PLANE");
  val("    Average Latitude:", three_dec(g_geo.avglat) + " deg");
  val(f.icorplane == 1 ? "    Constant Value:" : "    Central Value:", sci(f.fcorc) + " 1/s");

  // The 6 is the number of names that may be read from the table; a model number outside 0 to 5
  // leaves the value blank.
  val("  Turbulence Model:", name_of(turbnames.data(), 6, f.turbmodel));
  val("    Constant:", sci(f.visconst) + " m^2/s");
  head("    Coefficients:");
  // The thresholds build on each other: model 2 lists the bottom shear coefficient, and models
  // from 3 up list the horizontal one as well.
  if (f.turbmodel >= 2) val("      Current Bottom Shear:", three_dec(f.viscbot));
  if (f.turbmodel >= 3) val("      Current Horizontal Shear: ", three_dec(f.vischor));
  // For an integer mode this is the same condition as the cm > 2 of the mass flux lines, so the
  // wave entries appear together.
  if (cm >= 3) {
    val("      Wave Bottom Shear:", three_dec(f.viscwave));
    val("      Wave Breaking:", three_dec(f.viscbrk));
  }

  head("  Numerical Methods");
  const std::string limiter = name_of(limitername, g_der.nlim);
  const std::string gradmeth = name_of(gradmethname, g_der.ngradmeth);
  if (f.nfsch == 0) {
    val("    Solution Scheme:", "IMPLICIT");
    // Only a notice: the summary goes on and the time step is left as it is.
    if (t.dtime < 1.0f) {
      L.emplace_back();
      head("      WARNING: Extremely small time step for implicit scheme");
    }
    // The weighting factor is printed only for the three-level scheme.
    if (t.ntsch == 1) {
      val("    Temporal Scheme:", "TWO-LEVEL");
    } else {
      val("    Temporal Scheme:", "THREE-LEVEL");
      val("    Implicit Weighting Factor:", three_dec(f.implwt));
    }
    val("    Advection Scheme:", name_of(advnames.data(), kNumAdvSchemes, f.advscheme));
    val("    Matrix Solver:", solver_name(g_solv.isolv));
    const std::string pressure = pressure_solver_name(g_solv.isolv, g_geo.ncells);
    // An empty name means there is nothing to report for this solver and grid size, and the line
    // is dropped.
    if (!pressure.empty()) val("    Pressure Preconditioner:", pressure);
    if (g_solv.isolv == 2 || g_solv.isolv == 5) val("    SOR Constant:", three_dec(f.sorconst));
    val("    Maximum Solver Iterations:", integer(f.maxit));
    // These arrays are indexed by equation, and the numbering differs between them: pressure is
    // entry 1 of maxitsolv but entry 8 of relaxsolv, while velocity is entry 2 in both.
    val("    Pressure Iterations:", integer(f.maxitsolv(1)));
    val("    Velocity Iterations:", integer(f.maxitsolv(2)));
    val("    Pressure Relaxation:", three_dec(f.relaxsolv(8)));
    val("    Velocity Relaxation:", three_dec(f.relaxsolv(2)));
    val("    Pressure Max Residual:", sci(f.pmaxres));
    val("    Pressure Target Residual:", sci(f.ptgtres));
    val("    Pressure Min Residual:", sci(f.pminres));
    val("    Velocity Max Residual:", sci(f.vmaxres));
    val("    Velocity Target Residual:", sci(f.vtgtres));
    val("    Velocity Min Residual:", sci(f.vminres));
    // The limit is held as a kinematic pressure, g times the level, so it is multiplied by 1/g to
    // show metres: with g = 9.81, a stored 98.1 reads as 10 m.
    val("    Water Level Max:", three_dec(f.wsemax * f.gravinv) + " m");
    val("    Velocity Max:", three_dec(f.velmax) + " m/s");
    val("    Skewness Correction:", on_off(f.skewcor));
    val("    Slope Limiter:", limiter);
    val("    Spatial Derivative Scheme:", gradmeth);
  } else {
    val("  Solution Scheme:", f.nfsch == 1 ? "EXPLICIT" : "SEMI_IMPLICIT");
    val("    Order Accuracy:", integer(f.exporder));
    // iriemann counts from 1 and the table from 0, hence the shift; a value of 0 becomes -1 and
    // gives a blank name.
    val("    Riemann Solver:", name_of(riemnames.data(), 3, f.iriemann - 1));
    val("    Spatial Derivative Scheme:", gradmeth);
    val("    Slope Limiter:", limiter);
  }
  val("    Maximum Number of Threads:", thread_counts(f).first);
  val("    Number of Threads used:", thread_counts(f).second);
  return L;
}

// The text is built apart from its output, so the lines can be had without writing them.
void FLOW_PRINT() { summary_block(flow_print_lines()); }

}  // namespace tqr
