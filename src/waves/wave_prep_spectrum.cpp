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


// Splits a long index into its leading digits and its last five, so that both fit an int:
// 202301011200 gives 2023010 and 11200. An index below 1.0e8 goes whole into wmidate2, and
// wmidate1 = 0 marks that form.
void set_date_index(double d) {
  WAVEMODEL_DEF& w = g_wm;
  if (d >= 1.0e8) {
    w.wmidate1 = static_cast<int>(d / 100000.0);
    w.wmidate2 = static_cast<int>(std::fmod(d, 100000.0));
  } else {
    w.wmidate1 = 0;
    w.wmidate2 = static_cast<int>(d);
  }
}

// Wind rule, date display and the restoring of the input counts, before the matrix is read.
void show_date_index() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.iprpw == 1 || w.iprpw == -2) w.wmwspd = 0.0f;
  // A short index is raised to at least itms and iidate; a long one is left as read.
  if (w.wmidate1 <= 0) w.wmidate2 = std::max({w.wmidate2, w.itms, w.iidate});
  console_line("Wave Input Index =" + wave_date_index(w.wmidate1, w.wmidate2));
  console_line(" ");
  // Undoes the swap that wave_orient_record made for the previous record. Resetting imod
  // afterwards keeps the counts from being swapped back twice.
  if (w.imod == 1 || w.imod == 3) std::swap(w.wmni, w.wmnj);
  w.imod = 0;
}

// Energy matrix of wmnfw x wmnd values into m(i, j), or into plane 1 of the column spectrum.
template <class M>
bool read_matrix_into(TextInFile& f, M&& put) {
  const WAVEMODEL_DEF& w = g_wm;
  TextListReader r(f);
  for (int i = 1; i <= w.wmnfw; ++i)
    for (int j = 1; j <= w.wmnd; ++j) {
      float v = 0.0f;
      if (!r.real(v)) {
        // Text that cannot be decoded is reported as a read error, while running out of input
        // returns false. Values handed to put before that point stay stored.
        if (r.failed()) wave_read_error(f, "Energy density expected");
        end_of_spectrum();
        return false;
      }
      if (!std::isfinite(v) || std::fabs(v) > 1.0e20f)
        wave_read_error(f, "Energy density out of range");
      if (v < 0.0f) wave_read_error(f, "Negative energy density");
      put(i, j, v);
    }
  return true;
}

bool read_matrix(TextInFile& f, Array2<float>& m) {
  return read_matrix_into(f, [&](int i, int j, float v) { m(i, j) = v; });
}

// Values of a nested header line (first 150 characters): date, wind speed, wind direction, peak
// frequency, water level, x, y, height. Returns how many were decoded; false at the end of the
// file.
struct NestHeader {
  double date = 0.0;
  float v[7] = {0, 0, 0, 0, 0, 0, 0};
  // Counts the date as well, so v[k] is valid only when k + 1 < n; a complete line gives 8.
  int n = 0;
};
bool read_nest_header(TextInFile& f, NestHeader& h) {
  std::string line;
  if (!f.read_line(line)) return false;
  ListReader r{std::string_view(line).substr(0, std::min<size_t>(line.size(), 150))};
  // Only the count is reset. When a caller reuses h, entries of v beyond n may still hold values
  // from an earlier line, so n has to be checked first. A blank line returns true with n = 0.
  h.n = 0;
  if (!r.real(h.date)) return true;
  h.n = 1;
  for (int k = 0; k < 7; ++k) {
    // Decoding stops at the first missing or non-finite value, and nothing after it is counted,
    // even if it would be readable.
    if (!r.real(h.v[k]) || !std::isfinite(h.v[k])) return true;
    ++h.n;
  }
  return true;
}

// Makes room for n points and keeps the existing values, at least doubling the size so that
// repeated growth stays cheap. Only wmnestx is tested, so the five arrays must always grow
// together. Callers add 2 for the boundary end points that nested_points stores after the nest
// points.
void ensure_points(int n) {
  WAVEMODEL_DEF& w = g_wm;
  if (w.wmnestx.size() >= n) return;
  const long m = std::max<long>(n, 2 * w.wmnestx.size());
  for (Array1<float>* a : {&w.wmnestx, &w.wmnesty, &w.wmnesth, &w.wmnestef, &w.wmnestsh}) {
    Array1<float> b(m);
    for (long k = 1; k <= a->size(); ++k) b(k) = (*a)(k);
    *a = std::move(b);
  }
}

// Nested record, first point: the skip of inestcyc records, the header line and the matrix.
bool read_nested_record() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.specin;
  NestHeader h;
  // Each skipped record holds nspecw pairs of header line and matrix. The matrices go through the
  // same checks as those in use, but the empty put drops their values.
  for (int c = 1; c <= w.inestcyc; ++c)
    for (int k = 1; k <= w.nspecw; ++k) {
      if (!read_nest_header(f, h)) return false;
      if (!read_matrix_into(f, [](int, int, float) {})) return false;
    }
  // Has to come before the addresses in dst are taken, since growing replaces the arrays they
  // point into.
  ensure_points(w.nspecw + 2);
  w.wmnesth(1) = 0.0f;
  if (!read_nest_header(f, h)) return false;
  if (h.n >= 1) w.wmdate = h.date;
  float* dst[7] = {&w.wmwspd, &w.wmwdir, &w.wmfp, &w.wmwlev, &w.wmnestx(1), &w.wmnesty(1),
                   &w.wmnesth(1)};
  // A short line fills only its leading targets: with h.n = 5 the speed, direction, peak frequency
  // and level are set, and the coordinates keep their earlier values. The height was zeroed above,
  // so it does not carry over.
  for (int k = 0; k + 1 < h.n; ++k) *dst[k] = h.v[k];
  if (std::fabs(w.wmnesth(1)) > 900.0f) w.wmnesth(1) = 0.0f;
  // A line cut before its eighth value keeps the previous date index.
  if (h.n == 8) set_date_index(h.date);
  show_date_index();
  return read_matrix(f, w.wmspec);
}

// Sums of a spectrum plane over the bins in use: plain total and direction moments.
template <class M>
void plane_sums(M&& e, double& t, double& ss, double& sc) {
  const WAVEMODEL_DEF& w = g_wm;
  t = ss = sc = 0.0;
  for (int j = w.jstart; j <= w.wmndw; ++j)
    for (int i = 1; i <= w.wmnfw; ++i) {
      const double v = e(i, j);
      t += v;
      ss += v * w.wmsinth(j);
      sc += v * w.wmcosth(j);
    }
}

// Further points of a nested record, their average, the boundary rows' factors and shifts, and
// the rotation from the producing grid. False at the end of the input.
bool nested_points() {
  WAVEMODEL_DEF& w = g_wm;
  // The first point is already in wmspec when this runs; the others follow in the same file, which
  // is the second one if pass 2 has a spectrum of its own.
  TextInFile& f = w.ipass == 2 && w.ispec2 == 1 ? w.spec2in : w.specin;
  const int n = w.nspecw;
  ensure_points(n + 2);
  static std::vector<double> T, A;
  T.assign(static_cast<size_t>(n) + 3, 0.0);
  A.assign(static_cast<size_t>(n) + 3, 0.0);
  double t = 0.0, ss = 0.0, sc = 0.0, sst = 0.0, sct = 0.0;
  plane_sums([&](int i, int j) { return w.wmspec(i, j); }, t, ss, sc);
  T[1] = t;
  A[1] = std::atan2(ss, sc);
  sst += ss;
  sct += sc;
  // Plane 1 of the column spectrum serves as scratch space for one point at a time, so whatever it
  // held before is lost.
  auto S = [&](int i, int j) -> float& { return w.wmspcol(1, i, j); };
  for (int k = 2; k <= n; ++k) {
    NestHeader h;
    w.wmnesth(k) = 0.0f;
    if (!read_nest_header(f, h)) return false;
    float* dst[3] = {&w.wmnestx(k), &w.wmnesty(k), &w.wmnesth(k)};
    for (int q = 4; q + 1 < h.n; ++q) *dst[q - 4] = h.v[q];
    if (h.n == 8) {
      if (std::fabs(w.wmnesth(k)) > 900.0f) w.wmnesth(k) = 0.0f;
      set_date_index(h.date);
      if (w.wmidate1 <= 0) w.wmidate2 = std::max({w.wmidate2, w.itms, w.iidate});
    }
    // Across the points the highest speed and level win, and the lowest peak frequency, except
    // that in pass 2 the last point's frequency replaces the others.
    if (h.n >= 2) w.wmwspd = std::max(w.wmwspd, h.v[0]);
    if (h.n >= 4) w.wmfp = w.ipass == 2 ? h.v[2] : std::min(w.wmfp, h.v[2]);
    if (h.n >= 5) w.wmwlev = std::max(w.wmwlev, h.v[3]);
    for (int i = 1; i <= w.wmdimf; ++i)
      for (int j = 1; j <= w.wmdimd; ++j) S(i, j) = 0.0f;
    if (!read_matrix_into(f, [&](int i, int j, float v) { S(i, j) = v; })) return false;
    if (w.wmhin < 0.001f) S(w.wmnfw, (w.wmndw + 1) / 2) = 1.0f;
    // Later points need the same folding that wave_spectrum_bins gave the first. It works in place
    // because target bin m never lies beyond the first source bin (m - 1) * K + 1, so no unread
    // value is overwritten.
    if (w.ifast == 2) {
      const int K = w.wmnd / w.wmndw;
      for (int i = 1; i <= w.wmnfw; ++i)
        for (int m = 1; m <= w.wmndw; ++m) {
          float s = 0.0f;
          for (int j = (m - 1) * K + 1; j <= m * K; ++j) s += S(i, j);
          S(i, m) = s;
        }
      // Offsets the wider bins: from 35 to 7 bins the factor is 8 / 36, while the width grows from
      // 5 to 22.5 degrees, so energy times width is unchanged.
      const float c = static_cast<float>(w.wmndw + 1) / static_cast<float>(w.wmnd + 1);
      for (int i = 1; i <= w.wmdimf; ++i)
        for (int j = 1; j <= w.wmdimd; ++j) S(i, j) *= c;
    }
    for (int j = w.jstart; j <= w.wmndw; ++j)
      for (int i = 1; i <= w.wmnfw; ++i) w.wmspec(i, j) += S(i, j);
    plane_sums([&](int i, int j) { return S(i, j); }, t, ss, sc);
    T[static_cast<size_t>(k)] = t;
    A[static_cast<size_t>(k)] = std::atan2(ss, sc);
    sst += ss;
    sct += sc;
  }
  // The angle comes from the summed sine and cosine moments, so points with more energy weigh more
  // and no angles are averaged directly.
  const double am = std::atan2(sst, sct);
  for (int j = w.jstart; j <= w.wmndw; ++j)
    for (int i = 1; i <= w.wmnfw; ++i) w.wmspec(i, j) /= static_cast<float>(n);
  double tm = 0.0, h2 = 0.0;
  for (int k = 1; k <= n; ++k) {
    tm += T[static_cast<size_t>(k)] / n;
    h2 += static_cast<double>(w.wmnesth(k)) * w.wmnesth(k) / n;
  }
  for (int k = 1; k <= n; ++k) {
    // The shift is the point's deviation from the mean direction, counted in bins: 10 degrees off
    // with 5-degree bins gives 2. The factor is its energy relative to the mean, or 1 when there
    // is no energy at all.
    w.wmnestsh(k) = static_cast<float>((A[static_cast<size_t>(k)] - am) / w.wmdth);
    w.wmnestef(k) = tm > 0.0 ? static_cast<float>(T[static_cast<size_t>(k)] / tm) : 1.0f;
  }
  // Root mean square of the point heights, so 1 and 2 give about 1.58. It is the height target
  // that wave_spectrum_bins scales to, unless it is below 1.0e-4.
  w.wmhbmax = static_cast<float>(std::sqrt(h2));

  // Boundary end points take the factor and shift of the nearest nest point.
  float L = 0.0f;
  for (int j = 1; j <= w.wmnj; ++j) L += w.wmdy(j);
  w.wmnestx(n + 1) = w.wmx0;
  w.wmnesty(n + 1) = w.wmy0;
  w.wmnestx(n + 2) = w.wmx0 - L * w.wmsinaz;
  w.wmnesty(n + 2) = w.wmy0 + L * w.wmcosaz;
  for (int e = n + 1; e <= n + 2; ++e) {
    // bd = -1 means that no point has been measured yet; of equally near points the first is kept.
    int best = 1;
    double bd = -1.0;
    for (int k = 1; k <= n; ++k) {
      const double dx = w.wmnestx(e) - w.wmnestx(k), dy = w.wmnesty(e) - w.wmnesty(k);
      const double d2 = dx * dx + dy * dy;
      if (bd < 0.0 || d2 < bd) {
        bd = d2;
        best = k;
      }
    }
    w.wmnestef(e) = w.wmnestef(best);
    w.wmnestsh(e) = w.wmnestsh(best);
  }
  // Factor and shift of each boundary row.
  double s = 0.0;
  for (int j = 1; j <= w.wmnj; ++j) {
    if (w.ipass != 2) {
      // Distance along the boundary from its start: rows of width 10 give 5, 15 and 25. In pass 2
      // the widths are taken from the other end, because its rows run the opposite way.
      s = j == 1 ? w.wmdy(1) / 2.0 : s + w.wmdy(j - 1);
    } else {
      s = j == 1 ? w.wmdy(w.wmnj) / 2.0 : s + w.wmdy(w.wmnj + 2 - j);
    }
    double x = 0.0, y = 0.0;
    if (w.ipass != 2) {
      x = w.wmx0 - s * w.wmsinaz;
      y = w.wmy0 + s * w.wmcosaz;
    } else {
      // Pass 2 starts at the corner diagonally opposite the origin and walks back: with an azimuth
      // of 0 the point is (wmx0 + wmxlen, wmy0 + wmylen - s).
      x = w.wmx0 + w.wmxlen * w.wmcosaz - w.wmylen * w.wmsinaz + s * w.wmsinaz;
      y = w.wmy0 + w.wmxlen * w.wmsinaz + w.wmylen * w.wmcosaz - s * w.wmcosaz;
    }
    double sw = 0.0, sf = 0.0, sh = 0.0;
    bool near = false;
    for (int k = 1; k <= n + 2 && !near; ++k) {
      const double dx = x - w.wmnestx(k), dy = y - w.wmnesty(k);
      const double d2 = dx * dx + dy * dy;
      // Closer than 5 length units to a point, the row copies that point's values and the search
      // ends. This also keeps a zero distance out of the divisions below.
      if (d2 < 25.0) {
        w.wmroww1(j) = w.wmnestef(k);
        w.wmroww4(j) = w.wmnestsh(k);
        near = true;
      } else {
        // Weights fall with the squared distance: points 10 and 20 away get 0.01 and 0.0025, which
        // is 80 and 20 percent. At least the two end points take part, so sw is positive if no
        // point was near.
        sw += 1.0 / d2;
        sf += w.wmnestef(k) / d2;
        sh += w.wmnestsh(k) / d2;
      }
    }
    if (!near) {
      w.wmroww1(j) = static_cast<float>(sf / sw);
      w.wmroww4(j) = static_cast<float>(sh / sw);
    }
  }

  // Rotation from the producing grid's azimuth.
  float R = w.nestazim - w.wmazimuth;
  // Takes the full difference, before R is wrapped for the bin shift.
  w.wmwdir += R;
  if (R > 360.0f) R -= 360.0f;
  if (R < -360.0f) R += 360.0f;
  const int N = w.ifast == 2 ? w.wmndw : w.wmnd;
  // Degrees become bins at (N + 1) / 180 per degree. With N = 35, R = 12 gives b = 2.4, so kb = 2
  // and fr = 0.4; the cast truncates towards zero, so -2.4 gives -2 and -0.4.
  const float b = R * static_cast<float>(N + 1) / 180.0f;
  if (std::fabs(b) < 0.01f) return true;
  console_line(" ");
  console_line("Child Grid total rotation bin(s) =" + fmt::list_int(std::lround(b)));
  console_line(" ");
  const int kb = static_cast<int>(b);
  float fr = b - static_cast<float>(kb);
  static std::vector<float> row;
  row.assign(static_cast<size_t>(w.wmndw) + 2, 0.0f);
  for (int i = 1; i <= w.wmnfw; ++i) {
    if (kb != 0) {
      std::fill(row.begin(), row.end(), 0.0f);
      // Energy moved past either end piles up in the end bin, so the whole-bin shift keeps each
      // frequency's total.
      for (int j = w.jstart; j <= w.wmndw; ++j)
        row[static_cast<size_t>(std::min(std::max(j + kb, w.jstart), w.wmndw))] += w.wmspec(i, j);
      for (int j = w.jstart; j <= w.wmndw; ++j) w.wmspec(i, j) = row[static_cast<size_t>(j)];
    }
    if (std::fabs(fr) >= 0.01f) {
      // The blend reads neighbours that the loop has already overwritten in wmspec, so it works
      // from this copy. For fr = 0.4 a bin keeps 0.6 of its own value and takes 0.4 from the bin
      // below.
      for (int j = w.jstart; j <= w.wmndw; ++j) row[static_cast<size_t>(j)] = w.wmspec(i, j);
      auto E = [&](int j) { return row[static_cast<size_t>(j)]; };
      if (fr > 0.0f) {
        w.wmspec(i, w.jstart) = (1.0f - fr) * E(w.jstart);
        for (int j = w.jstart + 1; j <= w.wmndw; ++j) w.wmspec(i, j) = fr * E(j - 1) + (1.0f - fr) * E(j);
      } else {
        const float q = -fr;
        for (int j = w.jstart; j <= w.wmndw - 1; ++j) w.wmspec(i, j) = (1.0f - q) * E(j) + q * E(j + 1);
        w.wmspec(i, w.wmndw) = (1.0f - q) * E(w.wmndw);
      }
    }
  }
  return true;
}

}  // namespace

// Frequency widths from the working list: centred differences, the end widths copied.
void wave_frequency_widths() {
  WAVEMODEL_DEF& w = g_wm;
  const int n = w.wmnfw;
  // Frequencies 0.05, 0.06 and 0.08 give the middle one a width of 0.015.
  for (int i = 2; i <= n - 1; ++i) w.wmdf(i) = (w.wmfreq(i + 1) - w.wmfreq(i - 1)) / 2.0f;
  if (n >= 3) {
    w.wmdf(1) = w.wmdf(2);
    w.wmdf(n) = w.wmdf(n - 1);
  } else if (n == 2) {
    w.wmdf(1) = w.wmdf(2) = w.wmfreq(2) - w.wmfreq(1);
  }
  for (int i = 1; i <= n; ++i) w.wmdf0(i) = w.wmdf(i);
}

// Has to run before a record is read, because the spectrum and direction arrays get their sizes
// here. The counts are checked first, so an unusable header does not reach the resizing.
void wave_read_spectrum_header() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.specin;
  {
    TextListReader r(f);
    if (!r.integer(w.wmnf) || !r.integer(w.wmnd))
      wave_read_error(f, "Header of the boundary spectrum file (nf nd) expected");
    if (w.ibnd != 0 && (!r.integer(w.nspec1) || !r.real(w.nestazim)))
      wave_read_error(f, "Header of the nested boundary spectrum file (nf nd nspec azimuth) expected");
  }
  if (w.ibnd != 0) {
    if (w.nspec1 < 1) header_error(f, "at least 1 spectrum per record is needed");
    // Azimuths on both sides of north are brought into one range: 5 against 350 becomes 365, so
    // the later rotation is 15 degrees and not -345.
    if (std::fabs(w.nestazim) <= 10.0f && w.wmazimuth >= 330.0f) w.nestazim += 360.0f;
    if (w.nestazim >= 330.0f && std::fabs(w.wmazimuth) <= 10.0f) w.nestazim -= 360.0f;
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
      // Written as negated comparisons so that NaN is rejected too. The ascending order keeps the
      // widths in wave_frequency_widths positive.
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
  w.wmdimout = std::abs(w.kout) + std::max(w.inest, 0);
  for (Array1<float>* a : {&w.wmfreq0, &w.wmfreq, &w.wmdf, &w.wmdf0, &w.wmspec1d})
    a->resize(w.wmdimf);
  for (int i = 1; i <= w.wmnf; ++i) w.wmfreq0(i) = freq[static_cast<size_t>(i - 1)];
  w.wmspec.resize(w.wmdimf, w.wmdimd);
  for (Array1<float>* a : {&w.wmwsprd, &w.wmtheta, &w.wmsinth, &w.wmcosth}) a->resize(w.wmdimd);
  w.wmspcol.resize(w.wmdimj2, w.wmdimf, w.wmdimd);
}

// Rejoins the parts made by set_date_index. When the last five digits start with a zero, one digit
// moves over from the front part to keep it: 2023011 and 1200 become 202301 and 101200.
std::string wave_date_index(int idate1, int idate2) {
  if (idate1 > 0 && idate2 >= 10000) return fmt::I(idate1, 8) + fmt::I(idate2, 5);
  if (idate1 > 0) return fmt::I(idate1 / 10, 7) + fmt::I((idate1 % 10) * 100000 + idate2, 6);
  return fmt::I(idate2, 8);
}

bool wave_read_spectrum_record() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.specin;
  if (w.ibnd != 0) return read_nested_record();
  {
    TextListReader h(f);
    // Input that ends before the date is the normal end and returns quietly; one that ends later
    // in the header or in the matrix also prints a message.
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
  if (w.wmfp < 0.0f) wave_read_error(f, "Negative peak frequency in the record header");
  if (!std::isfinite(w.wmdate) || std::fabs(w.wmdate) > 1.0e15)
    wave_read_error(f, "Date value out of range in the record header");

  // The index must be split before show_date_index adjusts and prints it, and that call also
  // restores the unturned grid before the record is used.
  set_date_index(w.wmdate);
  show_date_index();
  return read_matrix(f, w.wmspec);
}

// Turns the matrix just read into the working spectrum: bin widths, frequency list, folding, seed,
// nested points and height target, in that order. Returns false only when nested_points runs out
// of input.
bool wave_spectrum_bins() {
  WAVEMODEL_DEF& w = g_wm;
  const bool full = w.iview > 0;
  if (w.ipass != 2 || w.ispec2 == 1) {
    w.wmdth = 180.0f / static_cast<float>(w.wmnd + 1);
    // Here the bins fill the whole half circle: 35 bins are 180 / 35 degrees wide instead of 5.
    // The energies are multiplied by 35 / 36, so energy times width stays the same.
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
  // Under wind and almost without waves, the list is made to start at exactly 0.1: 0.06, 0.08,
  // 0.12, 0.15 is cut to 0.12, 0.15 and then becomes 0.1, 0.12, 0.15. The inserted entry fits
  // because the arrays hold three more than the file's count.
  if (w.ibnd <= 0 && w.wmhin < 0.02f && w.wmwspd >= 0.1f) {
    int k = 0;
    for (int i = 1; i <= w.wmnfw && k == 0; ++i)
      if (w.wmfreq(i) >= 0.1f) k = i;
    // The list must stay ascending with at least two entries: without a frequency of 0.1 Hz or
    // more, or with only the last one at exactly 0.1 Hz, it is left alone.
    if (k > 0 && !(k == w.wmnfw && w.wmfreq(k) == 0.1f)) {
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
  }
  // Pass 1 becomes pass 0 when the wind is weak or blows within about 72.5 degrees of the local x
  // axis, where the cosine exceeds 0.3.
  if (w.iview == 1 && w.ipass == 1 &&
      (w.wmwspd < 2.0f || std::cos(w.wmwdir * w.wmrad) > 0.3f))
    w.ipass = 0;
  // The test is true for speeds between about 0.01 and 0.99, which are raised to 1.0.
  if (w.wmhin < 0.01f && std::fabs(w.wmwspd - 0.5f) < 0.49f) w.wmwspd = 1.0f;
  if (full && std::fabs(w.wmwspd - 0.5f) < 0.49f) w.wmwspd = 1.0f;

  // Folding is limited to 35 bins because both 7 and 5 divide that evenly, in groups of 5 or 7.
  // The sums go through plane 1 of wmspcol, and the bins above wmndw are then cleared.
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
    // Tells nested_points to fold the further points and to count its rotation in the new bins.
    w.ifast = 2;
    console_line("New Total Direction Bins =" + fmt::list_int(w.wmndw));
  }
  const float th0 = w.wmhpi + (full ? w.wmdth / 2.0f : 0.0f);
  for (int j = 1; j <= w.wmndw; ++j) {
    // Without full, 35 bins of 5 degrees run from -85 to 85 with bin 18 at 0. With full, the
    // half-width offset puts the angles at the bin centres.
    w.wmtheta(j) = static_cast<float>(j) * w.wmdth - th0;
    w.wmcosth(j) = std::cos(w.wmtheta(j));
    w.wmsinth(j) = std::sin(w.wmtheta(j));
  }

  // Empty-spectrum seed from the wind.
  double sum = 0.0;
  for (int j = w.jstart; j <= w.wmndw; ++j)
    for (int i = 1; i <= w.wmnfw; ++i) sum += w.wmspec(i, j);
  if (sum < 1.0e-4) {
    // The lower bound on the speed avoids a division by zero, and a calm record then gets the cap
    // of 0.36. The seed goes into the first frequency above fs, or into the last one if none is
    // higher.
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

  const bool read = w.ipass != 2 || w.ispec2 == 1;  // the pass read a record of its own
  // Can only run now, because it needs the bin width, sines, cosines and folding set above. The
  // peak and height below then describe the averaged and rotated spectrum.
  if (w.ibnd != 0 && read && !nested_points()) return false;

  // Peak direction, height and its target.
  int p = w.jstart;
  double best = -1.0;
  for (int j = w.jstart; j <= w.wmndw; ++j) {
    double s = 0.0;
    for (int i = 1; i <= w.wmnfw; ++i) s += w.wmspec(i, j);
    // The strict comparison keeps the lowest of equal bins, and the start at -1 lets an all-zero
    // spectrum settle on jstart.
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
  if (w.iview == 1 && w.ipass == 2) w.wmhbmax = w.wmhbmax0;
  if (w.wmhbmax < 1.0e-4f) w.wmhbmax = w.wmhin;
  // Energy goes with the square of the height: a target of 1 against a height of 2 gives a factor
  // of 0.25. With ibnd > 0 the spectrum may also be scaled up, otherwise only down.
  if ((w.ibnd > 0 || w.wmhin > w.wmhbmax) && w.wmhin > 0.0f) {
    const float c = (w.wmhbmax / w.wmhin) * (w.wmhbmax / w.wmhin);
    for (int j = w.jstart; j <= w.wmndw; ++j)
      for (int i = 1; i <= w.wmnfw; ++i) w.wmspec(i, j) *= c;
    w.wmhin = w.wmhbmax;
  }
  return true;
}

// Loads only the first point of the second file; nested_points reads the others. A header with
// fewer than eight values leaves the earlier wind, frequency and coordinates in place, but the
// matrix is still read.
bool wave_read_second_spectrum() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.spec2in;
  NestHeader h;
  ensure_points(std::max(w.nspecw, 1) + 2);
  if (!read_nest_header(f, h)) {
    end_of_spectrum();
    return false;
  }
  if (h.n == 8) {
    w.wmnestx(1) = h.v[4];
    w.wmnesty(1) = h.v[5];
    w.wmnesth(1) = std::fabs(h.v[6]) > 900.0f ? 0.0f : h.v[6];
    if (std::fabs(h.v[0]) < 0.001f) {
      w.wmwspd = 0.0f;
      w.wmwdir = 0.0f;
    } else {
      w.wmwspd = h.v[0];
      w.wmwdir = h.v[1];
    }
    // A frequency near zero counts as not given, so the earlier one stays.
    if (std::fabs(h.v[2]) > 0.001f) w.wmfp = h.v[2];
    // Repeats the wind rule of show_date_index, which is not called here, and must follow the
    // assignment of the speed above.
    if (w.iprpw == 1 || w.iprpw == -2) w.wmwspd = 0.0f;
    console_line("Wave Spc Input Index =" + fmt::list_double(h.date));
  }
  return read_matrix(f, w.wmspec);
}

}  // namespace tqr
