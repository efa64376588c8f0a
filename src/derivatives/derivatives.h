// Gradient operators and their evaluation.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "utilities/array.h"

namespace tqr {

// A gradient operator: per cell an x and a y stencil of member cells and weights.
struct GRADCOEF_TYPE {};

// Gradient method names by code 0..8 and slope-limiter names by code 0..8, as the summaries
// print them and the cards give them.
inline constexpr std::array<std::string_view, 9> gradmethname = {
    "HYBRID", "CBGG", "CBGGCR", "CBGGFR", "CBGGLR", "NBGG", "CBWLSFS", "CBWLSNS", "CBFD"};
inline constexpr std::array<std::string_view, 9> limitername = {
    "NONE", "MINMOD", "VAN_LEER", "VAN_ALBADA", "MUSCL", "BJ", "BJV", "LCD", "LCDV"};

struct DER_DEF {
  int ngradmeth = 2;  // gradient method (gradmethname)
  int nlim = 0;       // slope limiter, 0 none .. 8 (limitername)
  GRADCOEF_TYPE goa;  // whole-grid operator
};
extern DER_DEF g_der;

void DER_DEFAULT();
void DER_CARDS(const std::string& card, bool& found);
void DER_INIT();
// Cell gradients of a per-cell field; limiter 0 means none.
void DER_GRAD_EVAL(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& values,
                   Array1<float>& dvdx, Array1<float>& dvdy);

}  // namespace tqr
