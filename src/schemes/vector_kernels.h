// Vector kernels on single-precision arrays (dot products, scaled additions, element products, a
// sum of magnitudes, a combination of columns), three NaN tests and the rotation of a field of
// two-component vectors.
//
// Arrays are passed as pointers to their first element and addressed 1..n in the descriptions
// (element i is ptr[i - 1]). The kernels never allocate. The parallel kernels handle the leading
// n mod G elements on the calling thread and split the remaining groups of G elements statically
// among the threads; sums are OpenMP reductions, so their last bits depend on the thread count.
// Call them from serial code (each opens its own parallel region).
#pragma once

#include "utilities/array.h"

namespace tqr {

// True exactly when x is NaN. No floating-point exception is raised.
bool ISNANKIND(float x);
bool ISNANSINGLE(float x);
bool ISNANDOUBLE(double x);

// Sum of a(i)*b(i); 0 for n <= 0.
float ADBK(int n, const float* a, const float* b);
// Sum of a(i)^2; 0 for n <= 0.
float ADAK(int n, const float* a);
// a(i) = s*b(i) + a(i); a is left untouched when s = 0.
void AESMBPAK(int n, float s, const float* b, float* a);
// c(i) = a(i)*b(i).
void CEAMBK(int n, const float* a, const float* b, float* c);
// a(i) = a(i)*b(i).
void AEAMBK(int n, float* a, const float* b);
// a(i) = a(i) + b(i).
void AEAPBK(int n, float* a, const float* b);
// a(i) = s*a(i); a plain fill with 0 when s = 0.
void AESMAK(int n, float s, float* a);
// a(i) = s*b(i); a plain fill with 0 when s = 0.
void AESMBK(int n, float s, const float* b, float* a);
// Sum of |a(i)|.
float SUMABSK(int n, const float* a);
// a = sum over j = 1..m of c(j) * B(1..n, j); B holds m columns of n values (column j starts at
// B + (j - 1) * ldb); columns with c(j) = 0 after the first are skipped.
void AESUMBMCK(int n, int m, const float* B, long ldb, const float* c, float* a);

// Turns the vectors (vx(i), vy(i)), i = 1..n, by `angle` degrees clockwise (the same as expressing
// them in axes turned counter-clockwise by the angle). |angle| < 1e-4 leaves them untouched.
// ndim is the declared length of the arrays and is not otherwise used.
void ROTATE_VECTOR(int ndim, int n, float angle, float* vx, float* vy);
inline void ROTATE_VECTOR(int n, float angle, Array1<float>& vx, Array1<float>& vy) {
  ROTATE_VECTOR(static_cast<int>(vx.size()), n, angle, vx.data(), vy.data());
}

}  // namespace tqr
