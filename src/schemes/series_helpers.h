// Serial helpers for one-dimensional series: centred moving average, smoothing of amplitude and
// angle pairs as vectors, their vector mean, a box-kernel smoother on a renormalised convolution
// and the principal axes of a two-variable sample.
//
// Arrays are pointers to the first element, addressed 1..n (element i is ptr[i - 1]). Angles are
// in radians. Series are smoothed in place.
#pragma once

namespace tqr {

// nit passes of a centred moving average of odd width nw over x(1..n); an even nw is raised to
// nw + 1 first (and kept in the caller's variable). Near the ends the window shrinks
// symmetrically, so the first and last values stay as they are.
void MOVING_AVERAGE(int nit, int& nw, int n, float* x);
// Smooths the vectors (amp cos ang, amp sin ang) component by component and writes back their
// lengths and angles (angles in (-pi, pi]).
void SMOOTHAMPDIR(int nit, int& nw, int n, float* amp, float* ang);
// Vector mean of the n pairs: its length and its angle in [0, 2 pi). No pairs give zeros.
void AVGAMPDIR(int n, const float* amp, const float* ang, float& ampavg, float& angavg);
// nit passes of CONV1D with a box kernel of nw weights 1/nw (nw >= 1).
void SMOOTH1D(int nit, int nw, int n, float* x);
// Convolves x(1..n) with w(1..nw), dividing by the weights that overlap the series, and copies
// the centred part back into x. Needs nw >= 1.
void CONV1D(int nw, const float* w, int n, float* x);
// Principal axes of the sample (x(i), y(i)): axis angles theta1 and theta1 + pi, variances along
// them (lam1 >= lam2) and the correlation coefficient. Needs n >= 2.
void PCA(int ndim, int n, const float* x, const float* y, float& theta1, float& theta2, float& lam1,
         float& lam2, float& corr);

}  // namespace tqr
