// Boundary spectrum of a forcing record: the file header, each record's header line, date index
// and energy matrix, the direction bins, the first energy rules and the height target.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

[[noreturn]] void header_error(const TextInFile& f, const std::string& what) {
  DIAG_PRINT_ERROR("Invalid header of the boundary spectrum file: " + what,
                   "  File: " + f.name() + ", line " + fmt::I0(f.line_number()));
}

void end_of_spectrum() { console_line("end of file encountered reading boundary spectrum"); }

}  // namespace

// Frequency widths from the working list: centred differences, the end widths copied.
void wave_frequency_widths() {
  WAVEMODEL_DEF& w = g_wm;
  const int n = w.wmnfw;
  for (int i = 2; i <= n - 1; ++i) w.wmdf(i) = (w.wmfreq(i + 1) - w.wmfreq(i - 1)) / 2.0f;
  if (n >= 3) {
    w.wmdf(1) = w.wmdf(2);
    w.wmdf(n) = w.wmdf(n - 1);
  } else if (n == 2) {
    w.wmdf(1) = w.wmdf(2) = w.wmfreq(2) - w.wmfreq(1);
  }
  for (int i = 1; i <= n; ++i) w.wmdf0(i) = w.wmdf(i);
}

void wave_read_spectrum_header() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.specin;
  {
    TextListReader r(f);
    if (!r.integer(w.wmnf) || !r.integer(w.wmnd))
      wave_read_error(f, "Header of the boundary spectrum file (nf nd) expected");
  }
  if (w.wmnf < 2) header_error(f, "at least 2 frequencies are needed, found " + fmt::I0(w.wmnf));
  if (w.wmnd < 1) header_error(f, "at least 1 direction is needed, found " + fmt::I0(w.wmnd));
  if (w.wmnf > 100000 || w.wmnd > 100000)
    header_error(f, "too many bins: " + fmt::I0(w.wmnf) + " " + fmt::I0(w.wmnd));
  std::vector<float> freq;
  {
    TextListReader r(f);
    for (int i = 1; i <= w.wmnf; ++i) {
      float v = 0.0f;
      if (!r.real(v))
        wave_read_error(f, "Frequency " + fmt::I0(i) + " of " + fmt::I0(w.wmnf) + " expected");
      if (!(v > 0.0f) || (i > 1 && !(v > freq.back())))
        header_error(f, "frequencies must be positive and ascending (frequency " + fmt::I0(i) +
                            ")");
      freq.push_back(v);
    }
  }
  // The working frequency count can grow by three bins over the file's (one wind-sea bin at
  // 0.1 Hz, one added above and one below under wind).
  w.wmdimf = w.wmnf + 3;
  w.wmdimd = w.wmnd + 1;
  w.wmdimd2 = w.wmnd + 2;
  w.wmdimjd = static_cast<long>(w.wmdimj1) * w.wmdimd;
  w.wmdimout = w.inest + w.kout;
  for (Array1<float>* a : {&w.wmfreq0, &w.wmfreq, &w.wmdf, &w.wmdf0, &w.wmspec1d})
    a->resize(w.wmdimf);
  for (int i = 1; i <= w.wmnf; ++i) w.wmfreq0(i) = freq[static_cast<size_t>(i - 1)];
  w.wmspec.resize(w.wmdimf, w.wmdimd);
  for (Array1<float>* a : {&w.wmwsprd, &w.wmtheta, &w.wmsinth, &w.wmcosth}) a->resize(w.wmdimd);
  w.wmspcol.resize(w.wmdimj2, w.wmdimf, w.wmdimd);
}

std::string wave_date_index(int idate1, int idate2) {
  if (idate1 > 0 && idate2 >= 10000) return fmt::I(idate1, 8) + fmt::I(idate2, 5);
  if (idate1 > 0) return fmt::I(idate1 / 10, 7) + fmt::I((idate1 % 10) * 100000 + idate2, 6);
  return fmt::I(idate2, 8);
}

bool wave_read_spectrum_record() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.specin;
  {
    TextListReader h(f);
    if (!h.real(w.wmdate)) {
      if (h.failed()) wave_read_error(f, "Record header of the boundary spectrum expected");
      return false;
    }
    if (!h.real(w.wmwspd) || !h.real(w.wmwdir) || !h.real(w.wmfp) || !h.real(w.wmwlev)) {
      if (h.failed()) wave_read_error(f, "Record header of the boundary spectrum expected");
      end_of_spectrum();
      return false;
    }
  }
  for (const float v : {w.wmwspd, w.wmwdir, w.wmfp, w.wmwlev})
    if (!std::isfinite(v) || std::fabs(v) > 1.0e6f)
      wave_read_error(f, "Value out of range in the record header");
  if (!std::isfinite(w.wmdate) || std::fabs(w.wmdate) > 1.0e15)
    wave_read_error(f, "Date value out of range in the record header");

  // Date index.
  const double d = w.wmdate;
  if (d >= 1.0e8) {
    w.wmidate1 = static_cast<int>(d / 100000.0);
    w.wmidate2 = static_cast<int>(std::fmod(d, 100000.0));
  } else {
    w.wmidate1 = 0;
    w.wmidate2 = static_cast<int>(d);
  }
  if (w.iprpw == 1 || w.iprpw == -2) w.wmwspd = 0.0f;
  if (w.wmidate1 <= 0) w.wmidate2 = std::max({w.wmidate2, w.itms, w.iidate});
  console_line("Wave Input Index =" + wave_date_index(w.wmidate1, w.wmidate2));
  console_line(" ");

  // Every pass starts from the input counts.
  if (w.imod == 1 || w.imod == 3) std::swap(w.wmni, w.wmnj);
  w.imod = 0;

  TextListReader r(f);
  for (int i = 1; i <= w.wmnfw; ++i)
    for (int j = 1; j <= w.wmnd; ++j) {
      float v = 0.0f;
      if (!r.real(v)) {
        if (r.failed()) wave_read_error(f, "Energy density expected");
        end_of_spectrum();
        return false;
      }
      if (!std::isfinite(v) || std::fabs(v) > 1.0e20f)
        wave_read_error(f, "Energy density out of range");
      w.wmspec(i, j) = v;
    }
  return true;
}

void wave_spectrum_bins() {
  WAVEMODEL_DEF& w = g_wm;
  const bool full = w.iview > 0;
  if (w.ipass != 2 || w.ispec2 == 1) {
    w.wmdth = 180.0f / static_cast<float>(w.wmnd + 1);
    if (full) {
      w.wmdth = 180.0f / static_cast<float>(w.wmnd);
      const float c = static_cast<float>(w.wmnd) / static_cast<float>(w.wmnd + 1);
      for (float& e : w.wmspec) e *= c;
    }
    w.wmdth *= w.wmrad;
    if (w.wmwdir > 270.0f) w.wmwdir -= 360.0f;
    if (w.wmwdir < -270.0f) w.wmwdir += 360.0f;
    wave_frequency_widths();
    double s = 0.0;
    for (int j = 1; j <= w.wmnd; ++j)
      for (int i = 1; i <= w.wmnfw; ++i) s += static_cast<double>(w.wmspec(i, j)) * w.wmdf(i);
    w.wmhin = 4.0f * std::sqrt(static_cast<float>(std::max(0.0, w.wmdth * s)));
  }
  // A pass 2 without a spectrum of its own enters here.
  if (w.wmhin < 0.01f && w.wmfp > w.wmfreq(1)) w.wmfp = 0.04f;
  if (w.ibnd <= 0 && w.wmhin < 0.02f && w.wmwspd >= 0.1f) {
    int k = 0;
    for (int i = 1; i <= w.wmnfw && k == 0; ++i)
      if (w.wmfreq(i) >= 0.1f) k = i;
    if (k > 1) {
      for (int i = 1; i <= w.wmnfw - k + 1; ++i) w.wmfreq(i) = w.wmfreq(i + k - 1);
      w.wmnfw = w.wmnfw - k + 1;
    }
    if (w.wmfreq(1) != 0.1f) {
      for (int i = w.wmnfw; i >= 1; --i) w.wmfreq(i + 1) = w.wmfreq(i);
      w.wmfreq(1) = 0.1f;
      ++w.wmnfw;
    }
    wave_frequency_widths();
  }
  if (w.iview == 1 && w.ipass == 1 &&
      (w.wmwspd < 2.0f || std::cos(w.wmwdir * w.wmrad) > 0.3f))
    w.ipass = 0;
  if (w.wmhin < 0.01f && std::fabs(w.wmwspd - 0.5f) < 0.49f) w.wmwspd = 1.0f;
  if (full && std::fabs(w.wmwspd - 0.5f) < 0.49f) w.wmwspd = 1.0f;

  if (w.iprpw < 0 && w.wmnd == 35) {
    console_line("********************** ");
    console_line("* FAST MODE SELECTED * ");
    console_line("********************** ");
    w.wmndw = w.wmwspd >= 0.1f ? 7 : 5;
    const int k = 35 / w.wmndw;
    for (int i = 1; i <= w.wmnfw; ++i)
      for (int m = 1; m <= w.wmndw; ++m) {
        float s = 0.0f;
        for (int j = (m - 1) * k + 1; j <= m * k; ++j) s += w.wmspec(i, j);
        w.wmspcol(1, i, m) = s;
      }
    for (int i = 1; i <= w.wmnfw; ++i)
      for (int j = 1; j <= w.wmnd; ++j) w.wmspec(i, j) = j <= w.wmndw ? w.wmspcol(1, i, j) : 0.0f;
    float c = static_cast<float>(w.wmndw + 1) / static_cast<float>(w.wmnd + 1);
    w.wmdth = 180.0f / static_cast<float>(w.wmndw + 1);
    if (full) {
      w.wmdth = 180.0f / static_cast<float>(w.wmndw);
      c *= static_cast<float>(w.wmndw) / static_cast<float>(w.wmndw + 1);
    }
    for (float& e : w.wmspec) e *= c;
    w.wmdth *= w.wmrad;
    w.ifast = 2;
    console_line("New Total Direction Bins =" + fmt::list_int(w.wmndw));
  }
  const float th0 = w.wmhpi + (full ? w.wmdth / 2.0f : 0.0f);
  for (int j = 1; j <= w.wmndw; ++j) {
    w.wmtheta(j) = static_cast<float>(j) * w.wmdth - th0;
    w.wmcosth(j) = std::cos(w.wmtheta(j));
    w.wmsinth(j) = std::sin(w.wmtheta(j));
  }

  // Empty-spectrum seed from the wind.
  double sum = 0.0;
  for (int j = w.jstart; j <= w.wmndw; ++j)
    for (int i = 1; i <= w.wmnfw; ++i) sum += w.wmspec(i, j);
  if (sum < 1.0e-4) {
    const float fs = std::min(0.9f * w.wmg / std::max(w.wmwspd, 1.0e-20f), 0.36f);
    w.wmfpw = fs;
    int is = w.wmnfw;
    for (int i = 1; i <= w.wmnfw; ++i)
      if (w.wmfreq(i) > fs) {
        is = i;
        break;
      }
    w.wmspec(is, (w.jstart + w.wmndw) / 2) = 1.0e-4f;
  }

  // Peak direction, height and its target.
  int p = w.jstart;
  double best = -1.0;
  for (int j = w.jstart; j <= w.wmndw; ++j) {
    double s = 0.0;
    for (int i = 1; i <= w.wmnfw; ++i) s += w.wmspec(i, j);
    if (s > best) {
      best = s;
      p = j;
    }
  }
  w.wmthpk = w.wmthpk2 = w.wmtheta(p);
  wave_frequency_widths();
  double s = 0.0;
  for (int j = w.jstart; j <= w.wmndw; ++j)
    for (int i = 1; i <= w.wmnfw; ++i) s += static_cast<double>(w.wmspec(i, j)) * w.wmdf(i);
  w.wmhin = 4.0f * std::sqrt(static_cast<float>(std::max(0.0, w.wmdth * s)));
  if (w.wmhbmax < 1.0e-4f) w.wmhbmax = w.wmhin;
  if ((w.ibnd > 0 || w.wmhin > w.wmhbmax) && w.wmhin > 0.0f) {
    const float c = (w.wmhbmax / w.wmhin) * (w.wmhbmax / w.wmhin);
    for (int j = w.jstart; j <= w.wmndw; ++j)
      for (int i = 1; i <= w.wmnfw; ++i) w.wmspec(i, j) *= c;
    w.wmhin = w.wmhbmax;
  }
}

}  // namespace tqr
