// Start-up and single-cell relations of the legacy sediment family's Watanabe and Lund-VANT rates
// (explicit_legacy_rates.cpp, explicit_legacy_bed.cpp).
#pragma once

namespace tqr {

// Start-up of the legacy family, after the explicit settings: checks the Watanabe coefficient,
// warns that THETA_CRITICAL has no effect, gives every cell a grain size and the hard-bottom list
// when the sediment model did not, and fixes the repose slope of the rate avalanching.
void EXP_LEGACY_START();

// Watanabe wave friction factor of the relative orbital excursion a (at least 1).
float EXP_WATANABE_FW(float a);

// Watanabe transport of one cell (m2/s along x and y): depth h, cell velocities u and v, grain size
// d50; with waves (T > 0 and L > 0) the height H, period T and length L raise the stress. Cells
// of depth hdry or less, or where 12 h / ks is 1 or less, get 0.
void EXP_WATANABE_CELL(float h, float u, float v, float d50, bool waves, float H, float T, float L,
                       float& qx, float& qy);

}  // namespace tqr
