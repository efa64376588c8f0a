// Frequency bins and energy rules of a pass: weak tails folded into the peak, regrouping by
// threes, a wind sea for nearly empty spectra, added bins under wind, energy per bin, the
// inflation of the incident wave and the periods of the record.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "steering/steer_def.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "waves/wavemodel.h"

namespace tqr {

void wave_frequency_widths();

namespace {

std::string reals(const Array1<float>& a, int from, int to, float scale = 1.0f) {
  std::string s;
  for (int i = from; i <= to; ++i) s += fmt::list_real(a(i) * scale);
  return s;
}

// Moves the frequency lists, S and the energy rows down by `by` places.
void shift_down(int by, int n) {
  WAVEMODEL_DEF& w = g_wm;
  for (int i = 1; i <= n; ++i) {
    w.wmfreq(i) = w.wmfreq(i + by);
    w.wmdf(i) = w.wmdf(i + by);
    w.wmspec1d(i) = w.wmspec1d(i + by);
    for (int j = w.jstart; j <= w.wmndw; ++j) w.wmspec(i, j) = w.wmspec(i + by, j);
  }
}

// Energy of frequency bin i, direction bin j.
inline float& E(int i, int j) { return g_wm.wmspec(i, j); }

// Peak of the one-dimensional spectrum: its bin, its value and that value's inverse.
struct Peak {
  int ipk = 1;
  float smax = 0.0f;
  float sinv = 0.0f;
};

// A spectrum without energy gets a seed in the last frequency bin, in the wind's direction bin
// when there is wind.
void seed_empty() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.wmhin < 1.0e-4f) {
    int jb = (w.wmndw + 1) / 2;
    if (w.wmwspd >= 0.1f) {
      jb = std::min(static_cast<int>((w.wmwdir * w.wmrad + w.wmhpi) / w.wmdth), w.wmndw);
      jb = std::max(jb, w.jstart);
    }
    E(w.wmnfw, jb) = 1.0e-4f;
    w.wmfp = w.wmfreq(w.wmnfw);
  }
}

// One-dimensional spectrum S and its peak, printed (and in the first coupling cycle written to
// the diagnostic file).
Peak spectrum_peak(bool first_cycle) {
  WAVEMODEL_DEF& w = g_wm;
  Array1<float>& S = w.wmspec1d;
  float smax = 0.0f;
  int ipk = 1;
  for (int i = 1; i <= w.wmnfw; ++i) {
    float s = 0.0f;
    for (int j = w.jstart; j <= w.wmndw; ++j) s += E(i, j);
    S(i) = s;
    if (s > smax) {
      smax = s;
      ipk = i;
    }
  }
  const float sinv = smax > 0.0f ? 1.0f / smax : 0.0f;
  {
    const std::vector<std::string> lines = {
        ff_line("Total frequency bin =" + fmt::list_int(w.wmnfw)),
        ff_line("exist frequency bin =" + reals(w.wmfreq, 1, w.wmnfw)),
        ff_line("Normalized 1-D spec =" + reals(S, 1, w.wmnfw, sinv)),
        ff_line("Peak Index=" + fmt::list_int(ipk) + fmt::list_real(w.wmfp) +
                fmt::list_real(w.wmfreq(ipk)))};
    for (const auto& l : lines) {
      std::cout << l << '\n';
      if (first_cycle) diag_file().write_line(l);
    }
  }
  Peak pk;
  pk.ipk = ipk;
  pk.smax = smax;
  pk.sinv = sinv;
  return pk;
}

// Wind sea: its peak frequency, directional spread and, for a nearly empty spectrum, its energy.
void wind_sea(bool full) {
  WAVEMODEL_DEF& w = g_wm;
  w.wmfpw = std::min(0.9f * w.wmg / std::max(w.wmwspd, 1.0e-20f), w.wm2pi);
  const float ap = w.wmwdir + w.wmhpi + (full ? w.wmdth / 2.0f : 0.0f);
  for (int j = w.jstart; j <= w.wmndw; ++j)
    w.wmwsprd(j) = (0.0002f * w.wmg * 1.333f / w.wmpi) *
                   std::pow(std::cos((static_cast<float>(j) * w.wmdth - ap) / 2.0f), 4.0f);
  if (w.wmhin < 0.05f) {
    const float fc = std::min(0.33f, 3.0f * w.wmfpw / w.wm2pi);
    const float dl = w.wmfreq(w.wmnfw) - w.wmfreq(w.wmnfw - 1);
    for (int i = 1; i <= w.wmnfw; ++i) {
      const float f = w.wmfreq(i);
      const float q = std::pow(w.wm2pi * f, 5.0f) *
                      std::exp(0.74f * std::min(std::pow(fc / f, 4.0f), 10.0f)) / w.wmdth / dl;
      for (int j = w.jstart; j <= w.wmndw; ++j)
        if (std::fabs(static_cast<float>(j) * w.wmdth - w.wmhpi - w.wmdth / 2.0f -
                      w.wmwdir / 2.0f) < w.wmhpi)
          E(i, j) = w.wmwsprd(j) / q * w.wmg * 2000.0f;
    }
  }
}

// Tail truncation: weak bins folded into the peak bin by their widths.
void fold_tails(Peak& pk) {
  WAVEMODEL_DEF& w = g_wm;
  Array1<float>& S = w.wmspec1d;
  int& ipk = pk.ipk;
  float& smax = pk.smax;
  const float sinv = pk.sinv;
  float low = 0.0f, high = 0.0f;
  int ilow = 1, ihigh = w.wmnfw;
  auto fold = [&](int i) {
    const float r = w.wmdf(i) / w.wmdf(ipk);
    for (int j = w.jstart; j <= w.wmndw; ++j) E(ipk, j) += r * E(i, j);
    return r * S(i);
  };
  if (ipk >= 3) {
    ilow = ipk - 1;
    for (int i = 1; i <= ipk - 2; ++i) {
      if (S(i) * sinv > 0.05f) {
        ilow = i;
        break;
      }
      low += fold(i);
    }
  }
  if (w.wmnfw >= ipk + 2) {
    ihigh = ipk + 1;
    for (int i = w.wmnfw; i >= ipk + 2; --i) {
      if (S(i) / (smax + low) > 0.05f) {
        ihigh = i;
        break;
      }
      high += fold(i);
    }
  }
  smax += low + high;
  S(ipk) = smax;
  ihigh = std::min(ihigh, w.wmnfw);
  const int n = ihigh - ilow + 1;
  if (n < w.wmnfw) {
    console_line(" ");
    console_line("Renew frequency bin =" + fmt::list_int(n));
    console_line("Write frequency bin =" + reals(w.wmfreq, ilow, ihigh));
    console_line("Normalized 1-D spec =" + reals(S, ilow, ihigh, 1.0f / smax));
    console_line("New Peak Index=" + fmt::list_int(ipk - ilow + 1) + fmt::list_real(w.wmfreq(ipk)));
    if (w.ibnd > 0) w.wmfp = w.wmfreq(ipk);
    double s = 0.0;
    for (int j = w.jstart; j <= w.wmndw; ++j)
      for (int i = ilow; i <= ihigh; ++i) s += static_cast<double>(E(i, j)) * w.wmdf(i);
    const float h = 4.0f * std::sqrt(static_cast<float>(w.wmdth * s));
    console_line("Truncated 4*sqrt(E) =" + fmt::list_real(h) + " m");
    w.wmnfw = n;
    if (ilow > 1) shift_down(ilow - 1, n);
    ipk -= ilow - 1;
  } else {
    console_line("NO CHANGE OF INPUT SPECTRUM");
  }
}

// Regrouping by threes of a long spectrum of narrow bins.
void regroup_threes(Peak& peak) {
  WAVEMODEL_DEF& w = g_wm;
  Array1<float>& S = w.wmspec1d;
  int& ipk = peak.ipk;
  float& smax = peak.smax;
  if (w.wmnfw >= 18 && w.wmdf(2) <= 2.0f) {
    const int nf = w.wmnfw;
    int m = ipk % 3;
    if (m == 0) {
      for (int j = w.jstart; j <= w.wmndw; ++j) E(2, j) += E(1, j);
      S(2) += S(1);
      m = 3;
    }
    const int K = (nf - m) / 3;
    const auto f = [&](int i) { return w.wmfreq(i); };
    static std::vector<float> gs, gf;  // new S and frequencies (grow only)
    gs.resize(static_cast<size_t>(K) + 1);
    gf.resize(static_cast<size_t>(K) + 1);
    int newpk = 1;
    float lastw = 0.0f;  // weight of the next bin in the last group
    // The new energy rows go to the scratch plane of the column spectrum.
    for (int k = 0; k <= K; ++k) {
      const int c = m + 3 * k;
      float sn = 0.0f;
      if (c == 1) {
        sn = (S(1) + S(2)) / 3.0f;
        for (int j = w.jstart; j <= w.wmndw; ++j) w.wmspcol(1, k + 1, j) = (E(1, j) + E(2, j)) / 3.0f;
      } else if (c == nf) {
        sn = (S(c - 1) + S(c)) / 3.0f;
        for (int j = w.jstart; j <= w.wmndw; ++j)
          w.wmspcol(1, k + 1, j) = (E(c - 1, j) + E(c, j)) / 3.0f;
      } else {
        const float wb = (f(c + 1) - f(c - 1)) / 2.0f;
        const float wa = c == 2 ? wb : (f(c) - f(c - 2)) / 2.0f;
        const float wc = c + 2 > nf ? wb : (f(c + 2) - f(c)) / 2.0f;
        const float W = wa + wb + wc;
        sn = (wa * S(c - 1) + wb * S(c) + wc * S(c + 1)) / W;
        for (int j = w.jstart; j <= w.wmndw; ++j)
          w.wmspcol(1, k + 1, j) = (wa * E(c - 1, j) + wb * E(c, j) + wc * E(c + 1, j)) / W;
        lastw = wc / W;
      }
      if (c == ipk) {
        newpk = k + 1;
        smax = sn;
      }
      gs[static_cast<size_t>(k)] = sn;
      gf[static_cast<size_t>(k)] = f(c);
    }
    const int clast = m + 3 * K;
    if (clast == nf - 2) {
      // The leftover last bin joins the last group with that group's weight.
      gs[static_cast<size_t>(K)] += lastw * S(nf);
      for (int j = w.jstart; j <= w.wmndw; ++j) w.wmspcol(1, K + 1, j) += lastw * E(nf, j);
    }
    w.wmnfw = K + 1;
    for (int i = 1; i <= w.wmnfw; ++i) {
      w.wmfreq(i) = gf[static_cast<size_t>(i - 1)];
      S(i) = gs[static_cast<size_t>(i - 1)];
      for (int j = w.jstart; j <= w.wmndw; ++j) E(i, j) = w.wmspcol(1, i, j);
    }
    ipk = newpk;
    console_line(" ");
    console_line("New group total frequency bin =" + fmt::list_int(w.wmnfw));
    console_line("New group fixed frequency bin =" + reals(w.wmfreq, 1, w.wmnfw));
    console_line("Normalized 1-D spec =" + reals(S, 1, w.wmnfw, smax > 0.0f ? 1.0f / smax : 0.0f));
    const int pk = std::min(ipk, w.wmnfw);
    console_line("New Peak Index=" + fmt::list_int(pk) + fmt::list_real(w.wmfreq(pk)));
    if (w.ibnd > 0) w.wmfp = w.wmfreq(pk);
  }
}

// Added bins under wind: one above the last, and under strong wind one below the first.
void add_wind_bins(Peak& pk) {
  WAVEMODEL_DEF& w = g_wm;
  Array1<float>& S = w.wmspec1d;
  int& ipk = pk.ipk;
  const float smax = pk.smax;
  if (w.wmwspd >= 0.1f) {
    const int n = w.wmnfw;
    for (int j = w.jstart; j <= w.wmndw; ++j) E(n + 1, j) = E(n, j) / 2.0f;
    w.wmfreq(n + 1) = 2.0f * w.wmfreq(n) - w.wmfreq(n - 1);
    S(n + 1) = S(n) / 2.0f;
    ++w.wmnfw;
    const float f0 = 2.0f * w.wmfreq(1) - w.wmfreq(2);
    if (w.wmwspd >= 25.0f && f0 > 0.001f && w.wmfreq(1) > 0.1f) {
      for (int i = w.wmnfw; i >= 1; --i) {
        w.wmfreq(i + 1) = w.wmfreq(i);
        S(i + 1) = S(i);
        for (int j = w.jstart; j <= w.wmndw; ++j) E(i + 1, j) = E(i, j);
      }
      w.wmfreq(1) = f0;
      for (int j = w.jstart; j <= w.wmndw; ++j) E(1, j) = 0.0f;
      ++w.wmnfw;
      ++ipk;
    }
    console_line(" ");
    console_line("Final total frequency bin =" + fmt::list_int(w.wmnfw));
    console_line("Final fixed frequency bin =" + reals(w.wmfreq, 1, w.wmnfw));
    console_line("Normalized 1-D spec =" + reals(S, 1, w.wmnfw, smax > 0.0f ? 1.0f / smax : 0.0f));
    console_line("New Peak Index=" + fmt::list_int(ipk) + fmt::list_real(w.wmfreq(ipk)));
    if (w.ibnd > 0) w.wmfp = w.wmfreq(ipk);
  }
}

// Energy per bin and the height check; gives the sum of S and the mean direction.
void energy_per_bin(double& st, float& thm) {
  WAVEMODEL_DEF& w = g_wm;
  Array1<float>& S = w.wmspec1d;
  wave_frequency_widths();
  st = 0.0;
  for (int i = 1; i <= w.wmnfw; ++i) st += S(i);
  double se = 0.0, ssin = 0.0, scos = 0.0;
  for (int j = w.jstart; j <= w.wmndw; ++j)
    for (int i = 1; i <= w.wmnfw; ++i) {
      E(i, j) = E(i, j) * w.wmdth * w.wmdf(i);
      se += E(i, j);
      ssin += E(i, j) * w.wmsinth(j);
      scos += E(i, j) * w.wmcosth(j);
    }
  w.wmhin = 4.0f * std::sqrt(static_cast<float>(se));
  thm = static_cast<float>(std::atan2(ssin, scos));
  console_line(" ");
  console_line("Check 4*sqrt(E) =" + fmt::list_real(w.wmhin) + " m");
}

// Inflation of the incident wave under strong wind.
void inflate_incident(float thm) {
  WAVEMODEL_DEF& w = g_wm;
  if (w.wmhstart > 0.01f && w.ibnd == 0 && w.wmwspd >= 5.0f && w.iwnd < 2) {
    w.wmwspd = std::min(w.wmwspd, 50.0f);
    float hw = std::pow(w.wmwspd, 1.5f) / std::sqrt(w.wmfp * w.wmg) / 17.8f *
               std::pow(std::cos(w.wmwdir - thm), 4.0f) * std::fabs(std::sin(w.wmwdir));
    hw = std::min(hw, 2.0f * w.wmhin);
    if (hw > w.wmhin) {
      console_line("Max Windwave(m) =" + fmt::list_real(hw) + " m");
      console_line("*** Inflate incident wave ***");
      const float c = (hw / w.wmhin) * (hw / w.wmhin);
      for (float& e : w.wmspec) e *= c;
      w.wmhin = hw;
      float dmax = 0.0f;
      for (int j = 1; j <= w.wmnj; ++j) dmax = std::max(dmax, w.wmdtot(1, j));
      // An offshore column without depth has nothing to taper by.
      if (dmax > 0.0f)
        for (int j = 1; j <= w.wmnj; ++j)
          w.wmroww1(j) *= std::pow(std::fabs(w.wmdtot(1, j)) / dmax, 0.25f);
    }
  }
}

// Monochromatic transition, then completion of the record and its periods.
void complete_record(double st, int ipk) {
  WAVEMODEL_DEF& w = g_wm;
  Array1<float>& S = w.wmspec1d;
  float v = 1.0f;
  if (w.wmwspd < 0.01f && st > 0.01) {
    v = 1.0f + std::exp(-10.0f * (1.0f - static_cast<float>(S(ipk) / st)));
    console_line(" ");
    console_line("Effect transition between Hs (H_mo) & Hrms (H_mono)");
    console_line("Inflation of wave energy (in calculation) by" + fmt::list_real(v));
    console_line(" ");
  }
  w.wmhfac = std::sqrt(16.0f / v);
  for (float& e : w.wmspec) e *= v;

  for (int j = 1; j <= w.wmroww3.size(); ++j) w.wmroww3(j) = w.wmhin;
  console_line("Wsmag =" + fmt::list_real(w.wsmag));
  console_line(" ");
  if (!(w.ipass == 2 && w.ispec2 == 0)) {
    console_line("*** Completion of Reading Spectrum ***");
    console_line(" ");
  }
  w.wmetaw.fill(0.0f);
  w.wmtp = w.wmfp > 0.0f ? 1.0f / w.wmfp : 0.0f;
  const float ts = w.wmtp / 1.05f;
  console_line("TS(=TP/1.05)" + fmt::list_real(ts));
  console_line(" ");
  w.wml0 = 1.56f * ts * ts;
}

}  // namespace

void wave_energy_rules() {
  WAVEMODEL_DEF& w = g_wm;
  seed_empty();
  Peak pk = spectrum_peak(g_run.couplingmode == 3 && g_steer.steercycle == 1);

  // Defaults.
  if (w.wmfp == 0.0f) w.wmfp = w.wmfreq(pk.ipk);
  if (w.wmwspd > 10.0f) w.iwvbk = 2;
  if (w.iwindf > 0) w.iwvbk = 2;
  w.wmwdir *= w.wmrad;
  if (w.wmwspd >= 0.1f)
    wind_sea(w.iview > 0);
  else
    fold_tails(pk);
  regroup_threes(pk);
  add_wind_bins(pk);
  double st = 0.0;
  float thm = 0.0f;
  energy_per_bin(st, thm);
  inflate_incident(thm);
  complete_record(st, pk.ipk);
}

void wave_finish_record() {
  WAVEMODEL_DEF& w = g_wm;
  w.wmifp = 1;
  float best = 1.0f;
  for (int i = 1; i <= w.wmnfw; ++i) {
    const float d = std::fabs(w.wmfreq(i) - w.wmfp);
    if (d < best) {
      best = d;
      w.wmifp = i;
    }
  }
  for (int j = 1; j <= w.wmnj; ++j) w.wmbrw2(j) = w.wmthpk2;
}

}  // namespace tqr
