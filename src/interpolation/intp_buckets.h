// A uniform grid of buckets over the plane for the weight builders' searches: which items (cells,
// quads, node polygons) may hold a point, and which point of a set lies nearest to another. The
// searches give exactly what a scan of every item in ascending order gives: the bucket grid only
// skips items that cannot pass the caller's own test.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tqr::intp {

// An item's box in the plane (double, from single-precision coordinates: exact).
struct Box {
  double xlo, xhi, ylo, yhi;
};

class BucketGrid {
 public:
  // Items first..last; box(k, b) gives item k's box and returns false for an item that can hold
  // no point (it is left out). A box that is not finite, or would cover many buckets, goes to a
  // list every search visits.
  template <class BoxOf>
  void build(int first, int last, BoxOf box);

  // The first item (ascending) whose box may hold (x, y) and for which accept(k) holds; 0 if none.
  template <class Accept>
  int first_at(float x, float y, Accept accept) const;

  // Items built as points (xlo = xhi, ylo = yhi): the one with the smallest dist(k) (the caller's
  // distance in single precision), the first of equal ones, or 0 when none is below 1e20;
  // dmin gets its distance (1e20 when none).
  template <class Dist>
  int nearest(float x, float y, Dist dist, float& dmin) const;

 private:
  int ix(double x) const { return clamp_index((x - x0_) * inv_, nx_); }
  int iy(double y) const { return clamp_index((y - y0_) * inv_, ny_); }
  static int clamp_index(double v, int n) {
    if (!(v > 0.0)) return 0;  // also NaN
    if (v >= n - 1) return n - 1;
    return static_cast<int>(v);
  }
  void layout(const std::vector<Box>& boxes);
  void fill(int first, const std::vector<Box>& boxes, const std::vector<char>& kept);

  double x0_ = 0.0, y0_ = 0.0, h_ = 1.0, inv_ = 1.0;
  double xmin_ = 0.0, xmax_ = 0.0, ymin_ = 0.0, ymax_ = 0.0;  // of the bucketed items
  int nx_ = 1, ny_ = 1;
  std::vector<int> start_, items_;  // bucket b holds items_[start_[b] .. start_[b + 1] - 1]
  std::vector<int> wide_;           // visited by every search, ascending
};

// --- templates ---------------------------------------------------------------------------

template <class BoxOf>
void BucketGrid::build(int first, int last, BoxOf box) {
  const int n = last >= first ? last - first + 1 : 0;
  std::vector<Box> boxes(static_cast<size_t>(n));
  std::vector<char> kept(static_cast<size_t>(n), 0);
  for (int k = first; k <= last; ++k) {
    Box b{};
    if (box(k, b) && !(b.xlo > b.xhi) && !(b.ylo > b.yhi)) kept[static_cast<size_t>(k - first)] = 1;
    boxes[static_cast<size_t>(k - first)] = b;
  }
  for (size_t i = 0; i < boxes.size(); ++i)
    if (!kept[i]) boxes[i] = Box{NAN, NAN, NAN, NAN};  // not laid out
  layout(boxes);
  fill(first, boxes, kept);
}

template <class Accept>
int BucketGrid::first_at(float x, float y, Accept accept) const {
  const size_t b = static_cast<size_t>(iy(y)) * static_cast<size_t>(nx_) + static_cast<size_t>(ix(x));
  const int* p = items_.data() + start_[b];
  const int* pe = items_.data() + start_[b + 1];
  const int* q = wide_.data();
  const int* qe = q + wide_.size();
  while (p != pe || q != qe) {  // the two ascending lists merged
    int k;
    if (q == qe || (p != pe && *p < *q)) k = *p++;
    else k = *q++;
    if (accept(k)) return k;
  }
  return 0;
}

template <class Dist>
int BucketGrid::nearest(float x, float y, Dist dist, float& dmin) const {
  dmin = 1.0e20f;
  int kmin = 0;
  auto consider = [&](int k) {
    const float d = dist(k);
    if (d < dmin || (d == dmin && kmin != 0 && k < kmin)) {
      dmin = d;
      kmin = k;
    }
  };
  for (const int k : wide_) consider(k);
  if (items_.empty()) return kmin;
  const double px = x, py = y;
  const int ci = ix(px), cj = iy(py);
  // Distance in each axis from the point to the box of every bucketed item.
  const double bx = std::fmax(0.0, std::fmax(xmin_ - px, px - xmax_));
  const double by = std::fmax(0.0, std::fmax(ymin_ - py, py - ymax_));
  const double margin = 1.0e-6 * h_;
  for (int r = 0;; ++r) {
    const int i0 = ci - r, i1 = ci + r, j0 = cj - r, j1 = cj + r;
    auto visit = [&](int i, int j) {
      const size_t b = static_cast<size_t>(j) * static_cast<size_t>(nx_) + static_cast<size_t>(i);
      for (int s = start_[b]; s < start_[b + 1]; ++s) consider(items_[static_cast<size_t>(s)]);
    };
    for (int j = std::max(j0, 0); j <= std::min(j1, ny_ - 1); ++j) {
      if (j == j0 || j == j1) {
        for (int i = std::max(i0, 0); i <= std::min(i1, nx_ - 1); ++i) visit(i, j);
      } else {  // the ring's inside was visited before
        if (i0 >= 0) visit(i0, j);
        if (i1 < nx_) visit(i1, j);
      }
    }
    // A lower bound of the distance to every item in a bucket beyond this ring, side by side.
    double lb = INFINITY;
    if (i0 > 0) lb = std::fmin(lb, std::hypot(std::fmax(0.0, px - (x0_ + i0 * h_)), by));
    if (i1 < nx_ - 1) lb = std::fmin(lb, std::hypot(std::fmax(0.0, x0_ + (i1 + 1) * h_ - px), by));
    if (j0 > 0) lb = std::fmin(lb, std::hypot(std::fmax(0.0, py - (y0_ + j0 * h_)), bx));
    if (j1 < ny_ - 1) lb = std::fmin(lb, std::hypot(std::fmax(0.0, y0_ + (j1 + 1) * h_ - py), bx));
    if (lb == INFINITY) break;  // every bucket visited
    // The single-precision distances differ from the exact ones by a few parts in 1e7.
    if (kmin != 0 && (lb - margin) * (1.0 - 1.0e-5) > (static_cast<double>(dmin) + margin) * (1.0 + 1.0e-5)) break;
  }
  return kmin;
}

}  // namespace tqr::intp
