// Orientation of a forcing record: the origin corner chosen so that the record's waves or wind
// enter through local column 1, the one table that maps input cells, widths and vectors onto the
// local grid, the calm-record shortcut and the depth of the pass.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "waves/wavemodel.h"

namespace tqr {

// Local column 1 is the input side I = 1, J = 1, I = ni0 or J = nj0 for imod 0, 1, 2 and 3. With
// ni0 = 4 and nj0 = 3, local (1, 1) under imod 1 is input (4, 1). Indices are not checked; under 1
// and 3, i runs to nj0 and j to ni0.
void wave_input_cell(int imod, int i, int j, int& I, int& J) {
  const int ni0 = g_wm.ni0, nj0 = g_wm.nj0;
  switch (imod) {
    case 1: I = ni0 + 1 - j; J = i; break;
    case 2: I = ni0 + 1 - i; J = nj0 + 1 - j; break;
    case 3: I = j; J = nj0 + 1 - i; break;
    default: I = i; J = j; break;
  }
}

// Exact inverse of wave_input_cell, so a changed case there needs the matching change here. Under
// imod 1 with ni0 = 4, input (2, 3) gives local (3, 3), which maps back to I = 4 + 1 - 3 = 2 and J
// = 3.
void wave_local_cell(int imod, int I, int J, int& i, int& j) {
  const int ni0 = g_wm.ni0, nj0 = g_wm.nj0;
  switch (imod) {
    case 1: i = J; j = ni0 + 1 - I; break;
    case 2: i = ni0 + 1 - I; j = nj0 + 1 - J; break;
    case 3: i = nj0 + 1 - J; j = I; break;
    default: i = I; j = J; break;
  }
}

// The signs follow the index reversals of the cell map: under imod 1 local i grows with J, so u =
// V, while j grows against I, so v = -U.
void wave_local_vector(int imod, float U, float V, float& u, float& v) {
  switch (imod) {
    case 1: u = V; v = -U; break;
    case 2: u = -U; v = -V; break;
    case 3: u = -V; v = U; break;
    default: u = U; v = V; break;
  }
}

// Local column i lies on an input row under imod 1 and 3, hence wmdy there; the index is reversed
// wherever wave_input_cell reverses it.
float wave_local_dx(int imod, int i) {
  const WAVEMODEL_DEF& w = g_wm;
  switch (imod) {
    case 1: return w.wmdy(i);
    case 2: return w.wmdx(w.ni0 + 1 - i);
    case 3: return w.wmdy(w.nj0 + 1 - i);
    default: return w.wmdx(i);
  }
}

float wave_local_dy(int imod, int j) {
  const WAVEMODEL_DEF& w = g_wm;
  switch (imod) {
    case 1: return w.wmdx(w.ni0 + 1 - j);
    case 2: return w.wmdy(w.nj0 + 1 - j);
    case 3: return w.wmdx(j);
    default: return w.wmdy(j);
  }
}

namespace {

// Zero and negative values stay out of the mean. The fallback of 10.0 when none is positive also
// keeps a zero divisor out of the turn factors.
float positive_mean(int n, auto&& value) {
  double s = 0.0;
  int k = 0;
  for (int m = 1; m <= n; ++m)
    if (value(m) > 0.0f) {
      s += value(m);
      ++k;
    }
  return k > 0 ? static_cast<float>(s / k) : 10.0f;
}

float spectrum_height() {
  const WAVEMODEL_DEF& w = g_wm;
  double s = 0.0;
  for (int j = w.jstart; j <= w.wmndw; ++j)
    for (int i = 1; i <= w.wmnfw; ++i) s += static_cast<double>(w.wmspec(i, j)) * w.wmdf(i);
  return 4.0f * std::sqrt(static_cast<float>(std::max(0.0, w.wmdth * s)));
}

// Quarter turn of the spectrum: towards lower bins (down) or higher bins, scaled by c.
void quarter_turn(bool down, float c) {
  WAVEMODEL_DEF& w = g_wm;
  const int n = (w.wmndw + 1) / 2;
  for (int k = 1; k <= w.wmnfw; ++k) {
    if (down) {
      // The shift works in place because each bin is read before it is overwritten: ascending
      // here, descending in the other branch. With 35 bins n is 18, so bins 19 to 35 move to 1 to
      // 17 and the rest become zero.
      for (int m = 1; m <= w.wmndw; ++m)
        w.wmspec(k, m) = m <= w.wmndw - n ? c * w.wmspec(k, m + n) : 0.0f;
    } else {
      for (int m = w.wmndw; m >= 1; --m)
        w.wmspec(k, m) = m > n ? c * w.wmspec(k, m - n) : 0.0f;
    }
  }
  w.wmhin = spectrum_height();
}

void calm_record() {
  WAVEMODEL_DEF& w = g_wm;
  for (int j = 1; j <= w.wmdimj2; ++j)
    for (int i = 1; i <= w.wmdimi2; ++i) w.wmdtot(i, j) = w.wmbathy(i, j) + w.wmwlev;
  w.wmnic = w.wmni;
  w.wmnjc = w.wmnj;
  w.wmhs.fill(0.01f);
  w.wmper.fill(1.0f);
  w.wmdir.fill(0.0f);
  w.wmhgtref.fill(0.0f);
  w.wmperref.fill(1.0f);
  w.wmdirref.fill(0.0f);
  for (int i = 1; i <= w.wmni; ++i) {
    std::cout << ff_line("Column " + fmt::I0(i)) << '\n'
              << ff_line("Average wave height = " + fmt::F(0.01, 10, 4)) << '\n';
  }
  std::cout.flush();
}

// Depth rules of the pass on the local grid.
void depth_rules() {
  WAVEMODEL_DEF& w = g_wm;
  const int ni = w.wmni, nj = w.wmnj;
  auto d = [&](int i, int j) -> float& { return w.wmdtot(i, j); };
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i)
      if (d(i, j) <= -0.01f) d(i, j) = -2.0002f;
  if (w.wmwspd >= 0.1f && w.wmhin < 0.005f) {
    // The -100 lasts only until the floor below lifts it, which leaves the whole of column 1 at
    // exactly 0.01.
    for (int j = 1; j <= nj; ++j) d(1, j) = -100.0f;
    w.wmthpk = w.wmthpk2 = w.wmwdir * w.wmrad;
  }
  for (int j = 1; j <= nj; ++j) d(1, j) = std::max(d(1, j), 0.01f);
  // A shallow or dry cell between two non-negative neighbours takes their mean, so 2.0 and 3.0
  // give 2.5, but never less than 0.01.
  for (int j = 2; j <= nj - 1; ++j)
    if (d(ni, j) < 0.01f && d(ni, j - 1) >= 0.0f && d(ni, j + 1) >= 0.0f)
      d(ni, j) = std::max(0.01f, (d(ni, j - 1) + d(ni, j + 1)) / 2.0f);
  if (nj >= 2) {
    if (d(ni, nj) > 0.0f && d(ni, nj - 1) <= 0.0f) d(ni, nj) = 0.0f;
    if (d(ni, 1) > 0.0f && d(ni, 2) <= 0.0f) d(ni, 1) = 0.0f;
    for (int i = 2; i <= ni; ++i) {
      if (d(i, 1) >= 0.01f && d(i, 2) < 0.01f) d(i, 1) = 0.0f;
      if (d(i, nj) >= 0.01f && d(i, nj - 1) < 0.01f) d(i, nj) = 0.0f;
    }
  }
  if (nj >= 3) {
    // Must precede the next loop: a neighbour at 0.005 becomes 0 here and then meets the <= 0
    // tests there.
    for (int j = 2; j <= nj - 1; ++j)
      for (int i = 2; i <= ni; ++i)
        if (d(i, j) >= 0.0f && d(i, j) < 0.01f) d(i, j) = 0.0f;
    for (int j = 2; j <= nj - 1; ++j)
      for (int i = 2; i <= ni; ++i)
        if (d(i, j) >= 0.01f && d(i, j - 1) <= 0.0f && d(i, j + 1) <= 0.0f) d(i, j) = 0.0f;
  }
  std::cout << " \n";
}

}  // namespace

// Returns false when calm_record has already filled the results, true when the local grid is ready
// for a pass. The cell counts must come in unturned, because they are swapped below for imod 1 and
// 3.
bool wave_orient_record() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.ipass != 2) {
    const std::string l =
        ff_line("Original 4*sqrt(E) :" + fmt::list_real(w.wmhin) + " m");
    wave_copied_line(l);
    console_line("isteer,iidate =" + fmt::list_int(w.isteer) + fmt::list_int(w.iidate));
    w.wsmag = w.wmwspd;
    console_line("Wsmag =" + fmt::list_real(w.wsmag));
    // A speed of 1.0 passes each 0.1 test below, so such a record cannot take the calm shortcut;
    // wsmag has already kept the speed that was read.
    if (w.iwindf > 0) w.wmwspd = 1.0f;
    if (w.wmwspd < 0.1f && w.isteer == 0 && w.wmhin < w.wmhcalm) {
      w.calm = true;
      calm_record();
      return false;
    }
  }

  if (w.ipass == 2) {
    console_line(" ");
    console_line("*** Set Local Upper-Right Corner as Origin");
    w.imod = 2;
  } else if (w.ipass == 0) {
    if (w.ibnd > 0 && w.wmhin < 0.01f) w.wmhin = 0.02f;
    if (w.wmwspd >= 0.1f && w.wmhin < 0.01f) w.iprpw = 2;
    if (w.wmwspd >= 0.1f && w.iprpw == 2) {
      if (w.wmwdir > 180.0f) w.wmwdir -= 360.0f;
      if (w.wmwdir < -180.0f) w.wmwdir += 360.0f;
      const int ni0 = w.ni0, nj0 = w.nj0;
      const float d1 = positive_mean(nj0, [&](int J) { return w.wmbathy(1, J); });
      bool turned = true;
      // The sectors are centred on 0, 90 and -90 degrees. Exactly 45 stays in the first, exactly
      // 135 falls to the half turn, and 270 has become -90 above.
      if (std::fabs(w.wmwdir) <= 45.0f) {
        console_line("*** Set Local Lower-Left Corner as Origin");
        w.imod = 0;
        turned = false;
      } else if (std::fabs(w.wmwdir - 90.0f) < 45.0f) {
        console_line("*** Set Local Lower-Right Corner as Origin");
        w.imod = 1;
        w.wmwdir -= 90.0f;
        const float d2 = positive_mean(ni0, [&](int I) { return w.wmbathy(I, 1); });
        // The factor only lowers energy: mean depths d2 = 4 on the new entry side and d1 = 16 on
        // the old one give 0.5.
        quarter_turn(true, std::min(1.0f, std::sqrt(d2 / d1)));
      } else if (std::fabs(w.wmwdir + 90.0f) < 45.0f) {
        console_line("*** Set Local Upper-Left Corner as Origin");
        w.imod = 3;
        w.wmwdir += 90.0f;
        const float d2 = positive_mean(ni0, [&](int I) { return w.wmbathy(I, nj0); });
        quarter_turn(false, std::min(1.0f, std::sqrt(d2 / d1)));
      } else {
        console_line("*** Set Local Upper-Right Corner as Origin");
        w.imod = 2;
        // The direction is now relative to the turned axis: 170 becomes -10 and -170 becomes 10.
        w.wmwdir = (w.wmwdir < 0.0f ? w.wmwdir + 360.0f : w.wmwdir) - 180.0f;
        w.wmspec.fill(0.0f);
        w.wmhin = 0.0f;
      }
      if (turned) console_line("Original 4*sqrt(E) =" + fmt::list_real(w.wmhin) + " m");
    }
    console_line(" ");
  }
  w.wmhstart = w.wmhin;

  // Depth and cell widths of the pass in its orientation.
  if (w.imod == 1 || w.imod == 3) std::swap(w.wmni, w.wmnj);
  for (int j = 1; j <= w.wmnj; ++j)
    for (int i = 1; i <= w.wmni; ++i) {
      int I = 0, J = 0;
      wave_input_cell(w.imod, i, j, I, J);
      w.wmdtot(i, j) = w.wmbathy(I, J) + w.wmwlev;
      w.wmcode(i, j) = 1;
    }
  for (int i = 1; i <= w.wmni; ++i) w.wmdxw(i) = wave_local_dx(w.imod, i);
  for (int j = 1; j <= w.wmnj; ++j) w.wmdyw(j) = wave_local_dy(w.imod, j);
  // Needs the finished local depths, because its rules treat local column 1 and the last column
  // differently from the rest.
  depth_rules();
  return true;
}

}  // namespace tqr
