// Hiding and exposure: single-class formulas of the factor on the critical condition for motion
// (d the class diameter, dm or dref the mixture's size; any one length unit).
#pragma once

namespace tqr {

float HIDEXP_EGIAZAROFF(float d, float dm);
float HIDEXP_ASHIDA_MICHIUE(float d, float dm);
float HIDEXP_HAYASHI(float d, float dm);
float HIDEXP_PARKER(float d, float dref, float m);
// Ratio of the hidden to the exposed probability of class k (1-based) among n classes with
// diameters diam[0..n-1] and fractions p[0], p[stride], ..., to the power m.
float HIDEXP_WU(int n, const float* diam, int k, const float* p, float m, long stride = 1);
float HIDEXP_DAY(float d16, float dm, float d84, float d);
float HIDEXP_PROFFITT_SUTHERLAND(float theta, float dm, float d);

// Per-cell drivers: varsigma of every active cell and class from the mixing layer.
void HIDEXPEGIAZAROFF();
void HIDEXPASHIDAMICHIUE();
void HIDEXPHAYASHI();
void HIDEXPPARKER();
void HIDEXPWU();

}  // namespace tqr
