// One-based, contiguous model arrays used by every module.
//
// Array<T,1> is a vector indexed lo..hi (lo = 1 unless given); Array<T,2> is a matrix with the
// first index fastest, so a per-face array a(face, cell) keeps one cell's faces together;
// Array<T,3> is a three-index block, first index fastest.
// Index checks are compiled in when TQR_BOUNDS_CHECK is defined (Debug builds).
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <stdexcept>
#include <vector>

#if !defined(NDEBUG) && !defined(TQR_BOUNDS_CHECK)
// Wraps one contiguous std::vector per array and maps model indices to positions in it by the
// stored lower bounds and extents. Sizing of every rank ends in resize_bounds, which refills the
// whole array, and indexed access passes the optional bounds check. Pointers from data() and the
// iterators skip that check. Because the setting changes the bodies of inline template members,
// all sources of a program must be compiled with the same choice.
#define TQR_BOUNDS_CHECK 1
#endif

namespace tqr {

// Only declared, so a rank other than the 1, 2 and 3 specialised below fails to compile.
template <typename T, int Rank = 1>
class Array;

template <typename T>
class Array<T, 1> {
 public:
  Array() = default;
  // Two arguments mean length and fill value, not bounds: Array<int>(1, 5) is one element holding
  // 5. Bounds need the three-argument form.
  explicit Array(long n, const T& init = T()) { resize(n, init); }
  Array(long lo, long hi, const T& init) { resize_bounds(lo, hi, init); }

  void resize(long n, const T& init = T()) { resize_bounds(1, n, init); }
  // Old contents are not kept, even when growing: every element becomes init. References and raw
  // views taken earlier must be taken again. With hi below lo the array is empty but keeps lo, so
  // ubound() is lo - 1 and a loop from lbound to ubound does nothing.
  void resize_bounds(long lo, long hi, const T& init = T()) {
    lo_ = lo;
    n_ = hi >= lo ? hi - lo + 1 : 0;
    v_.assign(static_cast<size_t>(n_), init);
  }
  // Unlike resizing to 0, this also asks the vector to give its memory back.
  void clear() { v_.clear(); v_.shrink_to_fit(); n_ = 0; lo_ = 1; }

  T& operator()(long i) { check(i); return v_[static_cast<size_t>(i - lo_)]; }
  const T& operator()(long i) const { check(i); return v_[static_cast<size_t>(i - lo_)]; }

  long size() const { return n_; }
  long lbound() const { return lo_; }
  long ubound() const { return lo_ + n_ - 1; }
  bool allocated() const { return n_ > 0; }
  bool empty() const { return n_ == 0; }
  void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }

  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }

 private:
  // The parameter is unused when checks are compiled out; an index out of range is then undefined
  // behaviour.
  void check([[maybe_unused]] long i) const {
#ifdef TQR_BOUNDS_CHECK
    if (i < lo_ || i >= lo_ + n_) throw std::out_of_range("Array index out of bounds");
#endif
  }
  // T cannot be bool: std::vector<bool> packs its elements, so there is no bool& or bool* to
  // return.
  std::vector<T> v_;
  long n_ = 0;
  long lo_ = 1;
};

template <typename T>
class Array<T, 2> {
 public:
  Array() = default;
  Array(long n1, long n2, const T& init = T()) { resize(n1, n2, init); }

  void resize(long n1, long n2, const T& init = T()) { resize_bounds(1, n1, 1, n2, init); }
  // Refills everything as the vector form does, so changing one extent does not preserve columns.
  // One empty range makes the storage empty while the other extent keeps its value: 5 by 0 has
  // extent(1) = 5 and allocated() false.
  void resize_bounds(long lo1, long hi1, long lo2, long hi2, const T& init = T()) {
    lo1_ = lo1;
    lo2_ = lo2;
    n1_ = hi1 >= lo1 ? hi1 - lo1 + 1 : 0;
    n2_ = hi2 >= lo2 ? hi2 - lo2 + 1 : 0;
    v_.assign(static_cast<size_t>(n1_ * n2_), init);
  }
  void clear() { v_.clear(); v_.shrink_to_fit(); n1_ = n2_ = 0; lo1_ = lo2_ = 1; }

  T& operator()(long i, long j) { return v_[offset(i, j)]; }
  const T& operator()(long i, long j) const { return v_[offset(i, j)]; }

  // Any dim other than 1 is taken as the second; dim is not checked.
  long extent(int dim) const { return dim == 1 ? n1_ : n2_; }
  long lbound(int dim) const { return dim == 1 ? lo1_ : lo2_; }
  long ubound(int dim) const { return dim == 1 ? lo1_ + n1_ - 1 : lo2_ + n2_ - 1; }
  long size() const { return n1_ * n2_; }
  bool allocated() const { return !v_.empty(); }
  bool empty() const { return v_.empty(); }
  void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }

  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }

 private:
  // Loops run fastest with i innermost, as neighbours in i are adjacent. In a 4 by n array with
  // lower bounds 1, element (2, 3) lies at 1 + 2 x 4 = 9.
  size_t offset(long i, long j) const {
#ifdef TQR_BOUNDS_CHECK
    // Each index is tested on its own, because a wrong pair can still land inside the storage: (5,
    // 1) in a 4 by 3 array would alias (1, 2).
    if (i < lo1_ || i >= lo1_ + n1_ || j < lo2_ || j >= lo2_ + n2_)
      throw std::out_of_range("Array index out of bounds");
#endif
    return static_cast<size_t>((i - lo1_) + (j - lo2_) * n1_);
  }
  std::vector<T> v_;
  long n1_ = 0, n2_ = 0;
  long lo1_ = 1, lo2_ = 1;
};

template <typename T>
class Array<T, 3> {
 public:
  Array() = default;
  Array(long n1, long n2, long n3, const T& init = T()) { resize(n1, n2, n3, init); }

  void resize(long n1, long n2, long n3, const T& init = T()) {
    resize_bounds(1, n1, 1, n2, 1, n3, init);
  }
  // Same contract as the lower ranks: bounds are replaced and all elements set to init.
  void resize_bounds(long lo1, long hi1, long lo2, long hi2, long lo3, long hi3,
                     const T& init = T()) {
    lo1_ = lo1;
    lo2_ = lo2;
    lo3_ = lo3;
    n1_ = hi1 >= lo1 ? hi1 - lo1 + 1 : 0;
    n2_ = hi2 >= lo2 ? hi2 - lo2 + 1 : 0;
    n3_ = hi3 >= lo3 ? hi3 - lo3 + 1 : 0;
    v_.assign(static_cast<size_t>(n1_ * n2_ * n3_), init);
  }
  void clear() { v_.clear(); v_.shrink_to_fit(); n1_ = n2_ = n3_ = 0; lo1_ = lo2_ = lo3_ = 1; }

  T& operator()(long i, long j, long k) { return v_[offset(i, j, k)]; }
  const T& operator()(long i, long j, long k) const { return v_[offset(i, j, k)]; }

  long extent(int dim) const { return dim == 1 ? n1_ : (dim == 2 ? n2_ : n3_); }
  long lbound(int dim) const { return dim == 1 ? lo1_ : (dim == 2 ? lo2_ : lo3_); }
  long size() const { return n1_ * n2_ * n3_; }
  bool allocated() const { return !v_.empty(); }
  bool empty() const { return v_.empty(); }
  void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }

  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

 private:
  // Nested form of the first-index-fastest order. In a 2 by 3 by 4 array with lower bounds 1,
  // element (2, 1, 3) lies at 1 + (0 + 2 x 3) x 2 = 13.
  size_t offset(long i, long j, long k) const {
#ifdef TQR_BOUNDS_CHECK
    if (i < lo1_ || i >= lo1_ + n1_ || j < lo2_ || j >= lo2_ + n2_ || k < lo3_ || k >= lo3_ + n3_)
      throw std::out_of_range("Array index out of bounds");
#endif
    return static_cast<size_t>((i - lo1_) + ((j - lo2_) + (k - lo3_) * n2_) * n1_);
  }
  std::vector<T> v_;
  long n1_ = 0, n2_ = 0, n3_ = 0;
  long lo1_ = 1, lo2_ = 1, lo3_ = 1;
};

template <typename T>
using Array1 = Array<T, 1>;
template <typename T>
using Array2 = Array<T, 2>;
template <typename T>
using Array3 = Array<T, 3>;

}  // namespace tqr
