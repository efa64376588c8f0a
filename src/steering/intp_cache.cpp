// Interpolation tables between the flow cells and the wave grid: built once per coupled run and
// kept in two cache files that later runs read back while they still fit the grids; and the
// appliers of the tables.
//
// A cache is a sequential unformatted file: every record is its data framed by a 4-byte
// little-endian count of the data bytes before and after. Integers and reals are 4 bytes,
// little-endian, whatever the host. After the header records comes one record of the grid
// placement (wave origin, azimuth and widths, flow origin and angle), so that a wave grid moved
// or turned with unchanged counts gets a new table. A cache is derived data: anything that does
// not fit (version, grids, distance, placement, a count or index out of range, a short body) makes
// it stale, and a stale cache is deleted and rebuilt.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "interpolation/intp_weights.h"
#include "io/ascii_textfile.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

constexpr int kFlwavVersion = 7;
constexpr int kWavflVersion = 6;

// 4-byte little-endian words, whatever the host's byte order.
void append_le(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>((v >> shift) & 0xffu));
}
std::uint32_t load_le(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Records built in memory and written whole.
class RecordWriter {
 public:
  void begin() { rec_.clear(); }
  void put(std::int32_t v) { word(static_cast<std::uint32_t>(v)); }
  void put(float v) { word(std::bit_cast<std::uint32_t>(v)); }
  void end() {
    const std::uint32_t n = static_cast<std::uint32_t>(rec_.size());
    raw(n);
    bytes_.insert(bytes_.end(), rec_.begin(), rec_.end());
    raw(n);
  }
  void save(const std::string& file) const {
    std::ofstream out;
    open_or_stop(out, file, std::ios::out | std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    close_or_stop(out, file);
  }

 private:
  void word(std::uint32_t v) { append_le(rec_, v); }
  void raw(std::uint32_t v) { append_le(bytes_, v); }
  std::vector<unsigned char> rec_, bytes_;
};

// Reads the records of a file held in memory; every failure is sticky and leaves ok() false.
class RecordReader {
 public:
  explicit RecordReader(const std::string& file) {
    std::ifstream in(native_path(file), std::ios::binary);
    ok_ = in.is_open();
    if (ok_) bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool ok() const { return ok_; }
  // The next record, which must hold exactly nwords 4-byte words.
  bool next(long nwords) {
    if (!ok_) return false;
    std::uint32_t head = 0, tail = 0;
    const size_t want = static_cast<size_t>(nwords) * 4;
    if (!raw(pos_, head) || head != want || bytes_.size() - pos_ - 4 < want + 4 ||
        !raw(pos_ + 4 + want, tail) || tail != head)
      return ok_ = false;
    data_ = pos_ + 4;
    pos_ += want + 8;
    return true;
  }
  std::int32_t i(long k) const { return static_cast<std::int32_t>(word(k)); }
  float r(long k) const { return std::bit_cast<float>(word(k)); }
  // A single-word record.
  bool one_int(std::int32_t& v) {
    if (!next(1)) return false;
    v = i(0);
    return true;
  }
  bool one_real(float& v) {
    if (!next(1)) return false;
    v = r(0);
    return true;
  }
  void fail() { ok_ = false; }

 private:
  bool raw(size_t at, std::uint32_t& v) const {
    if (at > bytes_.size() || bytes_.size() - at < 4) return false;
    v = load_le(bytes_.data() + at);
    return true;
  }
  std::uint32_t word(long k) const {
    return load_le(bytes_.data() + data_ + static_cast<size_t>(k) * 4);
  }
  std::vector<unsigned char> bytes_;
  size_t pos_ = 0, data_ = 0;
  bool ok_ = false;
};

// Grid placement record: wave origin, azimuth and widths, flow origin and angle.
std::vector<float> placement() {
  const STEER_DEF& s = g_steer;
  std::vector<float> p = {s.x0wav, s.y0wav, s.azthwav, g_geo.xorigin, g_geo.yorigin, g_geo.gridangle};
  for (long i = 1; i <= s.niwav; ++i) p.push_back(s.dxwav(i));
  for (long j = 1; j <= s.njwav; ++j) p.push_back(s.dywav(j));
  return p;
}

void write_header(RecordWriter& w, int version, float dist) {
  const STEER_DEF& s = g_steer;
  w.begin(), w.put(version), w.end();
  w.begin(), w.put(g_geo.gridmodnum), w.end();
  w.begin(), w.put(g_geo.ncells), w.put(g_geo.ncellsD), w.put(s.niwav), w.put(s.njwav), w.end();
  w.begin(), w.put(dist), w.end();
}

void write_placement(RecordWriter& w) {
  w.begin();
  for (float v : placement()) w.put(v);
  w.end();
}

// The header test common to both caches: version, grid modification number, counts, distance.
bool header_fits(RecordReader& rd, int version, float dist, float tol) {
  const STEER_DEF& s = g_steer;
  std::int32_t v = 0;
  float d = 0.0f;
  if (!rd.one_int(v) || v != version) return false;
  if (!rd.one_int(v) || v != g_geo.gridmodnum) return false;
  if (!rd.next(4) || rd.i(0) != g_geo.ncells || rd.i(1) != g_geo.ncellsD || rd.i(2) != s.niwav ||
      rd.i(3) != s.njwav)
    return false;
  return rd.one_real(d) && std::isfinite(d) && std::fabs(d - dist) < tol;
}

bool placement_fits(RecordReader& rd) {
  const std::vector<float> p = placement();
  if (!rd.next(static_cast<long>(p.size()))) return false;
  for (size_t k = 0; k < p.size(); ++k)
    if (std::bit_cast<std::uint32_t>(rd.r(static_cast<long>(k))) != std::bit_cast<std::uint32_t>(p[k]))
      return false;
  return true;
}

WAVE_GRID wave_grid() {
  const STEER_DEF& s = g_steer;
  WAVE_GRID wg;
  wg.ni = s.niwav;
  wg.nj = s.njwav;
  wg.x0 = s.x0wav;
  wg.y0 = s.y0wav;
  wg.az = s.azthwav;
  wg.xi = s.xwav;
  wg.yj = s.ywav;
  wg.dxi = s.dxwav;
  wg.dyj = s.dywav;
  return wg;
}

std::string distance_line(float d) { return "   Extrapolation distance: " + fmt::F(d, 9, 3) + " m"; }

void remove_cache(const std::string& file) {
  std::error_code ec;
  std::filesystem::remove(native_path(file), ec);
}

// A cache that does not read is rebuilt in its place: a file under the cache's name that does not
// begin as a cache (a first record of one word, its version) is not this program's, so it is kept
// and the run stops. An empty file is one whose write was interrupted.
void check_cache_owner(const std::string& file) {
  std::ifstream in(native_path(file), std::ios::binary);
  if (!in) return;
  unsigned char head[12] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const std::streamsize got = in.gcount();
  if (got == 0) return;
  if (got < 12 || load_le(head) != 4 || load_le(head + 8) != 4)
    DIAG_PRINT_ERROR("The interpolation coefficient file would overwrite a file this program did not write: " + file,
                     "  It does not begin as a coefficient file; it is kept",
                     "  Rename that file or keep it in another folder");
}

// ---- flow-to-wave ----

bool read_flwav(const std::string& file, float dist) {
  STEER_DEF& s = g_steer;
  RecordReader rd(file);
  std::int32_t v = 0;
  if (!header_fits(rd, kFlwavVersion, dist, 0.001f) || !rd.one_int(v) || v != g_geo.nncellmax ||
      !placement_fits(rd))
    return false;
  DIAG_PRINT_MESSAGE(" ", "Reading flow-to-wave interpolation coefficients", " ");
  const long m = s.intpflwav.ubound(1), ncellsD = g_geo.ncellsD;
  s.intpflwav.fill(0);
  s.coefflwav.fill(0.0f);
  for (long i = 1; i <= s.niwav; ++i)
    for (long j = 1; j <= s.njwav; ++j) {
      const long p = i + (j - 1) * s.niwav;
      std::int32_t n = 0;
      if (!rd.one_int(n) || n < -1 || n > m) return false;
      const long nv = std::max<long>(n, 1);
      if (!rd.next(nv)) return false;
      for (long k = 1; k <= nv; ++k) {
        const std::int32_t c = rd.i(k - 1);
        // A stencil names cells; a fallback may name no cell (0) when none was found.
        if (c > ncellsD || c < (n >= 1 ? 1 : 0)) return false;
        s.intpflwav(k, p) = c;
      }
      if (!rd.next(nv)) return false;
      for (long k = 1; k <= nv; ++k) {
        const float w = rd.r(k - 1);
        if (!std::isfinite(w)) return false;
        s.coefflwav(k, p) = w;
      }
      s.intpflwav(0, p) = n;
    }
  return true;
}

void save_flwav(const std::string& file, float dist) {
  const STEER_DEF& s = g_steer;
  RecordWriter w;
  write_header(w, kFlwavVersion, dist);
  w.begin(), w.put(g_geo.nncellmax), w.end();
  write_placement(w);
  for (long i = 1; i <= s.niwav; ++i)
    for (long j = 1; j <= s.njwav; ++j) {
      const long p = i + (j - 1) * s.niwav;
      const std::int32_t n = s.intpflwav(0, p);
      const long nv = std::max<long>(n, 1);
      w.begin(), w.put(n), w.end();
      w.begin();
      for (long k = 1; k <= nv; ++k) w.put(s.intpflwav(k, p));
      w.end();
      w.begin();
      for (long k = 1; k <= nv; ++k) w.put(s.coefflwav(k, p));
      w.end();
    }
  w.save(file);
}

// ---- wave-to-flow ----

bool read_wavfl(const std::string& file, float dist) {
  WAVE_DEF& wv = g_wave;
  const STEER_DEF& s = g_steer;
  RecordReader rd(file);
  if (!header_fits(rd, kWavflVersion, dist, 0.0001f) || !placement_fits(rd)) return false;
  DIAG_PRINT_MESSAGE(" ", "Reading wave-to-flow interpolation coefficients", " ");
  for (long c = 1; c <= g_geo.ncellsD; ++c) {
    if (!rd.next(2)) return false;
    const std::int32_t i = rd.i(0), j = rd.i(1);
    const bool inside = i >= 1 && j >= 1 && i <= s.niwav && j <= s.njwav;
    const bool outside = i <= -1 && j <= -1 && -i <= s.niwav && -j <= s.njwav;
    if (!inside && !outside && !(i == 0 && j == 0)) return false;
    wv.intpwavfl(1, c) = i;
    wv.intpwavfl(2, c) = j;
    if (!rd.next(4)) return false;
    for (long k = 1; k <= 4; ++k) {
      const float w = rd.r(k - 1);
      if (!std::isfinite(w)) return false;
      wv.coefwavfl(k, c) = w;
    }
  }
  return true;
}

void save_wavfl(const std::string& file, float dist) {
  const WAVE_DEF& wv = g_wave;
  RecordWriter w;
  write_header(w, kWavflVersion, dist);
  write_placement(w);
  for (long c = 1; c <= g_geo.ncellsD; ++c) {
    w.begin(), w.put(wv.intpwavfl(1, c)), w.put(wv.intpwavfl(2, c)), w.end();
    w.begin();
    for (long k = 1; k <= 4; ++k) w.put(wv.coefwavfl(k, c));
    w.end();
  }
  w.save(file);
}

}  // namespace

void INTERP_COEF_FLWAV() {
  STEER_DEF& s = g_steer;
  const GEO_DEF& g = g_geo;
  if (s.iextrapflwav == 2) s.flwavextrapdist = 2.0f * std::sqrt(g.areaavg);
  const std::string& file = s.intpfileflwav;
  if (file_exists(file)) {
    check_cache_owner(file);
    if (read_flwav(file, s.flwavextrapdist)) return;
    remove_cache(file);
  }
  DIAG_PRINT_MESSAGE(" ", "Calculating flow-to-wave interpolation coefficients", distance_line(s.flwavextrapdist));
  const WAVE_GRID wg = wave_grid();
  INTPCOEF coef;
  coef.intpidx = s.intpflwav;
  coef.intpwgt = s.coefflwav;
  coef.intpidx.fill(0);
  coef.intpwgt.fill(0.0f);
  // The cells of the open-boundary strings, where a fallback extrapolates.
  std::vector<int> bndcells;
  for (int b = 1; b <= g_bnd.nbndstr; ++b) {
    const BND_TYPE& str = g_bnd.bnd_str(b);
    for (int k = 1; k <= str.nbndcells; ++k) bndcells.push_back(str.cells(k));
  }
  INTERP_COEF_GRID2CART(g, wg, s.flwavextrapdist, bndcells, coef);
  s.intpflwav = std::move(coef.intpidx);
  s.coefflwav = std::move(coef.intpwgt);
  DIAG_PRINT_MESSAGE(" ", "Saving flow-to-wave interpolation coefficients", " ");
  save_flwav(file, s.flwavextrapdist);
}

namespace {

// A flow grid the wave grid does not cover is warned once its coefficients are known, naming the
// share of active cells outside: they take the waves of the wave grid's nearest edge cell,
// fading to none at the extrapolation distance.
void warn_wave_coverage() {
  const WAVE_DEF& wv = g_wave;
  const long n = g_geo.ncells;
  if (n < 1 || wv.intpwavfl.extent(2) < n) return;
  long outside = 0, none = 0;
  for (long c = 1; c <= n; ++c) {
    if (wv.intpwavfl(1, c) >= 1 && wv.intpwavfl(2, c) >= 1) continue;
    ++outside;
    if (wv.intpwavfl(1, c) == 0 || !(wv.coefwavfl(1, c) > 0.0f)) ++none;
  }
  if (outside == 0) return;
  char share[32];
  std::snprintf(share, sizeof share, "%.1f %%", 100.0 * static_cast<double>(outside) / static_cast<double>(n));
  DIAG_PRINT_WARNING("The wave grid does not cover the flow grid: " + std::to_string(outside) + " of " +
                         std::to_string(n) + " active cells (" + share + ") lie outside it",
                     "  They take the waves of the wave grid's nearest edge cell, fading with distance to none at " +
                         trim(fmt::F(g_steer.wavflextrapdist, 14, 1)) + " m",
                     "  Cells that get no waves: " + std::to_string(none));
}

}  // namespace

// The wave-to-flow coefficients, from the cache file when it fits the grids.
static void wavfl_coefficients() {
  STEER_DEF& s = g_steer;
  WAVE_DEF& wv = g_wave;
  const GEO_DEF& g = g_geo;
  if (s.iextrapwavfl == 2) {
    float widest = 0.0f;
    for (long i = 1; i <= s.dxwav.size(); ++i) widest = std::max(widest, s.dxwav(i));
    for (long j = 1; j <= s.dywav.size(); ++j) widest = std::max(widest, s.dywav(j));
    s.wavflextrapdist = 2.0f * widest;
  }
  const std::string& file = s.intpfilewavfl;
  if (file_exists(file)) {
    check_cache_owner(file);
    if (read_wavfl(file, s.wavflextrapdist)) return;
    remove_cache(file);
  }
  DIAG_PRINT_MESSAGE("Calculating wave-to-flow interpolation coefficients", distance_line(s.wavflextrapdist));
  const WAVE_GRID wg = wave_grid();
  INTPCOEF coef;
  INTERP_COEF_CART2GRID(wg, g, s.wavflextrapdist, coef);
  if (coef.intpidx.extent(2) == g.ncellsD) {
    for (long c = 1; c <= g.ncellsD; ++c) {
      wv.intpwavfl(1, c) = coef.intpidx(1, c);
      wv.intpwavfl(2, c) = coef.intpidx(2, c);
      for (long k = 1; k <= 4; ++k) wv.coefwavfl(k, c) = coef.intpwgt(k, c);
    }
  }
  DIAG_PRINT_MESSAGE(" ", "Saving wave-to-flow interpolation coefficients", " ");
  save_wavfl(file, s.wavflextrapdist);
}

void INTERP_COEF_WAVFL() {
  wavfl_coefficients();
  warn_wave_coverage();
}

void INTERP_SCAL_WAVFL(const Array2<float>& varwav, Array1<float>& varfl) {
  const STEER_DEF& s = g_steer;
  const WAVE_DEF& wv = g_wave;
  const long ncellsD = g_geo.ncellsD;
  INTERP_SCAL_CART2TEL(s.niwav, s.njwav, varwav, s.wavmask, wv.intpwavfl, wv.coefwavfl,
                       static_cast<int>(ncellsD), varfl, -999.0f, 1);
  float wmax = -1.0e30f, fmax = -1.0e30f;
  for (long j = 1; j <= s.njwav; ++j)
    for (long i = 1; i <= s.niwav; ++i) wmax = std::max(wmax, varwav(i, j));
  for (long c = 1; c <= ncellsD; ++c) fmax = std::max(fmax, varfl(c));
  if (wmax > 0.0f && fmax == 0.0f) DIAG_PRINT_ERROR("Issue when mapping wave information to flow grid");
}

void INTERP_VEC_WAVFL(const Array2<float>& ucompwav, const Array2<float>& vcompwav,
                      Array1<float>& ucompfl, Array1<float>& vcompfl) {
  const STEER_DEF& s = g_steer;
  const WAVE_DEF& wv = g_wave;
  INTERP_VEC_CART2TEL(s.niwav, s.njwav, ucompwav, vcompwav, s.wavmask, wv.intpwavfl, wv.coefwavfl,
                      static_cast<int>(g_geo.ncellsD), ucompfl, vcompfl, -999.0f, 1);
}

void INTERP_SCAL_FLWAV(const Array1<float>& varfl, Array2<float>& varwav, int iextrap) {
  const STEER_DEF& s = g_steer;
  INTERP_SCAL_TEL2CART(g_geo.ncellsD, varfl, g_flow.iwet, s.niwav, s.njwav, s.intpflwav, s.coefflwav,
                       varwav, -999.0f, iextrap);
}

void INTERP_VEC_FLWAV(const Array1<float>& ucompfl, const Array1<float>& vcompfl,
                      Array2<float>& ucompwav, Array2<float>& vcompwav, int iextrap) {
  const STEER_DEF& s = g_steer;
  INTERP_VEC_TEL2CART(g_geo.ncellsD, ucompfl, vcompfl, g_flow.iwet, s.niwav, s.njwav, s.intpflwav,
                      s.coefflwav, ucompwav, vcompwav, -999.0f, iextrap);
}

}  // namespace tqr
