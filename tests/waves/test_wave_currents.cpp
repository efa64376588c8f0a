// Waves on currents and in front of land, run through the whole wave model on small grids: the
// dispersion root on a current against action conservation, blocking, a uniform current over a
// flat bottom, a face along land, and wind growth on cells of different sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "waves/wave_column.h"
#include "waves/wave_inline.h"
#include "wave_fixture.h"

using tqr::g_wm;

namespace {

constexpr double kG = 9.806;
constexpr double kPi = 3.14159265358979;

// Exact wavenumber of (omega - k u)^2 = g k tanh(k d) below the blocking point, by bisection in
// double precision on the absolute frequency sigma(k) + k u.
double exact_k(double omega, double d, double u) {
  auto W = [&](double k) { return std::sqrt(kG * k * std::tanh(k * d)) + k * u; };
  double lo = 0.0, hi = 1.0;
  if (u < 0.0) {
    // Up to the blocking wavenumber only, where W stops rising.
    while (W(hi * 1.0001) > W(hi) && W(hi) < omega) hi *= 2.0;
  } else {
    while (W(hi) < omega) hi *= 2.0;
  }
  for (int it = 0; it < 200; ++it) {
    const double m = 0.5 * (lo + hi);
    (W(m) < omega ? lo : hi) = m;
  }
  return 0.5 * (lo + hi);
}

// Height ratio by action conservation from still water onto the current u (same depth), for
// one component head-on and for the cos^20 spread over 35 bins of 5 degrees that the cases below
// send in: each component keeps its wavenumber along the crests (ky) and its action flux along
// the current, sigma / omega cgx0 / cgx of its energy; components the current stops are lost.
double action_ratio(double T, double d, double u, bool spread = true) {
  const double omega = 2.0 * kPi / T;
  auto speeds = [&](double k, double& s, double& cg) {
    s = std::sqrt(kG * k * std::tanh(k * d));
    cg = s / k * (0.5 + k * d / std::sinh(2.0 * k * d));
  };
  const double k0 = exact_k(omega, d, 0.0);
  double s0, cg0;
  speeds(k0, s0, cg0);
  double num = 0.0, den = 0.0;
  for (int b = spread ? 1 : 18; b <= (spread ? 35 : 18); ++b) {
    const double th = (b - 18) * 5.0 * kPi / 180.0, e0 = std::pow(std::cos(th), 20.0);
    const double ky = k0 * std::sin(th);
    den += e0;
    // kx of (omega - kx u)^2 = g k tanh(k d), k = |(kx, ky)|, below the blocking point.
    auto W = [&](double kx) {
      const double k = std::hypot(kx, ky);
      return std::sqrt(kG * k * std::tanh(k * d)) + kx * u;
    };
    double lo = 0.0, hi = 1.0;
    bool stopped = false;
    while (!stopped && W(hi) < omega) {
      stopped = u < 0.0 && W(hi * 1.0001) <= W(hi);
      hi *= 2.0;
    }
    if (stopped) continue;
    for (int it = 0; it < 200; ++it) {
      const double m = 0.5 * (lo + hi);
      (W(m) < omega ? lo : hi) = m;
    }
    const double kx = 0.5 * (lo + hi), k = std::hypot(kx, ky);
    double s, cg;
    speeds(k, s, cg);
    const double cgx = cg * kx / k + u;
    if (cgx > 0.0) num += e0 * (s / omega) * (cg0 * std::cos(th) / cgx);
  }
  return std::sqrt(num / den);
}

// A wave-only case of ni x nj cells of dx, run in this process; depth(i) and current(i) along
// the columns (the same on every row), one record of waves of period T head-on with a cos^20
// spread over 35 bins, or a wind of `wind` m/s along i and no waves.
class Run : public wavetest::WaveCase {
 protected:
  struct Grid {
    int ni = 20, nj = 11;
    float dx = 10.0f;
    std::function<float(int)> depth = [](int) { return 20.0f; };
    std::function<float(int)> current;  // none when empty
    float T = 8.0f;  // period of the waves (the middle of three frequencies 0.01 Hz apart)
    float energy = 0.3f;  // spectral density of the peak bin (none: a calm sea)
    float wind = 0.0f;
    std::vector<float> freqs;  // the frequency bins of a wind case (none: three about 1 / T)
    std::string cards;
  };
  std::string run(const Grid& g) {
    std::ostringstream dep;
    dep << g.ni << " " << g.nj << " " << g.dx << "\n";
    for (int j = 1; j <= g.nj; ++j)
      for (int i = 1; i <= g.ni; ++i) dep << g.depth(i) << (i < g.ni ? " " : "\n");
    dir.write("case.dep", dep.str());
    std::ostringstream spc;
    const float fp = 1.0f / g.T;
    const std::vector<float> fs = g.freqs.empty() ? std::vector<float>{fp - 0.01f, fp, fp + 0.01f} : g.freqs;
    const int nf = static_cast<int>(fs.size());
    spc << nf << " 35\n";
    for (int f = 0; f < nf; ++f) spc << fs[static_cast<size_t>(f)] << (f + 1 < nf ? " " : "\n");
    spc << "1 " << g.wind << " 0.0 " << fp << " 0.0\n";
    for (int f = 0; f < nf; ++f)
      for (int d = 1; d <= 35; ++d) {
        const double th = (d - 18) * 5.0 * kPi / 180.0;
        const double e = g.energy <= 0.0f || f != nf / 2 ? 0.0 : g.energy * std::pow(std::cos(th), 20.0);
        spc << e << (d % 7 == 0 ? "\n" : " ");
      }
    dir.write("case.spc", spc.str());
    std::string sim = "TQR       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n";
    std::string opt = "TQR_WAVE_STD 2\n" + g.cards;
    if (g.current) {
      sim += "CURR  case.cur\n";
      opt += "WV_CURRENT_TYPE MULTIPLE\n";
      std::ostringstream cur;
      cur << g.ni << " " << g.nj << "\n1\n";
      for (int j = 1; j <= g.nj; ++j)
        for (int i = 1; i <= g.ni; ++i) cur << g.current(i) << " 0" << (i < g.ni ? " " : "\n");
      dir.write("case.cur", cur.str());
    }
    if (g.wind > 0.0f) opt += "WV_PROPAGATION_TYPE WIND_AND_SPECTRA\nWV_ENABLE_WIND ON\n";
    dir.write("case.sim", sim);
    dir.write("case.opt", opt + "END_PARAMETERS\n");
    return tqrtest::capture_stdout([] { tqr::TQR_WAVE_INLINE(); });
  }
  static float H(int i, int j) { return g_wm.wmhgt(i, j); }
};

TEST(WaveDispersion, RootOnACurrentAndTheBlockingPoint) {
  struct Case {
    float T, d, u;
    bool blocked;
  };
  const std::vector<Case> cases = {
      {8.0f, 20.0f, 1.0f, false},  {8.0f, 20.0f, 0.5f, false},  {8.0f, 20.0f, -0.5f, false},
      {8.0f, 20.0f, -1.0f, false}, {10.0f, 5.0f, -0.5f, false}, {4.0f, 20.0f, -0.8f, false},
      {4.0f, 20.0f, -1.2f, false}, {4.0f, 20.0f, -1.5f, false}, {4.0f, 500.0f, 0.8f, false},
      {4.0f, 500.0f, -1.2f, false}, {4.0f, 20.0f, -2.0f, true}, {8.0f, 2.0f, -5.0f, true}};
  for (const Case& c : cases) {
    const float omega = 6.2831853f / c.T;
    float cc, cg, sigma, k;
    const bool blocked = tqr::wave_dispersion(0.0f, c.d, c.u, 0.0f, omega, cc, cg, sigma, k);
    EXPECT_EQ(blocked, c.blocked) << c.T << " " << c.d << " " << c.u;
    ASSERT_TRUE(std::isfinite(k) && k > 0.0f) << c.T << " " << c.u;
    if (!c.blocked) {
      const double w = omega - double(k) * c.u, rhs = kG * k * std::tanh(double(k) * c.d);
      EXPECT_NEAR(w * w / rhs, 1.0, 1e-6) << c.T << " " << c.d << " " << c.u;
      EXPECT_NEAR(k / exact_k(omega, c.d, c.u), 1.0, 1e-6) << c.T << " " << c.d << " " << c.u;
      EXPECT_NEAR(sigma / w, 1.0, 1e-5) << c.T << " " << c.u;
      EXPECT_GT(cg + c.u, 0.0f);
    } else {
      EXPECT_EQ(cg + c.u, 0.0f) << "no absolute progress";
      // A finite wavelength between a fifth and five times the still-water one.
      EXPECT_GT(k, 0.2f * omega * omega / 9.806f);
      EXPECT_LT(k, 5.0f * omega * omega / 9.806f);
    }
  }
  // The routine of the fixed argument list gives the same values and warns once per run.
  tqr::wave_blocking_reset();
  const std::string out = tqrtest::capture_stdout([] {
    float c, cg, s, k;
    for (int n = 0; n < 3; ++n) tqr::WCCG_INLINE(0.0f, 20.0f, -2.0f, 0.0f, 1.5707963f, c, cg, s, k);
    EXPECT_NEAR(k, 9.806f / 16.0f, 0.01f) << "deep-water blocking point g / (4 U^2)";
  });
  EXPECT_EQ(tqrtest::count_of(out, "Waves blocked by an opposing current"), 1u) << out;
}

using WaveCurrents = Run;

TEST_F(WaveCurrents, HeightOnACurrentFollowsActionConservation) {
  struct Case {
    float T, u;
  };
  for (const Case c : {Case{8.0f, 0.5f}, Case{8.0f, 1.0f}, Case{8.0f, -0.5f}, Case{8.0f, -1.0f},
                       Case{4.0f, -0.8f}, Case{4.0f, -1.2f}}) {
    tqr::WAVEMODEL_DEFAULT();
    Grid g;
    g.ni = 60;
    g.nj = 7;
    g.T = c.T;
    // Still water over the first columns, then the current reached over 20 columns.
    g.current = [&](int i) { return c.u * std::clamp((i - 5) / 20.0f, 0.0f, 1.0f); };
    run(g);
    const double want = action_ratio(c.T, 20.0, c.u);
    // The spread lowers the ratio on an opposing current (oblique components meet less of it).
    if (c.u < 0.0f) {
      EXPECT_LT(want, action_ratio(c.T, 20.0, c.u, false));
    }
    EXPECT_NEAR(H(50, 4) / H(3, 4), want, 0.01 * want) << "T " << c.T << " u " << c.u;
  }
}

TEST_F(WaveCurrents, BlockedWavesAreDissipated) {
  // 4 s waves on 20 m against a current rising to -2 m/s: blocked from about -1.56 m/s on
  // (column 63).
  Grid g;
  g.ni = 100;
  g.nj = 7;
  g.T = 4.0f;
  g.current = [](int i) { return -2.0f * std::clamp((i - 1) / 80.0f, 0.0f, 1.0f); };
  g.cards = "WV_BREAKING_OUTPUT DISSIPATION_VALUES\n";
  const std::string out = run(g);
  EXPECT_EQ(tqrtest::count_of(out, "Waves blocked by an opposing current"), 1u) << out;
  const float h0 = H(2, 4);
  ASSERT_GT(h0, 0.05f);
  for (int i = 70; i <= 100; ++i) EXPECT_LT(H(i, 4), 0.1f * h0) << i;
  // Upwave of the blocking point the waves steepen.
  EXPECT_GT(H(55, 4), h0);
  // The energy that vanished shows as dissipation near the blocking point and nowhere behind it
  // (the "break" file: grid line, date line, then the rows from the last down).
  const auto lines = tqrtest::read_lines(dir.path() / "break");
  ASSERT_EQ(lines.size(), 9u);
  std::istringstream row(lines[2 + 7 - 4]);
  std::vector<float> D(1);
  for (float x; row >> x;) D.push_back(x);
  ASSERT_EQ(D.size(), 101u);
  // What arrives at column 55 (g cg H^2 / 16, deep-water cg = g T / (4 pi)) is dissipated by
  // column 72; the record's flux uses the current's wavenumbers, so only its order is bounded.
  double sum = 0.0, behind = 0.0;
  for (int i = 55; i <= 72; ++i) sum += D[static_cast<size_t>(i)] * 10.0;
  for (int i = 75; i <= 98; ++i) behind = std::min(behind, double(D[static_cast<size_t>(i)]));
  const double arriving = kG * (kG * 4.0 / (4.0 * kPi)) * H(55, 4) * H(55, 4) / 16.0;
  EXPECT_LT(sum, -0.5 * arriving);
  EXPECT_GT(sum, -10.0 * arriving);
  EXPECT_GT(behind, -1e-6);
}

// A uniform current over a flat bottom changes nothing along the way: the height stays within
// 2 % of the first column's with diffraction on at its default intensity, for 8 s waves and for
// 4 s waves of 0.5 m (120 x 21 cells of 10 m, 20 m deep), which the opposing currents shorten
// steeply; a current that blocks them (4 s against -2 m/s) lets nothing through.
TEST_F(WaveCurrents, UniformCurrentKeepsTheHeight) {
  struct Case {
    float T, u;
    bool blocked;
  };
  const std::vector<Case> cases = {{8.0f, 1.0f, false},  {8.0f, -0.8f, false}, {8.0f, -1.2f, false},
                                   {8.0f, -1.5f, false}, {8.0f, -2.0f, false}, {4.0f, 1.0f, false},
                                   {4.0f, -0.8f, false}, {4.0f, -1.2f, false}, {4.0f, -1.5f, false},
                                   {4.0f, -2.0f, true}};
  for (const Case& c : cases) {
    tqr::WAVEMODEL_DEFAULT();
    Grid g;
    g.ni = 120;
    g.nj = 21;
    g.T = c.T;
    if (c.T == 4.0f) g.energy = 2.82f;  // 0.5 m
    g.current = [u = c.u](int) { return u; };
    run(g);
    if (c.blocked) {
      // Nothing gets through: the waves of 0.5 m are dissipated at the boundary already.
      EXPECT_LT(H(2, 11), 0.005f);
      EXPECT_LT(H(120, 11), 0.005f);
    } else {
      if (c.T == 4.0f) {
        EXPECT_NEAR(H(2, 11), 0.5f, 0.05f) << "u " << c.u;
      }
      EXPECT_NEAR(H(120, 11) / H(2, 11), 1.0, 0.02) << "T " << c.T << " u " << c.u;
    }
  }
}

TEST_F(WaveCurrents, NoShoalingInFrontOfLand) {
  // One land column at the end of a 10 m deep channel; 8 s waves of two heights.
  for (const float e : {0.05f, 1.0f}) {
    tqr::WAVEMODEL_DEFAULT();
    Grid g;
    g.ni = 20;
    g.nj = 11;
    g.dx = 5.0f;
    g.depth = [](int i) { return i == 20 ? -2.0f : 10.0f; };
    g.energy = e;
    run(g);
    EXPECT_NEAR(H(19, 6) / H(2, 6), 1.0, 0.02) << "energy " << e << ", H " << H(2, 6);
  }
}

// Deep-water fetch-limited growth laws, the published band the wave model is held against:
// the shore-protection manual's form (1984) with the adjusted wind UA = 0.71 U^1.23,
//   g H / UA^2 = 1.6e-3 (g F / UA^2)^(1/2),  g Tp / UA = 0.2857 (g F / UA^2)^(1/3),
// and the coastal engineering manual's form with the friction velocity of the drag coefficient
// Cd = 0.001 (1.1 + 0.035 U),
//   g H / u*^2 = 4.13e-2 (g F / u*^2)^(1/2),  g Tp / u* = 0.651 (g F / u*^2)^(1/3).
// The second gives the lower end of the band, the first the upper.
struct FetchLaw {
  double h, t;
};
FetchLaw spm84(double u, double fetch) {
  const double ua = 0.71 * std::pow(u, 1.23), x = kG * fetch / (ua * ua);
  return {1.6e-3 * ua * ua / kG * std::sqrt(x), 0.2857 * ua / kG * std::cbrt(x)};
}
FetchLaw cem(double u, double fetch) {
  const double us2 = 0.001 * (1.1 + 0.035 * u) * u * u, x = kG * fetch / us2;
  return {4.13e-2 * us2 / kG * std::sqrt(x), 0.651 * std::sqrt(us2) / kG * std::cbrt(x)};
}

// Fetch-limited growth: 500 m deep, a steady wind along i over a calm sea, 20 frequencies from
// 0.05 Hz in steps of 12 %; per fetch of x metres on cells of dx the cell 1 + x / dx of the
// middle row: Hm0, the period the model gives (wmper) and the peak period of the spectrum there
// (observation cells, peak of the density summed over the directions).
class WindGrowth : public Run {
 protected:
  struct AtFetch {
    float h, per, tpeak, tmin;  // tmin: the period of the highest frequency bin
  };
  std::vector<AtFetch> grow(float dx, float wind, const std::vector<float>& fetches) {
    tqr::WAVEMODEL_DEFAULT();
    Grid g;
    g.dx = dx;
    g.ni = static_cast<int>(fetches.back() / dx) + 2;
    g.nj = 5;
    g.T = 4.0f;
    g.wind = wind;
    g.energy = 0.0f;
    g.depth = [](int) { return 500.0f; };
    for (int f = 0; f < 20; ++f) g.freqs.push_back(0.05f * std::pow(1.12f, static_cast<float>(f)));
    auto col = [&](float x) { return static_cast<int>(std::lround(x / dx)) + 1; };
    g.cards = "WV_OBSERVATION_CELLS " + std::to_string(fetches.size());
    for (const float x : fetches) g.cards += " " + std::to_string(col(x)) + " 3";
    g.cards += "\n";
    const std::string log = run(g);
    // The record's own frequency bins, as its console report lists them.
    const std::string key = "Final fixed frequency bin =";
    const size_t at = log.find(key);
    EXPECT_NE(at, std::string::npos);
    std::istringstream bins(log.substr(at + key.size(), log.find('\n', at) - at - key.size()));
    std::vector<float> freq;
    for (float f; bins >> f;) freq.push_back(f);
    std::vector<AtFetch> out;
    for (size_t n = 0; n < fetches.size(); ++n) {
      size_t best = 0;
      float smax = -1.0f;
      for (size_t f = 0; f < freq.size(); ++f) {
        float s = 0.0f;
        for (int d = g_wm.jstart; d <= g_wm.wmndw; ++d)
          s += g_wm.wmspecout(static_cast<int>(n) + 1, static_cast<int>(f) + 1, d);
        if (s > smax) {
          smax = s;
          best = f;
        }
      }
      const int i = col(fetches[n]);
      out.push_back({H(i, 3), g_wm.wmper(i, 3), freq.empty() ? 0.0f : 1.0f / freq[best],
                     freq.empty() ? 0.0f : 1.0f / freq.back()});
    }
    return out;
  }
};

TEST_F(WindGrowth, HeightAndPeriodAtAFetchDoNotDependOnTheCellSize) {
  // 10 m/s; per cell size Hm0, the model's period and the spectral peak period at 25, 50 and
  // 100 km: the same within 5 % (the peak in the same frequency bin, 12 % apart).
  const std::vector<float> fetches = {25e3f, 50e3f, 100e3f};
  std::vector<std::vector<AtFetch>> runs;
  for (const float dx : {125.0f, 250.0f, 500.0f, 1000.0f}) runs.push_back(grow(dx, 10.0f, fetches));
  for (size_t x = 0; x < fetches.size(); ++x)
    for (const int q : {0, 1, 2}) {
      float lo = 1e9f, hi = 0.0f;
      for (const auto& r : runs) {
        const float v = q == 0 ? r[x].h : q == 1 ? r[x].per : r[x].tpeak;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      const char* what = q == 0 ? "Hm0" : q == 1 ? "period" : "peak period";
      EXPECT_GT(lo, q == 0 ? 0.5f : 2.0f) << what << " at " << fetches[x];
      EXPECT_LT(hi / lo, 1.05f) << what << " at " << fetches[x] << ": " << lo << " to " << hi;
    }
}

TEST_F(WindGrowth, HeightsAndPeaksAgainstTheFetchLaws) {
  // 10 and 20 m/s on 500 m cells, 25 to 100 km. The growth of the source terms is flatter than
  // the laws' square root of the fetch: at 25 km above the band (10 m/s: 1.22 m against
  // 0.79-0.97 m), at 100 km just under it (1.55 m against 1.59-1.95 m). The bounds hold the
  // heights to that: at least 0.95 of the band's lower end, at most 1.3 times its upper end.
  // The spectral peak period lies in the band to within one frequency bin (12 %); the period
  // the model gives is the wind-sea estimate (sqrt(H / 0.04) + 1 / highest frequency) / 2, here
  // shorter than the peak (4.2 s at 100 km for 10 m/s, under the band's 4.8-6.6 s).
  constexpr float kBin = 1.12f;
  const std::vector<float> fetches = {25e3f, 50e3f, 100e3f};
  for (const float u : {10.0f, 20.0f}) {
    const std::vector<AtFetch> r = grow(500.0f, u, fetches);
    for (size_t x = 0; x < fetches.size(); ++x) {
      const FetchLaw lo = cem(u, fetches[x]), hi = spm84(u, fetches[x]);
      const std::string at = "U " + std::to_string(u) + " fetch " + std::to_string(fetches[x]);
      EXPECT_GT(r[x].h, 0.95 * lo.h) << at;
      EXPECT_LT(r[x].h, 1.3 * hi.h) << at;
      EXPECT_GE(r[x].tpeak * kBin, lo.t) << at;
      EXPECT_LE(r[x].tpeak / kBin, hi.t) << at;
      EXPECT_NEAR(r[x].per, (std::sqrt(r[x].h / 0.04f) + r[x].tmin) / 2.0f, 0.01f * r[x].per) << at;
      EXPECT_LT(r[x].per, r[x].tpeak) << at;
    }
    // Growing all the way.
    EXPECT_LT(r[0].h, r[1].h);
    EXPECT_LT(r[1].h, r[2].h);
  }
}

TEST_F(WindGrowth, WindDoesNotHoldBackShoaling) {
  // 8 s waves onto a beach of 1:10 on cells of 5 m (10 m to 3 m deep): the wind adds to the
  // heights, never caps their rise by shoaling (some 0.4 % a column near 3 m).
  std::vector<float> calm, windy;
  for (const float u : {0.0f, 10.0f}) {
    tqr::WAVEMODEL_DEFAULT();
    Grid g;
    g.ni = 72;
    g.nj = 7;
    g.dx = 5.0f;
    g.wind = u;
    g.depth = [](int i) { return 10.0f - 0.1f * static_cast<float>(i - 1); };
    run(g);
    for (int i = 2; i <= 71; ++i) (u > 0.0f ? windy : calm).push_back(H(i, 4));
  }
  ASSERT_GT(calm.back(), 1.05f * calm.front());  // it shoals
  for (size_t k = 0; k < calm.size(); ++k) EXPECT_GT(windy[k], 0.99f * calm[k]) << "column " << k + 2;
}

}  // namespace
