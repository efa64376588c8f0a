// Gridded wind and pressure: the met grid and its weights on the flow cells (cached), the readers
// of the record files, and the per-step time interpolation, stress and pressure gradient.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "geospatial/coord_convert.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "meteorological/met.h"
#include "meteorological/met_private.h"
#include "schemes/vector_kernels.h"
#include "steering/steer_def.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// ---- Coefficient cache: framed records of little-endian 4-byte words ----

void append_le(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>((v >> shift) & 0xffu));
}
std::uint32_t load_le(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

struct CacheWriter {
  std::vector<unsigned char> bytes, rec;
  void put(std::uint32_t w) { append_le(rec, w); }
  void end() {
    const auto n = static_cast<std::uint32_t>(rec.size());
    append_le(bytes, n);
    bytes.insert(bytes.end(), rec.begin(), rec.end());
    append_le(bytes, n);
    rec.clear();
  }
};

struct CacheReader {
  std::vector<unsigned char> bytes;
  size_t pos = 0, data = 0;
  bool ok = false;
  explicit CacheReader(const std::string& file) {
    std::ifstream in(native_path(file), std::ios::binary);
    ok = in.is_open();
    if (ok) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The next record, which must hold exactly n words.
  bool next(size_t n) {
    if (!ok) return false;
    const size_t want = n * 4;
    if (bytes.size() - pos < want + 8 || load_le(&bytes[pos]) != want || load_le(&bytes[pos + 4 + want]) != want)
      return ok = false;
    data = pos + 4;
    pos += want + 8;
    return true;
  }
  std::int32_t i(size_t k) const { return static_cast<std::int32_t>(load_le(&bytes[data + 4 * k])); }
  float r(size_t k) const { return std::bit_cast<float>(load_le(&bytes[data + 4 * k])); }
};

constexpr std::int32_t kCacheVersion = 5;

// The placement of both grids, in the flow grid's projection: every met node (row by row) and
// every cell centre. A grid moved or turned with unchanged counts gets new weights.
std::vector<float> cache_placement() {
  const MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  std::vector<float> p;
  p.reserve(2 * (static_cast<size_t>(m.nmetrow) * static_cast<size_t>(m.nmetcol) + static_cast<size_t>(g.ncellsD)));
  for (int i = 1; i <= m.nmetrow; ++i)
    for (int j = 1; j <= m.nmetcol; ++j) p.push_back(m.xmet(i, j)), p.push_back(m.ymet(i, j));
  const Array1<float>& cx = met_cell_x();
  const Array1<float>& cy = met_cell_y();
  for (long c = 1; c <= g.ncellsD; ++c) p.push_back(cx(c)), p.push_back(cy(c));
  return p;
}

// Reads the cached weights; false when the cache does not fit the grids or is damaged.
bool read_cache(const std::string& file) {
  MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  CacheReader r(file);
  if (!r.next(1) || r.i(0) != kCacheVersion) return false;
  if (!r.next(4) || r.i(0) != g.ncells || r.i(1) != g.ncellsD || r.i(2) != m.nmetrow || r.i(3) != m.nmetcol)
    return false;
  const std::vector<float> place = cache_placement();
  if (!r.next(place.size())) return false;
  for (size_t k = 0; k < place.size(); ++k)
    if (std::bit_cast<std::uint32_t>(r.r(k)) != std::bit_cast<std::uint32_t>(place[k])) return false;
  DIAG_PRINT_MESSAGE("", "Reading wind-to-flow interpolation coefficients", "");
  INTPCOEF c;
  c.intpidx.resize(2, g.ncellsD, 0);
  c.intpwgt.resize(4, g.ncellsD, 0.0f);
  for (long p = 1; p <= g.ncellsD; ++p) {
    if (!r.next(2)) return false;
    const int i = r.i(0), j = r.i(1);
    // A stencil cell (i, j) reaches nodes i + 1, j + 1: rows and columns up to nmetrow - 1 and
    // nmetcol - 1; 0 marks a cell outside the met grid.
    if (i < 0 || i >= m.nmetrow || j < 0 || j >= m.nmetcol) return false;
    c.intpidx(1, p) = i;
    c.intpidx(2, p) = j;
    if (!r.next(4)) return false;
    for (int k = 0; k < 4; ++k) {
      const float w = r.r(k);
      if (!std::isfinite(w)) return false;
      c.intpwgt(k + 1, p) = w;
    }
  }
  m.metintp = std::move(c);
  return true;
}

// The cache is replaced when it does not fit the grids: a file of its name that is one of the
// run's inputs, or that does not begin with a cache's framed first record (a file this program
// did not write), is kept and the run stops.
void check_cache_name(const std::string& file) {
  for (const auto& [what, in] : run_input_files())
    if (same_file_name(file, in))
      DIAG_PRINT_ERROR("The interpolation coefficient file would overwrite an input file: " + file,
                       "  It is the " + what + ": " + in, "  Rename that input or keep it in another folder");
  if (!file_exists(file)) return;
  std::ifstream in(native_path(file), std::ios::binary);
  unsigned char head[12] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const std::streamsize got = in.gcount();
  if (got == 0) return;  // an empty file left by an interrupted write
  if (got < 12 || load_le(head) != 4 || load_le(head + 8) != 4)
    DIAG_PRINT_ERROR("The interpolation coefficient file would overwrite a file this program did not write: " + file,
                     "  It does not begin as a coefficient file; it is kept",
                     "  Rename that file or keep it in another folder");
}

void write_cache(const std::string& file) {
  const MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  CacheWriter w;
  w.put(static_cast<std::uint32_t>(kCacheVersion));
  w.end();
  for (long v : {static_cast<long>(g.ncells), static_cast<long>(g.ncellsD), static_cast<long>(m.nmetrow),
                 static_cast<long>(m.nmetcol)})
    w.put(static_cast<std::uint32_t>(v));
  w.end();
  for (float v : cache_placement()) w.put(std::bit_cast<std::uint32_t>(v));
  w.end();
  for (long p = 1; p <= g.ncellsD; ++p) {
    w.put(static_cast<std::uint32_t>(m.metintp.intpidx(1, p)));
    w.put(static_cast<std::uint32_t>(m.metintp.intpidx(2, p)));
    w.end();
    for (int k = 1; k <= 4; ++k) w.put(std::bit_cast<std::uint32_t>(m.metintp.intpwgt(k, p)));
    w.end();
  }
  std::ofstream out(native_path(file), std::ios::binary | std::ios::trunc);
  if (!out) DIAG_PRINT_ERROR("Could not write the interpolation coefficient file: ", file);
  out.write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
  out.close();
  if (!out) DIAG_PRINT_ERROR("Could not write the interpolation coefficient file: ", file);
}

// ---- Fixed-column fields ----

// Columns c1..c2 (1-based) of a line, blank when the line is shorter.
std::string columns(const std::string& line, size_t c1, size_t c2) {
  if (line.size() < c1) return {};
  return line.substr(c1 - 1, c2 - c1 + 1);
}
bool column_int(const std::string& line, size_t c1, size_t c2, int& v) {
  const std::string t = trim(columns(line, c1, c2));
  if (t.empty()) return false;
  ListReader r{std::string_view(t)};
  return r.integer(v);
}
// A real; written without a decimal point it has `implied` decimals.
bool column_real(const std::string& line, size_t c1, size_t c2, int implied, float& v) {
  const std::string t = trim(columns(line, c1, c2));
  if (t.empty()) return false;
  ListReader r{std::string_view(t)};
  double d = 0.0;
  if (!r.real(d)) return false;
  if (t.find('.') == std::string::npos) d /= std::pow(10.0, implied);
  v = static_cast<float>(d);
  return true;
}

// Hours after the simulation start of a calendar time, in double precision.
float hours_after_start(int year, int month, int day, int hour, int minute) {
  const double d = met_day_number({year, month, day, hour, minute, 0});
  return static_cast<float>((d - met_start_day()) * 24.0);
}

bool next_line(MET_DEF::MetFile* f, std::string& line) {
  if (!std::getline(f->in, line)) return false;
  ++f->line;
  return true;
}

// Reads n free-format values into a (row by row), over as many lines as needed: 0 when all were
// read, 1 at a value that is no number, 2 at the end of the file (a.size() tells how many came).
int read_values(MET_DEF::MetFile* f, int nrow, int ncol, std::vector<float>& a) {
  a.clear();
  const size_t n = static_cast<size_t>(nrow) * static_cast<size_t>(ncol);
  std::string line;
  while (a.size() < n) {
    if (!next_line(f, line)) return 2;
    ListReader r{std::string_view(line)};
    float v = 0.0f;
    while (a.size() < n && r.real(v)) a.push_back(v);
    if (r.failed()) return 1;
  }
  return 0;
}

// Stops the run for a file that ends inside a record: the file, the record, the last line read
// and how much of the record came.
[[noreturn]] void ended_inside_record(std::shared_ptr<MET_DEF::MetFile>& f, const std::string& kind,
                                      const std::string& found) {
  const std::string file = f->name;
  const long at = f->line, record = f->records + 1;
  f.reset();
  DIAG_PRINT_ERROR(kind + " ends inside record " + fmt::I0(record),
                   "  " + file + ", line " + fmt::I0(at) + ": " + found);
}

void store(const std::vector<float>& a, int nrow, int ncol, Array2<float>& out) {
  size_t k = 0;
  for (int i = 1; i <= nrow; ++i)
    for (int j = 1; j <= ncol; ++j) out(i, j) = a[k++];
}

void close_file(std::shared_ptr<MET_DEF::MetFile>& f) { f.reset(); }

std::shared_ptr<MET_DEF::MetFile>& owner_of(MET_DEF::MetFile* f) {
  MET_DEF& m = g_met;
  return m.presunit.get() == f ? m.presunit : m.wndunit;
}

// ---- Per step ----

// a = ramp times the held values interpolated linearly in time between t1 and t2.
void INTERP_MET2HR(float t, float t1, float t2, float ramp, int n, Array1<float>& a, const Array1<float>& a1,
                   const Array1<float>& a2, Array1<float>* b = nullptr, const Array1<float>* b1 = nullptr,
                   const Array1<float>* b2 = nullptr) {
  float w1, w2;
  if (t <= t1) {
    w1 = ramp, w2 = 0.0f;
  } else if (t > t2) {
    w1 = 0.0f, w2 = ramp;
  } else {
    const float w = std::clamp((t - t1) / (t2 - t1), 0.0f, 1.0f);
    w1 = (1.0f - w) * ramp, w2 = w * ramp;
  }
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    a(i) = w1 * a1(i) + w2 * a2(i);
    if (b) (*b)(i) = w1 * (*b1)(i) + w2 * (*b2)(i);
  }
}

// Spreads the met-grid wind (already scaled) onto the later held record, turned into the flow
// axes; the earlier held record takes the later one first.
void spread_wind() {
  MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  m.wndx1 = m.wndx2;
  m.wndy1 = m.wndy2;
  INTERP_VEC_CURV2TEL(m.nmetrow, m.nmetcol, static_cast<int>(g.ncellsD), m.metintp, m.velundef, m.velmin, m.velmax,
                      m.veldefault, m.uwmet, m.wndx2, m.vwmet, m.wndy2);
  ROTATE_VECTOR(g.ncells, met_grid_angle(), m.wndx2, m.wndy2);
}

// Height and wind factor on a record just read (a missing value leaves the valid range).
void scale_wind(float f) {
  MET_DEF& m = g_met;
  for (int j = 1; j <= m.nmetcol; ++j)
    for (int i = 1; i <= m.nmetrow; ++i) m.uwmet(i, j) *= f, m.vwmet(i, j) *= f;
}

// Spreads the met-grid pressure onto the later held record. A cell without a valid node takes
// the default pressure (the ambient one unless a valid default was set), reported once per record.
void spread_pressure() {
  MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  m.pres1 = m.pres2;
  constexpr float kNone = -1.0e30f;
  INTERP_SCAL_CURV2TEL(m.nmetrow, m.nmetcol, static_cast<int>(g.ncellsD), m.metintp, m.presundef, m.presmin, m.presmax, kNone,
                       m.presmet, m.pres2);
  const bool validdef = m.presdefault > m.presmin && m.presdefault < m.presmax;
  const float fill = validdef ? m.presdefault : m.presambient;
  // Dummy cells take the fill too; the warning counts the flow cells.
  long count = 0;
  for (long i = 1; i <= g.ncellsD; ++i)
    if (m.pres2(i) == kNone) m.pres2(i) = fill, count += i <= g.ncells ? 1 : 0;
  if (count > 0)
    DIAG_PRINT_WARNING("No valid atmospheric pressure for " + fmt::I0(count) + " cells; they take " +
                           fmt::F0(fill, 2) + " Pa",
                       "  Cells outside the wind grid or whose nodes hold no pressure within " +
                           fmt::F0(m.presmin, 0) + "-" + fmt::F0(m.presmax, 0) + " Pa");
}

// Reads the date line that opens an Oceanweather record (year, month, day, hour and minute in
// columns 69-80) as hours after the run's start; at the end of the file closes it and warns.
bool owi_record_time(MET_DEF::MetFile* unit, const char* kind, float& time) {
  std::string line;
  int yr = 0, mo = 0, dy = 0, hr = 0, mi = 0;
  const bool got = next_line(unit, line);
  if (!got || !column_int(line, 69, 72, yr) || !column_int(line, 73, 74, mo) || !column_int(line, 75, 76, dy) ||
      !column_int(line, 77, 78, hr) || !column_int(line, 79, 80, mi)) {
    // The last line of the file, not blank and too short for the date: the file is cut inside
    // the record's header.
    if (got && !trim(line).empty() && line.size() < 80 && unit->in.peek() == std::char_traits<char>::eof())
      ended_inside_record(owner_of(unit), std::string("Oceanweather ") + kind + " File",
                          "the header line holds " + fmt::I0(static_cast<long>(line.size())) +
                              " characters, its date and time take columns 69-80");
    close_file(owner_of(unit));
    DIAG_PRINT_WARNING(std::string("End of Oceanweather ") + kind + " File Reached");
    return false;
  }
  time = hours_after_start(yr, mo, dy, hr, mi);
  return true;
}

}  // namespace

// ---- Readers ----

void READ_WIND_OWI(MET_DEF::MetFile* unit, int nrow, int ncol, float& time, Array2<float>& u, Array2<float>& v,
                   int& ierr) {
  if (!unit) {
    ierr = -4;
    return;
  }
  float rectime = 0.0f;
  if (!owi_record_time(unit, "Wind", rectime)) {
    ierr = -1;
    return;
  }
  // A file that ends inside the record is cut short; a value that is no number ends the file
  // with a warning, the last whole record held.
  const long n = static_cast<long>(nrow) * ncol;
  std::vector<float> a, b;
  const int sa = read_values(unit, nrow, ncol, a);
  const int sb = sa == 0 ? read_values(unit, nrow, ncol, b) : 0;
  if (sa == 2 || sb == 2)
    ended_inside_record(owner_of(unit), "Oceanweather Wind File",
                        sa == 2 ? fmt::I0(static_cast<long>(a.size())) + " of the " + fmt::I0(n) +
                                      " u values of the record read"
                                : "all " + fmt::I0(n) + " u values and " + fmt::I0(static_cast<long>(b.size())) +
                                      " of the " + fmt::I0(n) + " v values of the record read");
  if (sa != 0 || sb != 0) {
    const std::string where = unit->name + ", line " + fmt::I0(unit->line) + ", record " + fmt::I0(unit->records + 1);
    close_file(owner_of(unit));
    DIAG_PRINT_WARNING("Missing data in Oceanweather Wind File", "  " + where);
    ierr = sa != 0 ? -2 : -3;
    return;
  }
  ++unit->records;
  time = rectime;
  store(a, nrow, ncol, u);
  store(b, nrow, ncol, v);
  ierr = 0;
}

void READ_PRES_OWI(MET_DEF::MetFile* unit, int nrow, int ncol, float& time, Array2<float>& p, int& ierr) {
  if (!unit) {
    ierr = -4;
    return;
  }
  float rectime = 0.0f;
  if (!owi_record_time(unit, "Pressure", rectime)) {
    ierr = -1;
    return;
  }
  std::vector<float> a;
  const int sa = read_values(unit, nrow, ncol, a);
  if (sa == 2)
    ended_inside_record(owner_of(unit), "Oceanweather Pressure File",
                        fmt::I0(static_cast<long>(a.size())) + " of the " +
                            fmt::I0(static_cast<long>(nrow) * ncol) + " pressures of the record read");
  if (sa != 0) {
    const std::string where = unit->name + ", line " + fmt::I0(unit->line) + ", record " + fmt::I0(unit->records + 1);
    close_file(owner_of(unit));
    DIAG_PRINT_WARNING("Missing data in Oceanweather Pressure File", "  " + where);
    ierr = -2;
    return;
  }
  ++unit->records;
  time = rectime;
  for (float& x : a) x *= 100.0f;
  store(a, nrow, ncol, p);
  ierr = 0;
}

void READ_MET_SPDDIR(MET_DEF::MetFile* unit, int nrow, int ncol, float& time, Array2<float>& u, Array2<float>& v,
                     int& ierr) {
  if (!unit) {
    ierr = -4;
    return;
  }
  const std::string file = unit->name;
  auto bad = [&] {
    const long at = unit->line;
    close_file(owner_of(unit));
    DIAG_PRINT_ERROR("Invalid format for Meteorologic Fleet File", "  " + file + ", line " + fmt::I0(at));
  };
  auto ended = [&] {
    close_file(owner_of(unit));
    DIAG_PRINT_WARNING("End of Meteorologic Fleet File Reached");
    ierr = -1;
  };
  std::string line;
  int yr = 0, mo = 0, dy = 0, hr = 0;
  if (!next_line(unit, line) || trim(line).empty()) return ended();
  if (!column_int(line, 1, 4, yr) || !column_int(line, 5, 6, mo) || !column_int(line, 7, 8, dy) ||
      !column_int(line, 9, 10, hr))
    bad();
  if (nrow < 1 || ncol < 1) return;
  const size_t n = static_cast<size_t>(nrow) * static_cast<size_t>(ncol);
  std::vector<float> s(n), d(n);
  for (std::vector<float>* a : {&s, &d}) {
    // Speeds within reach of any wind, directions within one turn either way: a record cut
    // short reads the next record's date line as a value, which is named on its own line.
    const double most = a == &s ? kMaxWindSpeed : 360.0;
    for (size_t k = 0; k < n; ++k) {
      // The date line was read: a file that ends now is cut inside the record.
      if (!next_line(unit, line))
        ended_inside_record(owner_of(unit), "Meteorologic Fleet File",
                            a == &s ? fmt::I0(static_cast<long>(k)) + " of the " + fmt::I0(static_cast<long>(n)) +
                                          " speeds of the record read"
                                    : "all " + fmt::I0(static_cast<long>(n)) + " speeds and " +
                                          fmt::I0(static_cast<long>(k)) + " of the " + fmt::I0(static_cast<long>(n)) +
                                          " directions of the record read");
      ListReader r{std::string_view(line)};
      if (!r.real((*a)[k])) bad();
      if (!(std::fabs((*a)[k]) <= most)) {
        const long at = unit->line;
        close_file(owner_of(unit));
        DIAG_PRINT_ERROR("Invalid format for Meteorologic Fleet File", "  " + file + ", line " + fmt::I0(at),
                         std::string(a == &s ? "  Wind speed " : "  Wind direction ") + trim(line) +
                             " out of range (speeds at most " + fmt::I0(static_cast<int>(kMaxWindSpeed)) +
                             " m/s, directions within 360 degrees either way)",
                         "  A record with fewer values than the grid has nodes reads the next date line as a value");
      }
    }
  }
  ++unit->records;
  time = hours_after_start(yr, mo, dy, hr, 0);
  size_t k = 0;
  for (int i = 1; i <= nrow; ++i) {
    for (int j = 1; j <= ncol; ++j, ++k) {
      const float a = d[k] * 0.017453292f;
      u(i, j) = -s[k] * std::sin(a);
      v(i, j) = -s[k] * std::cos(a);
    }
  }
  ierr = 0;
}

void READ_MET_UVP(MET_DEF::MetFile* unit, int nrow, int ncol, float& time, Array2<float>& u, Array2<float>& v,
                  Array2<float>& p, float metdt, int& ierr) {
  time += metdt;
  ierr = 0;
  if (!unit || nrow < 1 || ncol < 1) return;
  const size_t n = static_cast<size_t>(nrow) * static_cast<size_t>(ncol);
  std::vector<float> a(3 * n);
  std::string line;
  for (size_t k = 0; k < n; ++k) {
    if (!next_line(unit, line)) {
      const std::string file = unit->name;
      const long at = unit->line, record = unit->records + 1;
      close_file(owner_of(unit));
      // The file ends between records: the last whole record is held. A record cut short is a
      // damaged file: its values would be those of the record before without a word.
      if (k > 0)
        DIAG_PRINT_ERROR("Meteorologic Single File ends inside record " + fmt::I0(record),
                         "  " + file + ", line " + fmt::I0(at) + ": " + fmt::I0(static_cast<long>(k)) + " of the " +
                             fmt::I0(static_cast<long>(n)) + " grid points of the record read");
      DIAG_PRINT_WARNING("End of Meteorologic Single File Reached", "  " + file + " after record " + fmt::I0(record - 1));
      ierr = -1;
      return;
    }
    ListReader r{std::string_view(line)};
    if (!r.real(a[3 * k]) || !r.real(a[3 * k + 1]) || !r.real(a[3 * k + 2])) {
      const std::string file = unit->name;
      const long at = unit->line;
      close_file(owner_of(unit));
      DIAG_PRINT_ERROR("Invalid format for Meteorologic Single File", "  " + file + ", line " + fmt::I0(at));
    }
  }
  ++unit->records;
  size_t k = 0;
  for (int i = 1; i <= nrow; ++i) {
    for (int j = 1; j <= ncol; ++j, ++k) {
      u(i, j) = a[3 * k];
      v(i, j) = a[3 * k + 1];
      p(i, j) = a[3 * k + 2];
    }
  }
}

// ---- Set-up ----

namespace {

std::string complete(const std::string& file) {
  std::string folder, name, ext;
  FILEPARTS(rtrim(file), folder, name, ext);
  if (trim(folder).empty() && !trim(g_run.flowpath).empty()) return rtrim(g_run.flowpath) + rtrim(file);
  return rtrim(file);
}

std::shared_ptr<MET_DEF::MetFile> open_met(const std::string& file, bool skipfirst) {
  auto f = std::make_shared<MET_DEF::MetFile>();
  f->name = file;
  f->in.open(native_path(file));
  if (!f->in) DIAG_PRINT_ERROR("Could not open file: ", file);
  std::string line;
  if (skipfirst) next_line(f.get(), line);
  return f;
}

}  // namespace

void WINDPRES_GRID() {
  MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  if (m.windformat == 0) {
    std::ifstream in(native_path(m.wndfile));
    std::string line;
    int nr = 0, nc = 0;
    float dx = 0.0f, dy = 0.0f, swlat = 0.0f, swlon = 0.0f;
    if (!std::getline(in, line) || !std::getline(in, line) || !column_int(line, 6, 9, nr) ||
        !column_int(line, 16, 19, nc) || !column_real(line, 23, 28, 4, dx) || !column_real(line, 32, 37, 4, dy) ||
        !column_real(line, 44, 51, 0, swlat) || !column_real(line, 58, 65, 0, swlon))
      DIAG_PRINT_ERROR("Problem reading wind grid from Oceanweather file", "  " + m.wndfile);
    m.nmetrow = nr;
    m.nmetcol = nc;
    m.metdx = dx;
    m.metdy = dy;
    m.metx0 = swlon;
    m.metytop = static_cast<float>(nr - 1) * dy + swlat;
    PROJ_TYPE& p = m.projmet;
    p.hdatum = 1;
    p.hcoordsys = 0;
    p.hzone = 0;
    p.hunits = 4;
    p.vdatum = 9;
    p.vunits = 2;
    p.voffset = 0.0f;
    ASSIGN_PROJ_NAMES(p);
  }
  if (m.nmetrow <= 0 || m.nmetcol <= 0) DIAG_PRINT_ERROR("Must specify wind grid size");
  // A grid of one row or column holds no met cell to interpolate in.
  if (m.nmetrow < 2 || m.nmetcol < 2)
    DIAG_PRINT_ERROR("The wind grid needs at least 2 rows and 2 columns",
                     "  Rows: " + fmt::I0(m.nmetrow) + ", columns: " + fmt::I0(m.nmetcol));
  // Every node has at least two values of at least two characters each in a record: a large
  // grid (beyond 65536 nodes) that its file cannot hold is refused before any array is sized by
  // it; a smaller one is sized and its file's shortage found by the reader.
  {
    const double nodes = static_cast<double>(m.nmetrow) * static_cast<double>(m.nmetcol);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(native_path(m.wndfile), ec);
    if (!ec && nodes > 65536.0 && 4.0 * nodes > static_cast<double>(bytes)) {
      std::vector<std::string> lines = {
          "The wind grid has more nodes than its file holds values for: " + m.wndfile,
          "  Rows: " + fmt::I0(m.nmetrow) + ", columns: " + fmt::I0(m.nmetcol) + "; the file has " +
              fmt::I0(static_cast<long long>(bytes)) + " bytes"};
      if (m.windformat != 0 && !m.metgridcard.empty()) lines.push_back(m.metgridcard);
      diag_error_lines(lines);
    }
  }
  m.xmet.resize(m.nmetrow, m.nmetcol, 0.0f);
  m.ymet.resize(m.nmetrow, m.nmetcol, 0.0f);
  bool fromfile = false;
  if (m.metxyon) {
    m.metxyfile = complete(m.metxyfile);
    if (file_exists(m.metxyfile)) {
      std::ifstream in(native_path(m.metxyfile));
      std::string line;
      long ln = 0;
      for (int i = 1; i <= m.nmetrow; ++i) {
        for (int j = 1; j <= m.nmetcol; ++j) {
          ++ln;
          float x = 0.0f, y = 0.0f;
          bool ok = static_cast<bool>(std::getline(in, line));
          if (ok) {
            ListReader r{std::string_view(line)};
            ok = r.real(x) && r.real(y);
          }
          if (!ok)
            DIAG_PRINT_ERROR("Problem reading wind grid coordinates file: " + m.metxyfile,
                             "  Line " + fmt::I0(ln) + " (node " + fmt::I0(i) + ", " + fmt::I0(j) + ")");
          m.xmet(i, j) = x;
          m.ymet(i, j) = y;
        }
      }
      fromfile = true;
    } else {
      DIAG_PRINT_MESSAGE("", "WARNING: Could not find wind location/coordinate file: " + m.metxyfile,
                         "Computing Lat/Long from .win file.");
    }
  }
  if (!fromfile) {
    for (int i = 1; i <= m.nmetrow; ++i) {
      for (int j = 1; j <= m.nmetcol; ++j) {
        m.xmet(i, j) = m.metx0 + static_cast<float>(j - 1) * m.metdx;
        m.ymet(i, j) = m.metytop - static_cast<float>(i - 1) * m.metdy;
      }
    }
  }
  // A met grid given without a projection of its own (the cards' local default) lies in the flow
  // grid's coordinates.
  if (m.windformat != 0 && m.projmet.hcoordsys == kProjLocal && m.projmet.hdatum == 2) {
    m.projmet.hdatum = g.projfl.hdatum;
    m.projmet.hcoordsys = g.projfl.hcoordsys;
    m.projmet.hzone = g.projfl.hzone;
    m.projmet.hunits = g.projfl.hunits;
    ASSIGN_PROJ_NAMES(m.projmet);
  }
  auto proj_text = [](const PROJ_TYPE& p) {
    PROJ_TYPE q = p;
    ASSIGN_PROJ_NAMES(q);
    return q.hdatumname + " " + q.hcoordsysname + (p.hzone != 0 ? " zone " + fmt::I0(p.hzone) : std::string()) +
           " (" + q.hunitsname + ")";
  };
  const std::string card = trim(m.metgridcard.empty() ? m.windfieldcard : m.metgridcard);
  // No datum shift is made: a met grid on another datum than the flow grid's would land tens of
  // metres off, whatever its coordinate system.
  if (m.projmet.hdatum != g.projfl.hdatum)
    DIAG_PRINT_ERROR("The met grid's horizontal datum differs from the flow grid's",
                     "  Met grid: " + proj_text(m.projmet), "  Flow grid: " + proj_text(g.projfl),
                     m.projmetplace.empty() ? "  " + card : m.projmetplace,
                     "  Give the met grid in the flow grid's datum");
  if (m.projmet.hcoordsys != g.projfl.hcoordsys || (PROJ_HAS_ZONE(m.projmet) && m.projmet.hzone != g.projfl.hzone)) {
    // Rows in turn, one call over all nodes.
    std::vector<float> xs, ys;
    for (int i = 1; i <= m.nmetrow; ++i)
      for (int j = 1; j <= m.nmetcol; ++j) xs.push_back(m.xmet(i, j)), ys.push_back(m.ymet(i, j));
    PROJ_HORIZ_CONV(m.projmet, g.projfl, static_cast<int>(xs.size()), xs.data(), ys.data(),
                    "the met grid of " + card + ", from " + proj_text(m.projmet) + " to the flow grid's " +
                        proj_text(g.projfl));
    size_t k = 0;
    for (int i = 1; i <= m.nmetrow; ++i)
      for (int j = 1; j <= m.nmetcol; ++j, ++k) m.xmet(i, j) = xs[k], m.ymet(i, j) = ys[k];
  }
  if (m.metgridout) {
    const std::string file = complete(m.metgridfile);
    // The grid file never replaces one of the run's inputs.
    for (const auto& [what, in] : run_input_files())
      if (same_file_name(file, in)) {
        std::vector<std::string> lines = {"Output file would overwrite an input file: " + file,
                                          "  It is the " + what + ": " + in};
        if (!m.metgridplace.empty()) lines.push_back(m.metgridplace);
        diag_error_lines(lines);
      }
    std::ofstream out(native_path(file), std::ios::trunc);
    if (!out) DIAG_PRINT_ERROR("Could not write the wind grid file: ", file);
    for (int i = 1; i <= m.nmetrow; ++i)
      for (int j = 1; j <= m.nmetcol; ++j)
        out << fmt::list_real(m.xmet(i, j)) << ' ' << fmt::list_real(m.ymet(i, j)) << ' '
            << fmt::list_real(m.anemheight) << '\n';
    out.close();
    if (!out) DIAG_PRINT_ERROR("Could not write the wind grid file: ", file);
  }
}

namespace {

// Gives each cell outside the met grid (no node in the weights) its nearest met node, weight 1,
// and warns once with the count of active cells so placed and the first of them.
void place_outside_at_nearest_node() {
  MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  const Array1<float>& cx = met_cell_x();
  const Array1<float>& cy = met_cell_y();
  long count = 0, first = 0;
  for (long p = 1; p <= g.ncellsD; ++p) {
    if (m.metintp.intpidx(1, p) != 0 && m.metintp.intpidx(2, p) != 0) continue;
    if (p <= g.ncells && count++ == 0) first = p;
    float dmin = 1.0e20f;
    for (int i = 1; i <= m.nmetrow - 1; ++i)
      for (int j = 1; j <= m.nmetcol - 1; ++j) {
        const float dx = m.xmet(i, j) - cx(p), dy = m.ymet(i, j) - cy(p);
        const float d = std::sqrt(dx * dx + dy * dy + 1.0e-20f);
        if (d < dmin) {
          dmin = d;
          m.metintp.intpidx(1, p) = i;
          m.metintp.intpidx(2, p) = j;
          m.metintp.intpwgt(1, p) = 1.0f;
          m.metintp.intpwgt(2, p) = m.metintp.intpwgt(3, p) = m.metintp.intpwgt(4, p) = 0.0f;
        }
      }
  }
  if (count > 0)
    DIAG_PRINT_WARNING(fmt::I0(count) + " mesh elements lie outside the wind grid; each takes its nearest met node",
                       "  First: element " + fmt::I0(CELL_ID(g_geo, first)) + " at x=" + fmt::list_real(cx(first)) +
                           "m, y=" + fmt::list_real(cy(first)) + "m");
}

}  // namespace

void INTERP_COEF_WINDPRES2FL() {
  MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  // On a Cartesian or telescoping grid a cell outside the met grid gets no node: zero wind and
  // the ambient pressure. On a mesh such a cell takes the nearest node, with a warning naming
  // the first (dummy cells, mirrored beyond the boundary, take theirs silently).
  const bool nearest = g.ncellpoly > 0;
  check_cache_name(m.wndcoeffile);
  bool cached = false;
  if (file_exists(m.wndcoeffile)) {
    cached = read_cache(m.wndcoeffile);
    if (!cached) DELETE_FILE(m.wndcoeffile);
  }
  if (!cached) {
    DIAG_PRINT_MESSAGE("", "Calculating wind-to-flow interpolation coefficients");
    // Cell centres in the grid's projection, the frame of the met nodes.
    int outside = 0;
    INTERP_COEF_CURV2PTS(m.nmetrow, m.nmetcol, m.xmet, m.ymet, static_cast<int>(g.ncellsD), met_cell_x(),
                         met_cell_y(), m.metintp, &outside, g.ncells);
    if (nearest && outside > 0) place_outside_at_nearest_node();
    DIAG_PRINT_MESSAGE("Saving wind-to-flow interpolation coefficients", "");
    write_cache(m.wndcoeffile);
  }
  long outside = 0;
  for (long p = 1; p <= g.ncells; ++p) outside += m.metintp.intpidx(1, p) == 0 || m.metintp.intpidx(2, p) == 0;
  // With the nearest node taken no cell is left without one (counted above when the weights
  // were computed).
  if (nearest) outside = 0;
  if (outside > 0)
    DIAG_PRINT_WARNING(fmt::I0(outside) + " cells lie outside the wind grid",
                       "  They take zero wind" + std::string(m.presfieldon ? " and the ambient pressure" : ""));
}

void WINDPRES_INIT() {
  MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  if (m.presfieldon && !m.windfieldon) DIAG_PRINT_ERROR("Cannot have variable pressure field without variable wind field");
  if (trim(m.wndpath).empty()) m.wndpath = g_run.flowpath;
  m.wndcoeffile = rtrim(m.wndpath) + "Intpcoef_wndfl.bin";
  if (m.windformat == 0 || m.windformat == 3 || m.windformat == 6 || m.windformat == 7) {
    m.wndfile = complete(m.wndfile);
    if (!file_exists(m.wndfile)) DIAG_PRINT_ERROR("Could not find wind/pressure file: ", m.wndfile);
    if (m.windformat == 0 && m.presfieldon) {
      m.presfile = complete(m.presfile);
      if (!file_exists(m.presfile)) DIAG_PRINT_ERROR("Could not find pressure file: ", m.presfile);
    }
  }
  // A single file's records are placed metdt apart: without a positive step the reading of
  // records would never catch up with the flow time once the file has ended.
  if ((m.windformat == 6 || m.windformat == 7) && !(m.metdt > 0.0f))
    DIAG_PRINT_ERROR("The time increment of the wind and pressure file must be positive: " + m.wndfile,
                     "  Give WIND_TIME_INCREMENT (or TIME_INCREMENT in the WIND_PRESSURE_BEGIN block)");
  WINDPRES_GRID();
  INTERP_COEF_WINDPRES2FL();
  const long nD = g.ncellsD;
  if (m.windfieldon) {
    m.uwmet.resize(m.nmetrow, m.nmetcol, 0.0f);
    m.vwmet.resize(m.nmetrow, m.nmetcol, 0.0f);
    for (Array1<float>* a : {&m.wndx1, &m.wndy1, &m.wndx2, &m.wndy2}) a->resize(nD, 0.0f);
  }
  if (m.presfieldon) {
    m.presmet.resize(m.nmetrow, m.nmetcol, 0.0f);
    for (Array1<float>* a : {&m.pressatm, &m.pres1, &m.pres2, &m.pressgradx, &m.pressgrady}) a->resize(nD, 0.0f);
    // Until a record is read the held pressure is the ambient one.
    m.pres1.fill(m.presambient);
    m.pres2.fill(m.presambient);
    m.pressatm.fill(m.presambient);
  }
  if (m.windformat == 0) {
    m.wndunit = open_met(m.wndfile, true);
    if (m.presfieldon) m.presunit = open_met(m.presfile, true);
  } else if (m.windformat == 3 || m.windformat == 6 || m.windformat == 7) {
    m.wndunit = open_met(m.wndfile, false);
  }
  m.metstarted = false;
  WINDPRESFIELD_EVAL();
}

void WINDPRESFIELD_EVAL() {
  MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  if (m.metintp.intpidx.empty()) return;  // no met grid set up
  // A stress file holds kinematic stresses: the height law and the wind factor are for speeds.
  const float f = m.windformat == 7 ? 1.0f : WIND_HEIGHTCORR(m.anemheight) * m.windfactor;
  const float t = g_time.timehrs + 0.00001f;
  const int nr = m.nmetrow, nc = m.nmetcol;
  if (!m.metstarted && (m.windformat == 3 || m.windformat == 6 || m.windformat == 7)) {
    m.wndtime2 = -m.metdt;
    if (m.windformat != 3) m.prestime2 = -m.metdt;
  }
  m.metstarted = true;
  int ierr = 0;
  if (m.windformat == 0 || m.windformat == 3) {
    while (m.windfieldon && m.wndtime2 < t && ierr == 0) {
      float time = m.wndtime2;
      if (m.windformat == 0)
        READ_WIND_OWI(m.wndunit.get(), nr, nc, time, m.uwmet, m.vwmet, ierr);
      else
        READ_MET_SPDDIR(m.wndunit.get(), nr, nc, time, m.uwmet, m.vwmet, ierr);
      m.wndtime1 = m.wndtime2;
      if (ierr == 0) {
        m.wndtime2 = time;
        scale_wind(f);
      }
      // A closed file (-4) read nothing: both held records already equal the last one.
      if (ierr != -4) spread_wind();
    }
    ierr = 0;
    while (m.windformat == 0 && m.presfieldon && m.prestime2 < t && ierr == 0) {
      float time = m.prestime2;
      READ_PRES_OWI(m.presunit.get(), nr, nc, time, m.presmet, ierr);
      m.prestime1 = m.prestime2;
      if (ierr == 0) m.prestime2 = time;
      if (ierr != -4) spread_pressure();
    }
  } else if (m.windformat == 6 || m.windformat == 7) {
    while (m.wndtime2 < t && ierr == 0) {
      m.wndtime1 = m.prestime1 = m.wndtime2;
      const bool open = m.wndunit != nullptr;
      READ_MET_UVP(m.wndunit.get(), nr, nc, m.wndtime2, m.uwmet, m.vwmet, m.presmet, m.metdt, ierr);
      // Record times too close for single precision at this time would never reach the flow time.
      if (!(m.wndtime2 > m.wndtime1))
        DIAG_PRINT_ERROR("The time increment of the wind and pressure file is too small: " + m.wndfile,
                         "  Increment " + fmt::list_real(m.metdt) + " hrs at " + fmt::list_real(m.wndtime1) +
                             " hrs; give a larger WIND_TIME_INCREMENT");
      m.prestime2 = m.wndtime2;
      // After the end of the file (or a record cut short) the last whole record is held.
      if (!open || ierr != 0) {
        m.wndx1 = m.wndx2;
        m.wndy1 = m.wndy2;
        if (m.presfieldon) m.pres1 = m.pres2;
        ierr = 0;
        continue;
      }
      scale_wind(f);
      spread_wind();
      if (m.presfieldon) spread_pressure();
    }
  }
  // Time interpolation with the ramp, smoothing, stress.
  const float ramp = g_time.ramp;
  const int nD = static_cast<int>(g.ncellsD);
  INTERP_MET2HR(g_time.timehrs, m.wndtime1, m.wndtime2, ramp, nD, m.wndx, m.wndx1, m.wndx2, &m.wndy, &m.wndy1,
                &m.wndy2);
  if (m.wndsmoothiter > 0) SMOOTH_FLOWGRID_VEC(m.wndx, m.wndy, m.wndsmoothiter);
  const int n = g.ncells;
  if (m.windformat == 7) {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      m.tauwindx(i) = m.wndx(i);
      m.tauwindy(i) = m.wndy(i);
    }
  } else if (m.windlagrangian == 0) {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      const float w = std::sqrt(m.wndx(i) * m.wndx(i) + m.wndy(i) * m.wndy(i));
      const float c = WIND_DRAG_HSU(w) * MET_DEF::rhoratio * w;
      m.tauwindx(i) = c * m.wndx(i);
      m.tauwindy(i) = c * m.wndy(i);
    }
  }
  if (m.presfieldon) {
    INTERP_MET2HR(g_time.timehrs, m.prestime1, m.prestime2, ramp, nD, m.pressatm, m.pres1, m.pres2);
    const float amb = (1.0f - ramp) * m.presambient;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= nD; ++i) m.pressatm(i) += amb;
    DER_GRAD_EVAL(g_der.goa, 0, m.pressatm, m.pressgradx, m.pressgrady);
    if (m.pressmoothiter > 0) SMOOTH_FLOWGRID_VEC(m.pressgradx, m.pressgrady, m.pressmoothiter);
  }
}

}  // namespace tqr
