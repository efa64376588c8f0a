// Record-independent helpers of the salinity and temperature twins.
#include "salinity/scalar_lib.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/ascii_textfile.h"
#include "salinity/salinity.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr::scalar {

// ------------------------------------------------------------------ card values

CardItems::CardItems() : line_(reread_card_line()), r_(std::string_view(line_)) {
  // Consumes the card name, so that the first call of real(), integer() or text() returns the
  // first value. r_ is built from a view of line_, so line_ must stay declared ahead of it.
  std::string name;
  r_.text(name, 37);
}

// The reader's state picks the message: a failed read means the item was there but malformed,
// otherwise it was absent. The callers rely on this not returning, as they go on to use the value.
void CardItems::fail() const {
  card_value_error(line_, r_.failed() ? "  Invalid Card Value" : "  Missing Card Value");
}

float CardItems::real() {
  float v = 0.0f;
  // A number that reads well but is infinite or NaN is refused too, so callers can use the result
  // without testing it.
  if (!r_.real(v) || !std::isfinite(v)) fail();
  return v;
}

int CardItems::integer() {
  int v = 0;
  if (!r_.integer(v)) fail();
  return v;
}

std::string CardItems::text(size_t width) {
  std::string w;
  if (!r_.text(w, width)) fail();
  // Trimmed before the test, so an item of blanks alone, such as a quoted ' ', counts as missing.
  w = rtrim(w);
  if (w.empty()) fail();
  return w;
}

// The name as written wins over the card folder. The folder is tried only for a bare name without
// a slash or backslash, and is joined without adding a separator, so flowpath has to end in one. A
// name found in neither place comes back unchanged, so a later message shows what the user wrote.
std::string card_file_name(const std::string& name) {
  if (file_exists(name)) return name;
  const std::string& folder = g_run.flowpath;
  if (!folder.empty() && name.find_first_of("/\\") == std::string::npos && file_exists(folder + name))
    return folder + name;
  return name;
}

// ------------------------------------------------------------------ boundary strings

namespace {

template <class R>
void add_strings(std::vector<BndString>& out, int kind, int n, const Array1<R>& list) {
  // Stops at the shorter of the count and the list, so a count larger than the list reads nothing
  // beyond it.
  for (int k = 1; k <= n && k <= list.size(); ++k) {
    const R& s = list(k);
    // The number runs on across kinds because out already holds the earlier ones: after 3 flux
    // strings the first tidal string gets 4.
    const int h = static_cast<int>(out.size()) + 1;
    // Only addresses of the record's members are stored, so the boundary lists must not be resized
    // while a BndString is in use.
    out.push_back(
        BndString{&s.bidfile, &s.bidpath, s.nbndcells, &s.cells, &s.faces, kind, h, s.istrtype, s.idnum});
  }
}

}  // namespace

// The order has to match the kind codes, since boundary_strings() uses entry kind - 1 both as a
// limit and to find where each kind starts.
std::array<int, 10> boundary_string_counts() {
  const BND_DEF& b = g_bnd;
  return {b.nqstr, b.nthstr, b.nhstr, b.nmhstr, b.nmhvstr, b.ncsstr, b.nnhstr, b.nnhvstr, b.nnthstr, b.nnthvstr};
}

std::string string_card(const BndString& s) {
  static const char* const kinds[10] = {"flux",
                                        "tidal",
                                        "water-level",
                                        "multiple water-level",
                                        "water-level and velocity",
                                        "cross-shore",
                                        "nested water-level",
                                        "nested water-level and velocity",
                                        "tidal-database",
                                        "tidal-database with velocity"};
  std::string folder, name, ext;
  FILEPARTS(rtrim(*s.file), folder, name, ext);
  const std::string file = rtrim(name) + (rtrim(ext).empty() ? "" : "." + rtrim(ext));
  // A string without a number is identified by its path: kind 2, strtype 1, idnum 0, file
  // "in/bay.h5" and path "A/B" give CELLSTRING "bay.h5" A/B (tidal string).
  const std::string id = s.idnum > 0 ? std::to_string(s.idnum) : rtrim(*s.path);
  const std::string kind = s.kind >= 1 && s.kind <= 10 ? kinds[s.kind - 1] : "boundary";
  return std::string(s.strtype == 2 ? "NODESTRING" : "CELLSTRING") + " \"" + file + "\"" +
         (id.empty() ? "" : " " + id) + " (" + kind + " string)";
}

std::vector<BndString> boundary_strings() {
  const BND_DEF& b = g_bnd;
  std::vector<BndString> bykind;
  add_strings(bykind, kBndFlux, b.nqstr, b.q_str);
  add_strings(bykind, kBndTidal, b.nthstr, b.th_str);
  add_strings(bykind, kBndSingleWse, b.nhstr, b.h_str);
  add_strings(bykind, kBndMultiWse, b.nmhstr, b.mh_str);
  add_strings(bykind, kBndMultiWseVel, b.nmhvstr, b.mhv_str);
  add_strings(bykind, kBndCrossShore, b.ncsstr, b.cs_str);
  add_strings(bykind, kBndNestWse, b.nnhstr, b.nh_str);
  add_strings(bykind, kBndNestWseVel, b.nnhvstr, b.nhv_str);
  add_strings(bykind, kBndTdbWse, b.nnthstr, b.nth_str);
  add_strings(bykind, kBndTdbWseVel, b.nnthvstr, b.nthv_str);
  // Entry of the first string of each kind in the kind-ordered list.
  std::array<int, 11> first{};
  const std::array<int, 10> counts = boundary_string_counts();
  // Running sum of the counts. With counts 2, 0, 3 the starts are 0, 2, 2, so kind 3, index 2 is
  // found at 2 + 2 - 1 = 3.
  for (int k = 0; k < 10; ++k) first[size_t(k + 1)] = first[size_t(k)] + counts[size_t(k)];
  std::vector<BndString> out;
  out.reserve(bykind.size());
  std::vector<bool> taken(bykind.size(), false);
  for (const std::array<int, 2>& e : g_sal.bndorder) {
    const int kind = e[0], index = e[1];
    if (kind < 1 || kind > 10 || index < 1 || index > counts[size_t(kind - 1)]) continue;
    const size_t at = size_t(first[size_t(kind - 1)] + index - 1);
    // An entry is passed over when its position holds another kind, as happens if a list is
    // shorter than its count, or when it was already placed. Each string thus appears once, even
    // if bndorder repeats it.
    if (at >= bykind.size() || bykind[at].kind != kind || taken[at]) continue;
    taken[at] = true;
    out.push_back(bykind[at]);
  }
  for (size_t at = 0; at < bykind.size(); ++at)
    if (!taken[at]) out.push_back(bykind[at]);
  return out;
}

// ------------------------------------------------------------------ point location

CellLocator::CellLocator() {
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  // Without cells the index stays empty and find() returns 0.
  if (n <= 0) return;
  float xmin = g.x(1), xmax = g.x(1), ymin = g.y(1), ymax = g.y(1);
  double area = 0.0;
  for (int i = 1; i <= n; ++i) {
    const float hx = 0.5f * std::fabs(g.dx(i)), hy = 0.5f * std::fabs(g.dy(i));
    xmin = std::min(xmin, g.x(i) - hx);
    xmax = std::max(xmax, g.x(i) + hx);
    ymin = std::min(ymin, g.y(i) - hy);
    ymax = std::max(ymax, g.y(i) + hy);
    area += static_cast<double>(std::fabs(g.dx(i))) * std::fabs(g.dy(i));
  }
  // Buckets of about the mean cell size, at most about four per cell in all.
  const double w = std::max(static_cast<double>(xmax - xmin), 1.0e-6);
  const double h = std::max(static_cast<double>(ymax - ymin), 1.0e-6);
  // For 100 cells of 10 x 10 scattered over 1000 x 1000, the mean area is 100 but the second term
  // is 1e6 / 400 = 2500. The bucket is then 50 wide and the index 21 x 21, instead of 101 x 101.
  double size = std::sqrt(std::max(area / n, w * h / (4.0 * n)));
  if (!(size > 0.0)) size = std::max(w, h);
  x0_ = xmin;
  y0_ = ymin;
  size_ = static_cast<float>(size);
  nx_ = std::max<long>(1, static_cast<long>(w / size) + 1);
  ny_ = std::max<long>(1, static_cast<long>(h / size) + 1);
  // Inclusive bucket range of an interval along one axis. Clamping keeps a box that ends on the
  // grid's upper edge, or is rounded past it, in the last bucket.
  auto range = [this](float lo, float hi, float o, long nb, long& a, long& b) {
    a = std::clamp<long>(static_cast<long>(std::floor((lo - o) / size_)), 0, nb - 1);
    b = std::clamp<long>(static_cast<long>(std::floor((hi - o) / size_)), 0, nb - 1);
  };
  std::vector<long> count(static_cast<size_t>(nx_ * ny_) + 1, 0);
  // The first pass counts the entries of each bucket and the second writes them. Both must visit
  // the same buckets, or the writes would leave the space reserved for them. Taking cells in
  // rising order gives the sorted buckets that find() depends on.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 1; i <= n; ++i) {
      const float hx = 0.5f * std::fabs(g.dx(i)), hy = 0.5f * std::fabs(g.dy(i));
      long ia = 0, ib = 0, ja = 0, jb = 0;
      range(g.x(i) - hx, g.x(i) + hx, x0_, nx_, ia, ib);
      range(g.y(i) - hy, g.y(i) + hy, y0_, ny_, ja, jb);
      for (long j = ja; j <= jb; ++j)
        for (long k = ia; k <= ib; ++k) {
          const size_t q = static_cast<size_t>(j * nx_ + k);
          if (pass == 0) count[q + 1] += 1;
          else cells_[static_cast<size_t>(start_[q] + count[q]++)] = i;
        }
    }
    if (pass == 0) {
      start_.assign(count.size(), 0);
      for (size_t q = 1; q < count.size(); ++q) start_[q] = start_[q - 1] + count[q];
      cells_.assign(static_cast<size_t>(start_.back()), 0);
      // From here count is the number of entries already written in each bucket.
      std::fill(count.begin(), count.end(), 0);
    }
  }
}

namespace {
// Half a cell plus a relative margin: a cell with dx = 10 reaches about 5.00002 from its centre.
constexpr float kEdge = 0.5f * (1.0f + 4.0e-6f);
}  // namespace

int CellLocator::find(float x, float y) const {
  // Coordinates that are not finite are turned away before they are converted to bucket numbers,
  // where the cast would be undefined.
  if (cells_.empty() || !std::isfinite(x) || !std::isfinite(y)) return 0;
  const GEO_DEF& g = g_geo;
  // The bucket of the point and its neighbours: a point on a bucket edge may belong to a cell
  // listed only on the other side after rounding.
  const long kc = static_cast<long>(std::floor((x - x0_) / size_));
  const long jc = static_cast<long>(std::floor((y - y0_) / size_));
  int best = 0;
  for (long j = jc - 1; j <= jc + 1; ++j) {
    if (j < 0 || j >= ny_) continue;
    for (long k = kc - 1; k <= kc + 1; ++k) {
      if (k < 0 || k >= nx_) continue;
      const size_t q = static_cast<size_t>(j * nx_ + k);
      for (long e = start_[q]; e < start_[q + 1]; ++e) {
        const int i = cells_[static_cast<size_t>(e)];
        // Leaves this bucket only; the neighbouring ones may still hold a lower id.
        if (best != 0 && i >= best) break;  // ids increase within a bucket
        // Boundaries inclusive, with a margin of a few roundings so that a point written on a
        // face is held by both cells (and goes to the lower id).
        if (std::fabs(x - g.x(i)) <= kEdge * g.dx(i) && std::fabs(y - g.y(i)) <= kEdge * g.dy(i)) {
          best = i;
          break;
        }
      }
    }
  }
  return best;
}

// ------------------------------------------------------------------ scatter points

std::vector<std::array<float, 3>> read_scatter_points(const std::string& file, const std::string& word,
                                                      size_t maxpoints) {
  TextInFile in;
  if (!in.open(file)) DIAG_PRINT_ERROR("Could not open file: " + file);
  std::vector<std::array<float, 3>> pts;
  std::string line;
  in.read_line(line);  // title line
  // The limit is tested before reading, so lines past maxpoints are neither read nor checked.
  while (pts.size() < maxpoints && in.read_line(line)) {
    if (rtrim(line).empty()) continue;
    ListReader r{std::string_view(line)};
    std::array<float, 3> p{};
    // Items after the third number are ignored.
    if (!r.real(p[0]) || !r.real(p[1]) || !r.real(p[2]) || !std::isfinite(p[0]) || !std::isfinite(p[1]) ||
        !std::isfinite(p[2]))
      DIAG_PRINT_ERROR("Problem reading " + word + " initial condition scatterset: " + file,
                       "  Line " + std::to_string(in.line_number()) + ": " + rtrim(line),
                       "  Each line after the first holds x, y and the value");
    pts.push_back(p);
  }
  if (pts.empty())
    DIAG_PRINT_ERROR("No point in " + word + " initial condition scatterset: " + file,
                     "  Each line after the first holds x, y and the value");
  return pts;
}

// ------------------------------------------------------------------ fill wet flags

FillWetFlags::FillWetFlags() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  // The copy has to be taken before the loop below overwrites the flags.
  saved_ = f.iwet;
  const int nd = g.ncellsD;
#pragma omp parallel for schedule(static)
  // The depth is the level p * gravinv less the bed zb: level 1.2 over bed 1.0 with hdry 0.05
  // gives 0.2, so the flag is 1.
  for (int i = 1; i <= nd; ++i) f.iwet(i) = f.p(i) * f.gravinv - g.zb(i) >= f.hdry ? 1 : 0;
  const BND_DEF& b = g_bnd;
  // Must follow the loop above, which also sets flags for the dummy cells and could mark these
  // wet.
  for (int n = 1; n <= b.nbndcf; ++n) f.iwet(g.cell2cell(b.ibndface(n), b.ibndcell(n))) = 0;
}

FillWetFlags::~FillWetFlags() { g_flow.iwet = std::move(saved_); }

// ------------------------------------------------------------------ formats

std::string real3(float v) { return rtrim(VSTRLZ4(v, "(f0.3)")); }

std::string fill_iteration_line(int w, float residual) {
  return std::string(5, ' ') + fmt::I(w, 10) + std::string(4, ' ') + fmt::E(residual, 13, 4) + " ";
}

}  // namespace tqr::scalar
