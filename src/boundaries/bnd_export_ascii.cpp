// Text copies of the inputs read from model-data files, so that a case can be set up again from
// text files alone: datasets named on dataset cards, the open-boundary strings with their flux,
// water-level and salinity curves, and the wind curve. Everything goes below "ASCII_Input" in
// the working folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "boundaries/bnd_private.h"
#include "boundaries/boundaries.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "io/text_datasets.h"
#include "io/voqa_datasets.h"
#include "interpolation/latlon_dataset.h"
#include "meteorological/met.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

const char* const kFolder = "ASCII_Input";

void make_folder() {
  std::error_code ec;
  const std::filesystem::path p(kFolder);
  if (std::filesystem::is_directory(p, ec)) return;
  std::filesystem::create_directory(p, ec);
  if (ec || !std::filesystem::is_directory(p, ec))
    DIAG_PRINT_ERROR("Failed to create subdirectory- " + std::string(kFolder));
}

// The case name that every exported boundary file starts with: the output base without its
// folder, so that nothing is written outside ASCII_Input.
std::string case_base() {
  std::string folder, name, ext;
  FILEPARTS(rtrim(g_out.outbase), folder, name, ext);
  return ext.empty() ? name : name + "." + ext;
}

// Stops before an exported file would replace one of the run's inputs.
void check_not_input(const std::string& file) {
  auto refuse = [&](const std::string& what, const std::string& in) {
    if (!rtrim(in).empty() && same_file_name(file, rtrim(in)))
      DIAG_PRINT_ERROR("Output file would overwrite an input file: " + file, "  It is the " + what + ": " + rtrim(in));
  };
  for (const auto& [what, in] : run_input_files()) refuse(what, in);
  const BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nqstr; ++s) {
    refuse("boundary identity file", b.q_str(s).bidfile);
    refuse("flux data file", b.q_str(s).datafile);
  }
  for (int s = 1; s <= b.nhstr; ++s) {
    refuse("boundary identity file", b.h_str(s).bidfile);
    refuse("water level data file", b.h_str(s).datafile);
  }
  for (int s = 1; s <= b.nthstr; ++s) refuse("boundary identity file", b.th_str(s).bidfile);
  for (int s = 1; s <= b.nmhstr; ++s) refuse("boundary identity file", b.mh_str(s).bidfile);
  for (int s = 1; s <= b.nmhvstr; ++s) refuse("boundary identity file", b.mhv_str(s).bidfile);
  for (int s = 1; s <= b.ncsstr; ++s) refuse("boundary identity file", b.cs_str(s).bidfile);
  for (int s = 1; s <= b.nnhstr; ++s) refuse("boundary identity file", b.nh_str(s).bidfile);
  for (int s = 1; s <= b.nnhvstr; ++s) refuse("boundary identity file", b.nhv_str(s).bidfile);
  for (int s = 1; s <= b.nnthstr; ++s) refuse("boundary identity file", b.nth_str(s).bidfile);
  for (int s = 1; s <= b.nnthvstr; ++s) refuse("boundary identity file", b.nthv_str(s).bidfile);
  refuse("wind curve file", g_met.wndcurvefile);
}

void write_text_file(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::trunc);
  if (!out) DIAG_PRINT_ERROR("Could not open file: ", file);
  out << text;
  out.close();
  if (out.fail()) DIAG_PRINT_ERROR("Could not write file: ", file);
}

// A number in a field of w characters (asterisks when it does not fit), leading blanks dropped;
// negative zero is written as zero.
std::string fixed(float v, int d) { return ltrim(fmt::F(v == 0.0f ? 0.0f : v, 10, d)); }

// Curve file: the header and one "time value" line per point.
void write_curve(const std::string& file, int n, const Array1<float>& t, const Array1<float>& v, int dt, int dv) {
  check_not_input(file);
  if (n > 0 && (t.size() < n || v.size() < n)) DIAG_PRINT_ERROR("Too few points for XYS file: ", file);
  std::string text = "XYS 2 " + fmt::I0(n) + " \"\"\n";
  for (long i = 1; i <= n; ++i) text += fixed(t(i), dt) + " " + fixed(v(i), dv) + "\n";
  write_text_file(file, text);
}

std::string stripped(long long v, int w) { return ltrim(fmt::I(v, w)); }

}  // namespace

void WRITE_DATASETS_TO_ASCII() {
  const GEO_DEF& g = g_geo;
  for (const DSET_ENTRY& e : g_run.dsetlist) {
    const std::string path = rtrim(e.path);
    const size_t slash = path.find_last_of("/\\");
    const std::string name = rtrim(slash == std::string::npos ? path : path.substr(slash + 1));
    int status = 0;
    if (e.kind == 1) {
      Array1<float> values(g.ncellsD, 0.0f);
      READSCALH5(rtrim(e.file), path, values, status, DatasetLayout::grid);
      if (status < 0) DIAG_PRINT_ERROR("Could not read dataset " + path, "  File " + rtrim(e.file));
      WRITESCALTXT(rtrim(e.file), kFolder, name, values, 1, DatasetLayout::grid);
    } else if (e.kind == 2) {
      Array1<float> x(g.ncellsD, 0.0f), y(g.ncellsD, 0.0f);
      READVECH5(rtrim(e.file), path, x, y, status, DatasetLayout::grid);
      WRITEVECTXT(rtrim(e.file), kFolder, name, x, y, 1, DatasetLayout::grid);
    } else if (e.kind == 0) {
      Array1<float> values(g.ncellsD, 0.0f);
      READ_LATLON_DATASET(values, name == "Lats" ? "Lats" : "Lons");
      WRITESCALTXT(rtrim(e.file), kFolder, name, values, 1, DatasetLayout::grid);
    }
  }
}

void WRITE_BOUNDARY_TO_ASCII() {
  const BND_DEF& b = g_bnd;
  make_folder();
  const std::string base = std::string(kFolder) + "/" + case_base();
  const std::string bidfile = base + ".bid";
  check_not_input(bidfile);
  std::string text = " " + stripped(b.nbndstr, 4) + " !# of cellstrings\n";
  const int firsth = b.nqstr + b.nthstr;  // bnd_str entries before the single water-level strings
  for (int h = 1; h <= b.nbndstr; ++h) {
    const BND_TYPE& s = b.bnd_str(h);
    std::string ids;
    int m = 0, last = 0;
    for (int j = 1; j <= s.nbndcells; ++j) {
      const int c = s.cells(j);
      if (j > 1 && c == last) continue;
      last = c;
      ++m;
      ids += " " + stripped(CELL_ID(g_geo, c), 7) + "\n";
    }
    text += " " + stripped(m, 5) + " !# of cells in this cellstring\n" + ids;
    if (s.idtype != kBndFlux && s.idtype != kBndSingleWse) continue;

    // The string's own record: bnd_str holds the strings by type, then in record order.
    const int r = s.idtype == kBndFlux ? h : h - firsth;
    const bool flux = s.idtype == kBndFlux;
    const int nrec = flux ? b.nqstr : b.nhstr;
    const bool found = r >= 1 && r <= nrec &&
                       (flux ? b.q_str(r).idnum == s.idnum && b.q_str(r).nbndcells == s.nbndcells
                             : b.h_str(r).idnum == s.idnum && b.h_str(r).nbndcells == s.nbndcells);
    if (!found) DIAG_PRINT_ERROR("Could not locate correct Boundary string");
    if (flux) {
      const Q_TYPE& q = b.q_str(r);
      if (q.ifluxmode == 2) write_curve(base + "_q_" + fmt::I0(h) + ".xys", q.ntimes, q.times, q.qcurv, 2, 2);
    } else {
      const H_TYPE& w = b.h_str(r);
      write_curve(base + "_h_" + fmt::I0(h) + ".xys", w.ntimes, w.times, w.wsecurv, 2, 4);
    }
    // The salinity series of the string (its record is found by the string's list entry).
    if (const SAL_DRIVER* d = SAL_RECORD_OF_STRING(h))
      write_curve(base + "_sal_" + fmt::I0(h) + ".xys", d->ntimes, d->times, d->salcurv, 2, 2);
  }
  write_text_file(bidfile, text);
}

void WRITE_WIND_TO_ASCII() {
  const MET_DEF& m = g_met;
  const std::string file = rtrim(m.wndcurvefile);
  if (file.empty()) return;
  std::string folder, name, ext;
  FILEPARTS(file, folder, name, ext);
  ext = lower(rtrim(ext));
  if (ext == "xys") return;
  std::string prefix;
  if (ext == "h5") {
    const size_t mp = name.find("_mp");
    if (mp != std::string::npos) prefix = name.substr(0, mp);
  }
  make_folder();
  const std::string base = std::string(kFolder) + "/" + prefix;
  write_curve(base + "_wind_vel.xys", m.nwndcurve, m.wndcurvetime, m.wndcurvex, 1, 1);
  write_curve(base + "_wind_dir.xys", m.nwndcurve, m.wndcurvetime, m.wndcurvey, 1, 1);
}

void bnd_export_ascii() {
  WRITE_DATASETS_TO_ASCII();
  WRITE_BOUNDARY_TO_ASCII();
  WRITE_WIND_TO_ASCII();
}

}  // namespace tqr
