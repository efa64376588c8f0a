// Shared numerical helpers: log-normal distribution, error function and its inverse, exponential
// integrals, log-gamma and beta functions, an ascending sort with its permutation, the mean,
// piecewise Lagrange interpolation, a secant root finder and rubble-mound resistance laws.
//
// Values are single precision. Arrays are passed as pointers to their first element and are
// addressed 1..n in the descriptions (element i is ptr[i - 1]); positions handed back (sort
// permutation, Lagrange window start) are 1-based.
#pragma once

#include <array>
#include <complex>
#include <functional>

namespace tqr {

// Log-normal density of x for log-mean mu and log-standard deviation sigma.
float LOGNPDF(float x, float mu, float sigma);
// Inverse error function (closed-form approximation, a = 0.140012); 0 at x = 0.
float ERFINV(float x);
// The x at which the log-normal distribution reaches probability p.
float LOGNINV(float p, float mu, float sigma);
// Error function by its power series (about 1e-4 absolute); 1 above 3, never above 1.
float ERF(float x);
// Exponential integral Ei(x); -1e25 at x = 0.
float EI(float x);
// Natural logarithm of the gamma function (six-term Lanczos series).
float GAMMLN(float x);
// Beta function B(a, b).
float BETA(float a, float b);
// Exponential integral E1 of a complex argument; 1e30 at z = 0.
std::complex<float> E1Z(std::complex<float> z);
// E1 of a real argument: the real part of E1Z(x + 0i).
float E1X(float x);

// Sorts values(1..n) ascending in place (selection sort; of equal finite values the first met
// keeps its place first). NaN and +infinity are never taken as a minimum: they end up behind all
// other values, mixed in the order the swaps leave them, so a NaN may stand before a +infinity.
// When index is given it receives, for each place of the sorted list, the 1-based position its
// value had before the sort.
void SORTUP(int n, float* values, int* index = nullptr);
// Arithmetic mean of values(1..n), summed in order.
float AVGVAL(int n, const float* values);

// Weights w(1..m) of piecewise Lagrange interpolation of the ascending abscissae x(1..n) at xt.
// The order in use p = min(order, n - 1, m - 1) is returned in `p`; the window x(s)..x(s + p) in
// `s`, which the caller keeps and passes back so that the next search starts there (s <= 0 asks
// for a fresh search). Below x(1) the first point gets weight 1, above x(n) the last point does.
void PLAGR_FIT(int n, const float* x, float xt, int m, float* w, int order, int& p, int& s);
// Interpolated value: the sum over i = 0..p of w(i + 1) * y(s + i); 0 when p < 0.
float PLAGR_EVAL(int n, const float* y, int m, const float* w, int p, int s);

// Function of the secant solver: f(params, x).
using SecantFunction = std::function<float(const float* params, float x)>;
// Secant solution of target - f(params, x) = 0 from the starts x[0] and x[1]; the estimate is
// left in x[2] and returned. r receives the last two residuals. On return maxit holds the
// iterations used, tolx the last step and tolf the last residual (with its sign).
float SECANT(const SecantFunction& f, float target, const float* params, std::array<float, 3>& x,
             std::array<float, 2>& r, float& tolx, float& tolf, int& maxit);

// Forchheimer coefficients a, b of the resistance law i = a u + b u^2 of a rubble mound of stone
// diameter d and porosity n.
void RUBBLE_SIDIROPOULOU(float d, float n, float& a, float& b);
void RUBBLE_KADLEC(float nu, float g, float d, float n, float& a, float& b);

}  // namespace tqr
