// Layout and filling of the bucket grid of the weight builders' searches.
#include "interpolation/intp_buckets.h"

#include <algorithm>
#include <cmath>

namespace tqr::intp {

namespace {

// An item covering more buckets than this is kept in the list every search visits.
constexpr long kWideBuckets = 256;

// Also false for a NaN bound. fill needs this test because clamp_index turns NaN into bucket 0,
// where such an item would look like a small one.
bool finite(const Box& b) {
  return std::isfinite(b.xlo) && std::isfinite(b.xhi) && std::isfinite(b.ylo) && std::isfinite(b.yhi);
}

}  // namespace

// Buckets of one size h over the box of the finite items' centres, about one per item.
void BucketGrid::layout(const std::vector<Box>& boxes) {
  double xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY;
  long n = 0;
  for (const Box& b : boxes) {
    if (!finite(b)) continue;
    const double xc = 0.5 * (b.xlo + b.xhi), yc = 0.5 * (b.ylo + b.yhi);
    // Two finite bounds can still overflow in their sum, so the centre is tested as well.
    if (!std::isfinite(xc) || !std::isfinite(yc)) continue;
    xlo = std::min(xlo, xc), xhi = std::max(xhi, xc);
    ylo = std::min(ylo, yc), yhi = std::max(yhi, yc);
    ++n;
  }
  // With no usable centre a single bucket remains, so ix and iy still return a valid index.
  if (n == 0) {
    x0_ = y0_ = 0.0, h_ = inv_ = 1.0, nx_ = ny_ = 1;
    return;
  }
  const double w = xhi - xlo, hgt = yhi - ylo;
  // The second term keeps h above zero when the centres lie on a line: 100 items over 100 by 0
  // give max(0, 1) = 1, hence 101 by 1 buckets.
  double h = std::max(std::sqrt(w * hgt / static_cast<double>(n)), std::max(w, hgt) / static_cast<double>(n));
  // Centres that all coincide give h = 0, which inv_ could not take.
  if (!(h > 0.0) || !std::isfinite(h)) h = 1.0;
  x0_ = xlo, y0_ = ylo, h_ = h, inv_ = 1.0 / h;
  // The cap at n comes before the cast, so a long thin box cannot overflow the int.
  nx_ = static_cast<int>(std::min(w * inv_, static_cast<double>(n))) + 1;
  ny_ = static_cast<int>(std::min(hgt * inv_, static_cast<double>(n))) + 1;
}

void BucketGrid::fill(int first, const std::vector<Box>& boxes, const std::vector<char>& kept) {
  const size_t nb = static_cast<size_t>(nx_) * static_cast<size_t>(ny_);
  // Counts go one slot up, at b + 1, so that the running sum below turns them into start offsets
  // in place.
  start_.assign(nb + 1, 0);
  items_.clear();
  wide_.clear();
  xmin_ = ymin_ = INFINITY;
  xmax_ = ymax_ = -INFINITY;
  std::vector<char> wide(boxes.size(), 0);
  auto span = [&](const Box& b, int& i0, int& i1, int& j0, int& j1) {
    i0 = ix(b.xlo), i1 = ix(b.xhi), j0 = iy(b.ylo), j1 = iy(b.yhi);
  };
  for (size_t m = 0; m < boxes.size(); ++m) {
    if (!kept[m]) continue;
    const Box& b = boxes[m];
    int i0, i1, j0, j1;
    span(b, i0, i1, j0, j1);
    const long cover = static_cast<long>(i1 - i0 + 1) * static_cast<long>(j1 - j0 + 1);
    if (!finite(b) || cover > kWideBuckets) {
      wide[m] = 1;
      wide_.push_back(first + static_cast<int>(m));
      continue;
    }
    // Wide items stay out of these limits: nearest visits them first and uses the limits to bound
    // the distance to bucketed items only.
    xmin_ = std::min(xmin_, b.xlo), xmax_ = std::max(xmax_, b.xhi);
    ymin_ = std::min(ymin_, b.ylo), ymax_ = std::max(ymax_, b.yhi);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) ++start_[static_cast<size_t>(j) * static_cast<size_t>(nx_) + static_cast<size_t>(i) + 1];
  }
  // Counts of 2, 0 and 3 become starts 0, 2, 2, 5.
  for (size_t b = 0; b < nb; ++b) start_[b + 1] += start_[b];
  items_.resize(static_cast<size_t>(start_[nb]));
  // A moving write position per bucket, copied so that start_ itself stays intact.
  std::vector<int> pos(start_.begin(), start_.end() - 1);
  for (size_t m = 0; m < boxes.size(); ++m) {  // ascending: each bucket's list is sorted
    if (!kept[m] || wide[m]) continue;
    int i0, i1, j0, j1;
    span(boxes[m], i0, i1, j0, j1);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        items_[static_cast<size_t>(pos[static_cast<size_t>(j) * static_cast<size_t>(nx_) + static_cast<size_t>(i)]++)] =
            first + static_cast<int>(m);
  }
}

}  // namespace tqr::intp
