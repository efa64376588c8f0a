// Triangle-mesh tidal databases: the harmonic file readers, the cut of the database mesh to the
// boundary points and the vector interpolation from the mesh nodes to the points.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "geospatial/mesh_fort14.h"
#include "interpolation/intp_weights.h"
#include "io/ascii_textfile.h"
#include "tides/tidal_db.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

constexpr int kMaxFileConstituents = 38;

// One harmonic file read record by record; every failed read stops naming the file and line.
class HarmonicFile {
 public:
  // The name is resolved first, so a file whose name differs only in upper and lower case is still
  // found. Later messages name the file actually opened, while this one names the file asked for.
  explicit HarmonicFile(const std::string& file) : file_(tdb_find_file(file)) {
    if (!file_exists(file_) || !f_.open(file_)) DIAG_PRINT_ERROR("Could not find tidal database file: " + file);
  }
  TextInFile& in() { return f_; }
  const std::string& name() const { return file_; }

  // Tells two cases apart by the state of the reader: an item that could not be read, or a file
  // that ended too soon. A reader that reports slashed() counts as unreadable even if its last
  // read succeeded, which is why the callers test for it as well.
  [[noreturn]] void fail(const TextListReader& r, const std::string& what) {
    const std::string line = fmt::I0(f_.line_number());
    if (r.failed() || r.slashed())
      DIAG_PRINT_ERROR("Problem reading tidal database file", "  File: " + file_,
                       "  Line " + line + ": " + what + " is not readable");
    DIAG_PRINT_ERROR("Problem reading tidal database file", "  File: " + file_,
                     "  The file ends after line " + line + " before " + what);
  }
  int count(const std::string& what) {
    TextListReader r(f_);
    int n = 0;
    if (!r.integer(n) || r.slashed()) fail(r, what);
    if (n < 0) DIAG_PRINT_ERROR("Problem reading tidal database file", "  File: " + file_,
                                "  Line " + fmt::I0(f_.line_number()) + ": negative " + what);
    return n;
  }
  // One constituent record: frequency (rad/s), nodal factor, equilibrium argument, name.
  void constituent(int k, float& freq, std::string& name) {
    // The nodal factor and the equilibrium argument are read only to reach the name behind them
    // and are then dropped; a record without them still stops the run.
    TextListReader r(f_);
    float nf = 0.0f, ea = 0.0f;
    if (!(r.real(freq) && r.real(nf) && r.real(ea) && r.text(name, 10)) || r.slashed())
      fail(r, "constituent record " + fmt::I0(k));
    name = rtrim(name);
  }
  // Reads n reals of the record `r` into v[0..n-1].
  // Amplitudes (m, m/s) and phases (deg) beyond 10000 are no tide: they would overflow the level.
  void reals(TextListReader& r, int n, float* v, const std::string& what) {
    for (int i = 0; i < n; ++i) {
      if (!r.real(v[i]) || r.slashed()) fail(r, what);
      // Written as a negated test so that a NaN, which fails every comparison, is refused too.
      if (!(std::fabs(v[i]) <= 1.0e4f)) {
        const std::string b = exact_text(v[i]);
        DIAG_PRINT_ERROR("Problem reading tidal database file", "  File: " + file_,
                         "  Line " + fmt::I0(f_.line_number()) + ": " + what + " holds " + b +
                             "; amplitudes and phases must be within 10000");
      }
    }
  }
  // The number of nodes, no more than the database grid holds (`gridnodes` < 0: not known).
  int node_count(int gridnodes) {
    // The file may hold fewer nodes than the grid, but not more. The readers report wanted nodes
    // they did not meet through nunread.
    const int np = count("the number of nodes");
    if (gridnodes >= 0 && np > gridnodes)
      DIAG_PRINT_ERROR("Problem reading tidal database file", "  File: " + file_,
                       "  Line " + fmt::I0(f_.line_number()) + ": the number of nodes is " + fmt::I0(np) +
                           " but the database grid holds " + fmt::I0(gridnodes) + " nodes");
    return np;
  }
  void skip(int nlines, const std::string& what) {
    std::string l;
    for (int i = 0; i < nlines; ++i)
      if (!f_.read_line(l)) fail(TextListReader(f_), what);
  }

 private:
  std::string file_;
  TextInFile f_;
};

struct FileConstituent {
  std::string name;
  float speed = 0.0f;  // degrees per hour
};

// Turns rad/s into degrees per hour: 1.405189e-4 * 3600 is about 0.50587 rad per hour, and times
// 57.29578 that is about 28.984.
float speed_of(float freq) { return freq * 3600.0f * 57.2957763671875f; }

// Columns of the returned constituents: positions (0-based) in the file list.
std::vector<int> select(const std::vector<FileConstituent>& file, int ntcreq, Array1<std::string>& tcreq,
                        bool separate) {
  // The picks follow the order of the request, not of the file. With K1, M2, S2 in the file and a
  // request for S2, Q1, M2, the result is 2, 1: the missing Q1 is reported and left out. The
  // caller therefore has to take the number of constituents from the result and not from ntcreq. A
  // request count of 0 or less picks the whole file.
  std::vector<int> pick;
  if (ntcreq <= 0) {
    for (size_t k = 0; k < file.size(); ++k) pick.push_back(static_cast<int>(k));
    return pick;
  }
  for (int i = 1; i <= ntcreq; ++i) {
    // The separate files are searched for LDA2 and RHO1, so these two requests are renamed. The
    // change is made in the caller's array and remains there after the call.
    if (separate) {
      const std::string t = rtrim(tcreq(i));
      if (t == "LAM2") tcreq(i) = "LDA2";
      else if (t == "RHO") tcreq(i) = "RHO1";
    }
    const std::string want = rtrim(tcreq(i));
    int found = -1;
    // The search ends at the first match, so a name listed twice in the file gives its first
    // column.
    for (size_t k = 0; k < file.size() && found < 0; ++k) {
      const std::string have = separate ? TOUPPER(file[k].name) : file[k].name;
      if (rtrim(have) == want) found = static_cast<int>(k);
    }
    if (found >= 0) {
      pick.push_back(found);
    } else {
      console_line("WARNING: Constituent " + fmt::pad(tcreq(i), std::max<size_t>(10, tcreq(i).size())) + " missing");
      console_line("  Skipping constituent");
    }
  }
  return pick;
}

// Sizes the results to the picked constituents and fills them with zeros, so a node that the scan
// never meets keeps zero amplitude and phase. The positions in pick count from 0, the output
// columns from 1.
void make_outputs(const std::vector<FileConstituent>& file, const std::vector<int>& pick, int nnsub,
                  int& ntc, Array1<std::string>& tcname, Array1<float>& tcspeed, Array2<float>& dbamp,
                  Array2<float>& dbphase, TDB_VEL* vel) {
  ntc = static_cast<int>(pick.size());
  tcname.resize(ntc);
  tcspeed.resize(ntc);
  for (int k = 1; k <= ntc; ++k) {
    tcname(k) = file[static_cast<size_t>(pick[static_cast<size_t>(k - 1)])].name;
    tcspeed(k) = file[static_cast<size_t>(pick[static_cast<size_t>(k - 1)])].speed;
  }
  dbamp.resize(nnsub, ntc, 0.0f);
  dbphase.resize(nnsub, ntc, 0.0f);
  if (vel) {
    for (Array2<float>* a : {&vel->uamp, &vel->uphase, &vel->vamp, &vel->vphase}) a->resize(nnsub, ntc, 0.0f);
  }
}

// Progress of the node scan: a line at 25, 50, 75 and 100 per cent of the wanted nodes sought.
struct Progress {
  int ith = 0;
  // Prints at most one line per call. With nnsub = 2 the first wanted node already stands at 50
  // per cent, so one call prints 25 and the next prints 50. nnsub must not be 0; the readers call
  // this only inside loops that need next <= nnsub.
  void update(int n, int nnsub) {
    static const float thr[4] = {25.0f, 50.0f, 75.0f, 100.0f};
    const float pct = 100.0f * static_cast<float>(n) / static_cast<float>(nnsub);
    if (ith < 4 && pct >= thr[ith]) {
      console_line("   Percent Read: " + fmt::F(thr[ith], 5, 1));
      ++ith;
    }
  }
};

// Copies the values of the picked file constituents of one node into row `row`.
void store(const std::vector<int>& pick, int row, const std::vector<float>& a, const std::vector<float>& p,
           Array2<float>& amp, Array2<float>& phase) {
  for (size_t k = 0; k < pick.size(); ++k) {
    amp(row, static_cast<long>(k + 1)) = a[static_cast<size_t>(pick[k])];
    phase(row, static_cast<long>(k + 1)) = p[static_cast<size_t>(pick[k])];
  }
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char may hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One known database. Only the first `compared` characters of a given name are matched, so a name
// with a longer ending still selects its entry. If `separate` is true, the harmonics name serves
// only for its stem: levels are read from stem.53 and velocities from stem.54. Otherwise one file
// holds both.
struct DatabaseFiles {
  const char* name;
  size_t compared;
  const char* grid;
  const char* harmonics;
  bool separate;
};

const DatabaseFiles kDatabases[] = {
    {"EC2001", 6, "ec2001.grd", "ec2001.tdb", false},
    {"EC2015", 6, "ec2012_v3d_chk.grd", "ec2012_v3d_otis3_fort.tdb", true},
    {"ENPAC2003", 9, "enpac2003.grd", "enpac2003.tdb", false},
    {"ENPAC2015", 9, "wc2015_v1a_chk.grd", "wc2015-v1a_1200tau1dt1VDatum_fort.tdb", true},
};

}  // namespace

// Tries the name as given, then looks through its folder for a regular file that differs only in
// upper and lower case. The folder part itself has to match as written. If nothing is found the
// name comes back unchanged, so a caller still has to test whether the file exists.
std::string tdb_find_file(const std::string& file) {
  namespace fs = std::filesystem;
  if (file_exists(file)) return file;
  const size_t slash = file.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  // The error code overloads keep a folder that cannot be read from raising an exception; the loop
  // then simply ends and the given name is returned.
  std::error_code ec;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  if (base.empty() || !fs::is_directory(dir, ec)) return file;
  const std::string want = lower(base);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string have = it->path().filename().string();
    if (lower(have) == want && it->is_regular_file(ec)) return folder + have;
  }
  return file;
}

// Lists the input files that exist for a database; names that lead to no file are left out without
// a message, and an unknown database gives an empty list. For the triangle-mesh databases both the
// single file and the 53 and 54 pair are tried, whichever kind the entry uses.
std::vector<std::string> tdb_input_files(const std::string& tdbname, const std::string& tdbpath) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  const std::string folder = rtrim(tdbpath), name = rtrim(tdbname);
  auto add = [&](const std::string& f) {
    const std::string found = tdb_find_file(f);
    if (file_exists(found)) files.push_back(found);
  };
  for (const DatabaseFiles& d : kDatabases)
    if (name.size() >= d.compared && name.compare(0, d.compared, d.name) == 0) {
      add(folder + d.grid);
      const std::string harm = folder + d.harmonics;
      add(harm);
      // The search starts behind the folder, so a dot in a folder name is not taken for the
      // extension. For example, ec2012_v3d_otis3_fort.tdb gives the stem ec2012_v3d_otis3_fort.
      // with its dot, to which 53 and 54 are added.
      const size_t dot = harm.find('.', folder.size());
      const std::string stem = dot == std::string::npos ? harm + "." : harm.substr(0, dot + 1);
      add(stem + "53");
      add(stem + "54");
      return files;
    }
  // Gridded atlases: one file per constituent, named by the atlas's suffix.
  const char* suffix = name.compare(0, 5, "FES95") == 0     ? ".fes95.2"
                       : name.compare(0, 7, "FES2004") == 0 ? "_fes2004.asc"
                       : name.compare(0, 9, "LEPROVOST") == 0 ? ".legi"
                                                               : nullptr;
  if (!suffix) return files;
  const std::string want = suffix;
  std::error_code ec;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(native_path(folder));
  if (!fs::is_directory(dir, ec)) return files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Only the comparison uses the lower-case name; the list receives the name as it stands on
    // disk.
    const std::string have = lower(it->path().filename().string());
    if (have.size() > want.size() && have.compare(have.size() - want.size(), want.size(), want) == 0 &&
        it->is_regular_file(ec))
      files.push_back(folder + it->path().filename().string());
  }
  return files;
}

// Reads the single-file layout in one forward pass. nodemap gives the database node of each
// subgrid node and must follow the order of the file, because the scan waits for node
// nodemap(next) and never goes back. With nodemap 3, 7, blocks 1 and 2 are passed over, block 3
// fills row 1, blocks 4 to 6 are passed over, block 7 fills row 2 and the loop ends there. A
// wanted node that is not met leaves its row and the later ones at zero.
void TDB_ADCIRC_READ(const std::string& tdbfile, int nnsub, const Array1<int>& nodemap, int ntcreq,
                     Array1<std::string>& tcreq, int& ntc, Array1<std::string>& tcname,
                     Array1<float>& tcspeed, Array2<float>& dbamp, Array2<float>& dbphase,
                     TDB_VEL* dbvel, TDB_GAPS* gaps, int gridnodes) {
  HarmonicFile h(tdbfile);
  const int n = h.count("the number of constituents");
  if (n > kMaxFileConstituents)
    DIAG_PRINT_ERROR("Maximum number of constituents exceeded in", "Tidal Database File: " + rtrim(tdbfile));
  std::vector<FileConstituent> file(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    float freq = 0.0f;
    h.constituent(k, freq, file[static_cast<size_t>(k - 1)].name);
    file[static_cast<size_t>(k - 1)].speed = speed_of(freq);
  }
  const int np = h.node_count(gridnodes);
  const std::vector<int> pick = select(file, ntcreq, tcreq, false);
  make_outputs(file, pick, nnsub, ntc, tcname, tcspeed, dbamp, dbphase, dbvel);

  std::vector<float> a(static_cast<size_t>(n)), p(static_cast<size_t>(n)), v(static_cast<size_t>(2 * n));
  int next = 1, got = 0;
  Progress progress;
  for (int b = 1; b <= np && next <= nnsub; ++b) {
    const std::string what = "node block " + fmt::I0(b);
    TextListReader r(h.in());
    int node = 0;
    if (!r.integer(node) || r.slashed()) h.fail(r, what);
    progress.update(next, nnsub);
    // A block takes three lines: the node number with the level values, then one line for each
    // velocity component. The first line is already behind the reader, so two remain to be passed
    // over.
    if (node != nodemap(next)) {
      h.skip(2, what);
      continue;
    }
    // The same reader that gave the node number goes on to the values behind it. They come in
    // pairs, so constituent k = 1 (from 0) has its amplitude in v[2] and its phase in v[3].
    h.reals(r, 2 * n, v.data(), what);
    for (int k = 0; k < n; ++k) {
      a[static_cast<size_t>(k)] = v[static_cast<size_t>(2 * k)];
      p[static_cast<size_t>(k)] = v[static_cast<size_t>(2 * k + 1)];
    }
    store(pick, next, a, p, dbamp, dbphase);
    if (dbvel) {
      for (int c = 0; c < 2; ++c) {
        TextListReader rv(h.in());
        h.reals(rv, 2 * n, v.data(), what);
        for (int k = 0; k < n; ++k) {
          a[static_cast<size_t>(k)] = v[static_cast<size_t>(2 * k)];
          p[static_cast<size_t>(k)] = v[static_cast<size_t>(2 * k + 1)];
        }
        if (c == 0) store(pick, next, a, p, dbvel->uamp, dbvel->uphase);
        else store(pick, next, a, p, dbvel->vamp, dbvel->vphase);
      }
    } else {
      // The velocity lines have to be passed over even when they are not wanted, or the next block
      // would start in the wrong place.
      h.skip(2, what);
    }
    ++got;
    ++next;
  }
  // Wanted nodes not met before the file ended; their rows hold the zeros set by make_outputs.
  if (gaps) gaps->nunread = std::max(nnsub, 0) - got;
}

// Reads levels from the 53 file and, only when dbvel is given, velocities from the 54 file, so the
// latter need not exist for levels alone. The two are read in step, record by record and block by
// block, and must hold the same constituents and nodes in the same order. The rule for nodemap is
// that of TDB_ADCIRC_READ.
void TDB_ADCIRC_READ_SEPARATE(const std::string& tdbfile, int nnsub, const Array1<int>& nodemap,
                              int ntcreq, Array1<std::string>& tcreq, int& ntc,
                              Array1<std::string>& tcname, Array1<float>& tcspeed,
                              Array2<float>& dbamp, Array2<float>& dbphase, TDB_VEL* dbvel,
                              TDB_GAPS* gaps, int gridnodes) {
  // The extension of the base name (not of a folder) gives way to 53 and 54.
  const std::string base = rtrim(tdbfile);
  const size_t slash = base.find_last_of("/\\");
  const size_t dot = base.find('.', slash == std::string::npos ? 0 : slash + 1);
  const std::string stem = dot == std::string::npos ? base + "." : base.substr(0, dot + 1);
  HarmonicFile hw(stem + "53");
  std::unique_ptr<HarmonicFile> hv;
  const int n = hw.count("the number of constituents");
  if (dbvel) {
    hv = std::make_unique<HarmonicFile>(stem + "54");
    if (hv->count("the number of constituents") != n)
      DIAG_PRINT_ERROR("Number of consitituents is different in Tidal Database files");
  }
  if (n >= kMaxFileConstituents + 1)
    DIAG_PRINT_ERROR("Maximum number of constituents are exceeded in Tidal Database Files");
  std::vector<FileConstituent> file(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    FileConstituent& c = file[static_cast<size_t>(k - 1)];
    float freq = 0.0f;
    hw.constituent(k, freq, c.name);
    if (hv) hv->constituent(k, freq, c.name);
    // The file's name goes through the same check that TIDE_ADCIRC applies to the requested names,
    // before select compares the two.
    CHECK_TIDALCONSTITUENT(c.name);
    c.speed = speed_of(freq);
  }
  const int np = hw.node_count(gridnodes);
  if (hv && hv->node_count(gridnodes) != np)
    DIAG_PRINT_ERROR("Number of nodes is different in Tidal Database files");
  const std::vector<int> pick = select(file, ntcreq, tcreq, true);
  make_outputs(file, pick, nnsub, ntc, tcname, tcspeed, dbamp, dbphase, dbvel);

  std::vector<float> a(static_cast<size_t>(n)), p(static_cast<size_t>(n));
  std::vector<float> ua(static_cast<size_t>(n)), up(static_cast<size_t>(n)), va(static_cast<size_t>(n)),
      vp(static_cast<size_t>(n));
  int next = 1, got = 0;
  Progress progress;
  for (int b = 1; b <= np && next <= nnsub; ++b) {
    const std::string what = "node block " + fmt::I0(b);
    int node = 0;
    {
      TextListReader r(hw.in());
      if (!r.integer(node) || r.slashed()) hw.fail(r, what);
    }
    if (hv) {
      TextListReader r(hv->in());
      if (!r.integer(node) || r.slashed()) hv->fail(r, what);
    }
    progress.update(next, nnsub);
    if (node != nodemap(next)) {
      // Here a block is a line with the node number followed by one line per constituent, so n
      // lines have to be passed over in each open file.
      hw.skip(n, what);
      if (hv) hv->skip(n, what);
      continue;
    }
    for (int k = 0; k < n; ++k) {
      TextListReader r(hw.in());
      float v[2];
      hw.reals(r, 2, v, what);
      a[static_cast<size_t>(k)] = v[0];
      p[static_cast<size_t>(k)] = v[1];
    }
    store(pick, next, a, p, dbamp, dbphase);
    if (hv) {
      for (int k = 0; k < n; ++k) {
        TextListReader r(hv->in());
        // A velocity line holds four values for one constituent: amplitude and phase of u, then
        // amplitude and phase of v.
        float v[4];
        hv->reals(r, 4, v, what);
        ua[static_cast<size_t>(k)] = v[0];
        up[static_cast<size_t>(k)] = v[1];
        va[static_cast<size_t>(k)] = v[2];
        vp[static_cast<size_t>(k)] = v[3];
      }
      store(pick, next, ua, up, dbvel->uamp, dbvel->uphase);
      store(pick, next, va, vp, dbvel->vamp, dbvel->vphase);
    }
    ++got;
    ++next;
  }
  if (gaps) gaps->nunread = std::max(nnsub, 0) - got;
}

// Interpolates each constituent as a vector, because phases cannot be averaged as plain numbers.
// With weights 0.5, 0.5 and 0, unit amplitudes and phases of 350 and 10 degrees, the mean of the
// degrees would be 180; the vector sum gives an amplitude of about 0.985 with a phase at the 0/360
// point. Row 0 of intpidx is 3 for a point inside an element; any other point gets zero amplitude
// and phase. The caller sizes amp and phase beforehand.
void TDB_INTERP_TRI(int npts, const Array2<int>& intpidx, const Array2<float>& intpwgt, int ntc,
                    const Array2<float>& dbamp, const Array2<float>& dbphase, Array2<float>& amp,
                    Array2<float>& phase) {
  for (int i = 1; i <= npts; ++i) {
    const bool inside = intpidx(0, i) == 3;
    for (int j = 1; j <= ntc; ++j) {
      float c = 0.0f, s = 0.0f;
      if (inside) {
        for (int k = 1; k <= 3; ++k) {
          const int m = intpidx(k, i);
          const float wa = intpwgt(k, i) * dbamp(m, j);
          const float pr = dbphase(m, j) * 0.017453292f;
          c += wa * std::cos(pr);
          s += wa * std::sin(pr);
        }
      }
      const float a = std::sqrt(s * s + c * c);
      float ph = 0.0f;
      if (a != 0.0f) {
        // Rounding can carry c / a just past 1, where acos would give a NaN, hence the clamp. acos
        // covers only 0 to 180 degrees, so a negative sine sum mirrors the angle: c = 0 and s = -1
        // give 90, then 360 - 90 = 270.
        ph = std::acos(std::clamp(c / a, -1.0f, 1.0f)) * 57.295776f;
        if (s < 0.0f) ph = 360.0f - ph;
      }
      amp(i, j) = a;
      phase(i, j) = ph;
    }
  }
}

// Runs from the database mesh to values at the points: read the mesh, cut it to the surroundings
// of the points, read the harmonics for the nodes that remain, find the weights and interpolate.
// Rows of dbamp and dbphase and the indices in coef both count subgrid nodes, so the same cut mesh
// has to serve the reader and the weights. ntc can end up smaller than ntcreq.
void TIDE_ADCIRC(const std::string& tdbname, const std::string& tdbpath, int npts,
                 const Array1<float>& xpts, const Array1<float>& ypts, int ntcreq,
                 Array1<std::string>& tcreq, int& ntc, Array1<std::string>& tcname,
                 Array1<float>& tcspeed, Array2<float>& amp, Array2<float>& phase, TDB_VEL* vel,
                 TDB_GAPS* gaps) {
  const DatabaseFiles* db = nullptr;
  for (const DatabaseFiles& d : kDatabases)
    if (!db && tdbname.compare(0, d.compared, d.name) == 0 && tdbname.size() >= d.compared) db = &d;
  if (!db) DIAG_PRINT_ERROR("Invalid Tidal Database Name ", "  " + rtrim(tdbname));
  const std::string folder = rtrim(tdbpath);
  const std::string grdfile = tdb_find_file(folder + db->grid);
  // Left unresolved on purpose of the lookup in HarmonicFile; for separate files this exact name
  // is never opened, only its stem is used.
  const std::string tdbfile = folder + db->harmonics;

  console_line("Reading Tidal Database Grid ...");
  int ne = 0, nn = 0;
  Array1<float> x, y, z;
  Array2<int> nm;
  READ_GRID14(grdfile, ne, nn, x, y, z, nm);
  console_line("  Elements: " + fmt::I0(ne) + " Nodes: " + fmt::I0(nn));

  // The points' rectangle, grown by the largest extent of the elements whose box meets it, so
  // that every element containing a point keeps a vertex inside it.
  float xmin = FLT_MAX, xmax = -FLT_MAX, ymin = FLT_MAX, ymax = -FLT_MAX;
  for (int i = 1; i <= npts; ++i) {
    xmin = std::min(xmin, xpts(i));
    xmax = std::max(xmax, xpts(i));
    ymin = std::min(ymin, ypts(i));
    ymax = std::max(ymax, ypts(i));
  }
  if (npts > 0) {
    // For points between x = 0 and 1 and an element from x = -2 to 3, the margin is at least 5, so
    // the rectangle reaches at least from -5 to 6 and holds the whole element in that direction.
    // The larger of width and height is applied to both directions.
    float margin = 0.0f;
    for (int e = 1; e <= ne; ++e) {
      const int a = nm(1, e), b = nm(2, e), c = nm(3, e);
      const float ex0 = std::min({x(a), x(b), x(c)}), ex1 = std::max({x(a), x(b), x(c)});
      const float ey0 = std::min({y(a), y(b), y(c)}), ey1 = std::max({y(a), y(b), y(c)});
      if (ex1 < xmin || ex0 > xmax || ey1 < ymin || ey0 > ymax) continue;
      margin = std::max({margin, ex1 - ex0, ey1 - ey0});
    }
    xmin -= margin;
    xmax += margin;
    ymin -= margin;
    ymax += margin;
  }

  console_line("Extracting Subgrid ...");
  int nesub = 0, nnsub = 0;
  Array1<float> xs, ys, zs;
  Array2<int> nms;
  Array1<int> nodemap;
  TRISUBRECT(ne, nn, x, y, z, nm, xmin, xmax, ymin, ymax, nesub, nnsub, xs, ys, zs, nms, nodemap);
  console_line("  Elements: " + fmt::I0(nesub) + " Nodes: " + fmt::I0(nnsub));
  WRITE_GRID14("subgrid.grd", "Subgrid", nesub, nnsub, xs, ys, zs, nms);
  // The full mesh is not used again, so it is released before the harmonics are read. nn is kept,
  // since the readers check their node count against it.
  x.clear();
  y.clear();
  z.clear();
  nm.clear();

  // Has to come before the readers, whose select compares the requested names with those in the
  // file.
  for (int i = 1; i <= ntcreq; ++i) CHECK_TIDALCONSTITUENT(tcreq(i));

  Array2<float> dbamp, dbphase;
  TDB_VEL dbvel;
  // A null pointer here tells the readers that no velocities are wanted; they then size and fill
  // none.
  TDB_VEL* dbv = vel ? &dbvel : nullptr;
  if (db->separate) {
    console_line("Reading Tidal Database files");
    TDB_ADCIRC_READ_SEPARATE(tdbfile, nnsub, nodemap, ntcreq, tcreq, ntc, tcname, tcspeed, dbamp, dbphase,
                             dbv, gaps, nn);
  } else {
    console_line("Reading Tidal Database file: " + tdbfile);
    TDB_ADCIRC_READ(tdbfile, nnsub, nodemap, ntcreq, tcreq, ntc, tcname, tcspeed, dbamp, dbphase, dbv,
                    gaps, nn);
  }

  console_line("Calculating Interpolation Coefficients ...");
  INTPCOEF coef;
  // With no element left there is nothing to search, so the index table is set to zero by hand.
  // Its row 0 is then not 3 for any point, and every point is treated as lying outside the mesh.
  if (nesub > 0) {
    INTERP_COEF_TRI2PTS(nesub, nnsub, xs, ys, nms, npts, xpts, ypts, 1.0e20f, coef);
  } else {
    coef.intpidx.resize_bounds(0, 3, 1, std::max(npts, 0), 0);
    coef.intpwgt.resize(3, std::max(npts, 0), 0.0f);
  }
  // nunread is set by the reader and nouter here, so a caller can tell values missing from the
  // file from points outside the mesh.
  if (gaps) {
    gaps->nouter = 0;
    for (int i = 1; i <= npts; ++i)
      if (coef.intpidx(0, i) != 3) ++gaps->nouter;
  }

  console_line("Interpolating Tidal Constituents ...");
  amp.resize(npts, ntc, 0.0f);
  phase.resize(npts, ntc, 0.0f);
  TDB_INTERP_TRI(npts, coef.intpidx, coef.intpwgt, ntc, dbamp, dbphase, amp, phase);
  // The components u and v are interpolated separately with the same weights as the levels, so the
  // three results belong to the same element at each point.
  if (vel) {
    for (Array2<float>* a : {&vel->uamp, &vel->uphase, &vel->vamp, &vel->vphase}) a->resize(npts, ntc, 0.0f);
    TDB_INTERP_TRI(npts, coef.intpidx, coef.intpwgt, ntc, dbvel.uamp, dbvel.uphase, vel->uamp, vel->uphase);
    TDB_INTERP_TRI(npts, coef.intpidx, coef.intpwgt, ntc, dbvel.vamp, dbvel.vphase, vel->vamp, vel->vphase);
  }
}

}  // namespace tqr
