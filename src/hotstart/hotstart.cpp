// Hot-start settings: defaults, cards, summary and the initial condition's date.
#include "hotstart/hotstart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "boundaries/boundaries.h"
#include "dredge/dredge.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "io/ascii_textfile.h"
#include "meteorological/met.h"
#include "nesting/nesting.h"
#include "hotstart/hotstart_private.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/steer_def.h"
#include "temperature/temperature.h"
#include "tides/tidal_db.h"
#include "modeldata/voqa_calls.h"
#include "output/output.h"
#include "structures/structures.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/time_helpers.h"

namespace tqr {

HOT_DEF g_hot;

bool HOT_ASCII_FORM() { return g_out.asciiout && g_flow.nfsch != 1; }

void HOT_DEFAULT() {
  g_hot = HOT_DEF{};
  g_hot.hotsinglefile = rtrim(g_hot.hotsinglebase) + ".h5";
  g_hot.hotrecurfile = rtrim(g_hot.hotrecurbase) + g_hot.hotsuffix + ".h5";
}

void HOT_CARDS(const std::string& card, bool& found) {
  found = true;
  const std::string c = rtrim(card);
  HOT_DEF& h = g_hot;
  int status = 0;
  if (c == "HOT_START_SIMULATION" || c == "INITIAL_CONDITION_FILE" || c == "INITIAL_STARTUP_FILE") {
    // NONE and DEFAULT are words, not files: look at the value before any file look-up.
    const std::string line = reread_card_line();
    ListReader r{std::string_view(line)};
    std::string name, value;
    r.text(name, 37);
    if (!r.text(value)) card_value_error(line, "  Missing Card Value");
    const std::string u = upper(rtrim(value));
    if (u.rfind("DEFAULT", 0) == 0 || u.rfind("NONE", 0) == 0) {
      h.icfile = "NONE";
      h.coldstart = true;
      return;
    }
    std::string file, path;
    CARD_DATASET(77, "", g_run.flowpath, file, path, 1);
    if (rtrim(file).empty()) {  // a value without an extension is taken as it stands
      h.icfile = rtrim(path);
    } else {
      h.icfile = rtrim(file);
      if (lower(FILEEXT(h.icfile)) == "h5" && !rtrim(path).empty()) {
        // Dataset paths are the group path followed by the name: the free-format read ends an
        // unquoted value at its slash (Datasets/ reads as Datasets), so the separator is put back.
        h.icpath = rtrim(path);
        if (h.icpath.back() != '/' && h.icpath.back() != '\\') h.icpath += '/';
      }
    }
    h.coldstart = false;
    // Held with forward slashes, as a model-data name is: the name the messages and the summary
    // show is the card's, not one with a backslash before its base name.
    h.icfile = native_path(with_flowpath(h.icfile));
  } else if (c == "INITIAL_CONDITION_TIME") {
    CARD_SCALAR(77, "hrs", "hrs", h.ictime, status);
    // Beyond this a single-precision clock in seconds no longer advances by a time step.
    card_value_check(std::fabs(h.ictime) <= 1.0e6f, "at most 1000000 hrs in size");
    h.ictimeplace = card_place(c);
    h.coldstart = false;
  } else if (c == "INITIAL_CONDITION_DATE_TIME") {
    int y = 0, mo = 0, d = 0, hh = 0, mi = 0, s = 0;
    CARD_DATETIME(77, y, mo, d, hh, mi, s);
    h.ictime = (CALENDAR2JULIAN(y, mo, d, hh, mi, s) - g_time.startjul) * 24.0f;
    h.ictimeplace = card_place(c);
  } else if (c == "EXTEND_DURATION_RUN_FOR_HOTSTART") {
    CARD_BOOLEAN(77, h.extendrun, status);
  } else if (c == "HOT_START_OUTPUT_FILE" || c == "HOT_START_FILE") {
    const std::string line = reread_card_line();
    ListReader r{std::string_view(line)};
    std::string name, file;
    r.text(name, 37);
    r.text(file);
    if (r.failed() || !r.ok()) card_value_error(line, "  Missing Card Value");
    h.hotsinglefile = with_flowpath(rtrim(file));
    h.hotfileplace = card_place(c);
  } else if (c == "HOT_START_TIME") {
    CARD_SCALAR(77, "hrs", "hrs", h.hottime, status);
    // A time the run's clock cannot reach would write no hot start.
    card_value_check(h.hottime >= 0.0f && h.hottime <= 1.0e6f, "at least 0 and at most 1000000 hrs");
    h.hotsingle = h.hotout = true;
  } else if (c == "AUTO_HOT_START_INTERVAL" || c == "HOT_START_INTERVAL" ||
             c == "HOT_START_OUTPUT_INTERVAL") {
    CARD_SCALAR(77, "hrs", "hrs", h.hotinterval, status);
    h.hotrecur = h.hotout = true;
    // Longer intervals overflow the clock in seconds.
    card_value_check(std::fabs(h.hotinterval) <= 1.0e6f, "at most 1000000 hrs in size");
  } else {
    found = false;
  }
}

std::vector<std::string> super_file_members(const std::string& sup) {
  std::vector<std::string> files;
  TextInFile in;
  if (!file_exists(sup) || !in.open(sup)) return files;
  std::string line;
  while (in.read_line(line)) {
    ListReader r{std::string_view(line)};
    std::string keyword, file;
    if (!r.text(keyword) || keyword.substr(0, 4) != "DATA" || !r.text(file)) continue;
    file = rtrim(file);
    if (!file_exists(file) && file_exists(FILEPATH(sup) + file)) file = FILEPATH(sup) + file;
    files.push_back(file);
  }
  return files;
}

namespace {

// The files a wave simulation file names for the wave model to read (its output files left
// out), taken from the simulation file's folder.
std::vector<std::string> wave_sim_input_files(const std::string& sim) {
  std::vector<std::string> files;
  TextInFile in;
  if (!file_exists(sim) || !in.open(sim)) return files;
  static const char* const kInputs[] = {"OPTS", "DEP", "CURR", "SPEC", "STRUC", "SUR", "ETA",
                                        "MUD",  "FRIC", "FREF", "BREF", "WIND", "SHIPW"};
  std::string line;
  if (!in.read_line(line)) return files;  // the header
  while (in.read_line(line)) {
    if (line.size() <= 6) continue;
    const std::string key = line.substr(0, 6);
    for (const char* k : kInputs)
      if (key.compare(0, std::char_traits<char>::length(k), k) == 0) {
        std::string name = trim(line.substr(6));
        const size_t bs = name.find_last_of('\\');
        if (bs != std::string::npos) name.erase(0, bs + 1);
        if (!name.empty()) files.push_back(FILEPATH(sim) + name);
        break;
      }
  }
  return files;
}

// The files <name><infix><digits><ext> in the folder of `file` (whose name is <name>.<ext>).
std::vector<std::string> numbered_series_beside(const std::string& file, const std::string& infix,
                                                const std::string& ext) {
  std::vector<std::string> found;
  std::string folder, name, e;
  FILEPARTS(file, folder, name, e);
  folder = rtrim(folder);
  const std::string head = rtrim(name) + infix;
  std::error_code ec;
  const std::filesystem::path dir = native_path(folder.empty() ? std::string(".") : folder);
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() <= head.size() + ext.size() || n.compare(0, head.size(), head) != 0 ||
        n.compare(n.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    const std::string digits = n.substr(head.size(), n.size() - head.size() - ext.size());
    if (digits.find_first_not_of("0123456789") == std::string::npos) found.push_back(folder + n);
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> run_input_files() {
  const HOT_DEF& h = g_hot;
  std::vector<std::pair<std::string, std::string>> inputs = {{"card file", g_run.ctlfile}};
  if (g_run.advused) inputs.push_back({"advanced card file", g_flow.advfile});
  inputs.push_back({"grid file", g_run.gridfile});
  inputs.push_back({"grid file", g_run.telfile});
  inputs.push_back({"parameter file", g_run.mpfile});
  if (!h.coldstart) {
    const std::string ic = rtrim(h.icfile);
    inputs.push_back({"initial condition file", ic});
    if (lower(rtrim(FILEEXT(ic))) == "sup")
      for (const std::string& m : super_file_members(ic)) inputs.push_back({"initial condition dataset file", m});
  }
  if (!g_fric.fricconst && !trim(g_fric.fricfile).empty())
    inputs.push_back({"roughness dataset file", g_fric.fricfile});
  // Forcing files: wind (a speed and direction pair names its second file in the path slot),
  // pressure and precipitation curves.
  const MET_DEF& m = g_met;
  inputs.push_back({"meteorological file", m.wndfile});
  if (!trim(m.wndpath).empty() && file_exists(rtrim(m.wndpath))) inputs.push_back({"meteorological file", m.wndpath});
  inputs.push_back({"meteorological file", m.presfile});
  inputs.push_back({"meteorological file", m.rainevapfile});
  inputs.push_back({"meteorological file", m.metxyfile});
  // Station data files (a text pair names its direction curve in the path slot).
  for (int k = 1; k <= m.nmetsta && k <= m.metsta.size(); ++k) {
    const METSTA_TYPE& st = m.metsta(k);
    if (file_exists(rtrim(st.stafile))) inputs.push_back({"meteorological station file", st.stafile});
    if (!trim(st.stapath).empty() && file_exists(rtrim(st.stapath)))
      inputs.push_back({"meteorological station file", st.stapath});
  }
  // Parent simulations of nested strings.
  for (int k = 1; k <= g_bnd.nparsim; ++k) {
    const PARSIM_TYPE& p = g_bnd.parsim(k);
    for (const std::string* f : {&p.parctlfile, &p.pargridfile, &p.parwsefile, &p.parvelfile})
      inputs.push_back({"parent simulation file", *f});
    // A parent run of this model names its grid and solutions on its own cards (or by default).
    for (const std::string& f : PARENT_TQCARDS_FILES(p.parctlfile)) inputs.push_back({"parent simulation file", f});
  }
  // Structure and dredging datasets.
  const STRUCT_DEF& st = g_struct;
  for (const std::string* f : {&st.rmidfile, &st.rmdiamfile, &st.rmporfile, &st.rmbasefile, &st.rmmethfile})
    inputs.push_back({"rubble mound dataset file", *f});
  for (int k = 1; k <= st.nrmstr; ++k)
    for (const std::string* f : {&st.rm_str(k).rockdiamfile, &st.rm_str(k).porosityfile, &st.rm_str(k).basedepthfile,
                                 &st.rm_str(k).methodfile})
      inputs.push_back({"rubble mound dataset file", *f});
  for (const auto& op : g_dredge.ops) {
    inputs.push_back({"dredge area dataset file", op.srcfile});
    for (const std::string& f : op.pafile) inputs.push_back({"dredge area dataset file", f});
  }
  // Boundary strings: identity files, forcing series and offset curves, tidal databases.
  const BND_DEF& b = g_bnd;
  auto strings = [&](const auto& arr, int count, auto&& more) {
    for (int k = 1; k <= count; ++k) {
      inputs.push_back({"boundary identity file", arr(k).bidfile});
      more(arr(k));
    }
  };
  auto series = [&](const std::string& f) { inputs.push_back({"boundary forcing file", f}); };
  auto tdb = [&](const auto& r) {
    for (const std::string& f : tdb_input_files(r.tdbname, r.tdbpath)) inputs.push_back({"tidal database file", f});
  };
  strings(b.q_str, b.nqstr, [&](const Q_TYPE& r) { series(r.datafile); });
  strings(b.th_str, b.nthstr, [&](const TH_TYPE& r) { series(r.offfile); });
  strings(b.h_str, b.nhstr, [&](const H_TYPE& r) { series(r.datafile), series(r.offfile); });
  strings(b.mh_str, b.nmhstr, [&](const MH_TYPE& r) { series(r.datafile), series(r.offfile); });
  strings(b.mhv_str, b.nmhvstr,
          [&](const MHV_TYPE& r) { series(r.datafile), series(r.veldatafile), series(r.offfile); });
  strings(b.cs_str, b.ncsstr, [](const CS_TYPE&) {});
  strings(b.nh_str, b.nnhstr, [](const NH_TYPE&) {});
  strings(b.nhv_str, b.nnhvstr, [](const NHV_TYPE&) {});
  strings(b.nth_str, b.nnthstr, tdb);
  strings(b.nthv_str, b.nnthvstr, tdb);
  // Salinity and temperature: initial datasets or points and boundary series.
  const SAL_DEF& sa = g_sal;
  inputs.push_back({"salinity input file", sa.salicfile});
  inputs.push_back({"salinity input file", sa.salscatfile});
  std::vector<std::string> salbids;
  for (int k = 1; k <= sa.nsalstr; ++k) {
    const std::string f = rtrim(sa.salstr(k).salfile);
    inputs.push_back({"salinity input file", f});
    salbids.push_back(f);
  }
  // With salinity or temperature computed, every boundary string reads its series beside its
  // identity or mesh file.
  const HEAT_DEF& he = g_heat;
  std::vector<std::string> strfiles;
  if (sa.saltrans || he.heattrans) {
    auto bids = [&](const auto& arr, int count) {
      for (int k = 1; k <= count && k <= arr.size(); ++k) strfiles.push_back(rtrim(arr(k).bidfile));
    };
    bids(b.q_str, b.nqstr), bids(b.th_str, b.nthstr), bids(b.h_str, b.nhstr), bids(b.mh_str, b.nmhstr);
    bids(b.mhv_str, b.nmhvstr), bids(b.cs_str, b.ncsstr), bids(b.nh_str, b.nnhstr), bids(b.nhv_str, b.nnhvstr);
    bids(b.nth_str, b.nnthstr), bids(b.nthv_str, b.nnthvstr);
  }
  if (sa.saltrans) salbids.insert(salbids.end(), strfiles.begin(), strfiles.end());
  // A boundary identity or mesh file names its salinity series <name>_sal_<n>.xys beside it (a
  // mesh file its temperature series <name>_temp_<n>.xys too), n counting the run's boundary
  // strings: every such file there is an input.
  auto series_beside = [&](std::vector<std::string> files, const char* what, const std::string& infix, bool bid) {
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const std::string& f : files) {
      const std::string ext = lower(rtrim(FILEEXT(f)));
      if (ext == "2dm" || (bid && ext == "bid"))
        for (const std::string& series : numbered_series_beside(f, infix, ".xys")) inputs.push_back({what, series});
    }
  };
  series_beside(salbids, "salinity input file", "_sal_", true);
  if (he.heattrans) series_beside(strfiles, "temperature input file", "_temp_", false);
  inputs.push_back({"temperature input file", he.heaticfile});
  inputs.push_back({"temperature input file", he.heatscatfile});
  for (int k = 1; k <= he.nheatstr; ++k) inputs.push_back({"temperature input file", he.heatstr(k).heatfile});
  // Sediment: bed-layer datasets, adaptation length, hard bottom, flux and source strings.
  const SED_DEF& se = g_sed;
  for (int k = 1; k <= se.bedlay.size(); ++k) {
    const BED_LAYER& l = se.bedlay(k);
    inputs.push_back({"sediment input file", l.thickfile});
    inputs.push_back({"sediment input file", l.fracfile});
    for (const PER_DSET& p : l.perdset) inputs.push_back({"sediment input file", p.file});
  }
  for (const std::string* f : {&se.adaptlenfile, &se.hbfile, &se.sedfluxname, &se.sedsrcname})
    inputs.push_back({"sediment input file", *f});
  // Waves: the simulation file, the files it gives the wave model to read, and wave datasets.
  if (!trim(g_run.wavesimfile).empty()) {
    const std::string sim = rtrim(g_run.wavepath) + rtrim(g_run.wavesimfile);
    inputs.push_back({"wave file", sim});
    for (const std::string& f : wave_sim_input_files(sim)) inputs.push_back({"wave file", f});
  }
  inputs.push_back({"wave file", g_steer.wavedatafile});
  std::vector<std::pair<std::string, std::string>> kept;
  for (auto& [what, file] : inputs)
    if (!trim(file).empty()) kept.push_back({what, rtrim(file)});
  return kept;
}

void HOT_CHECK_OUTPUT_NAMES() {
  const HOT_DEF& h = g_hot;
  const auto inputs = run_input_files();
  // The recurring files (removed by a cold start) and the ASCII sets: an initial condition among
  // them is read whole before the first hot-start write.
  std::vector<std::string> others;
  if (h.hotrecur) others = {rtrim(h.hotrecurbase) + "_1.h5", rtrim(h.hotrecurbase) + "_2.h5"};
  // The working copy of an ASCII initial condition an earlier build read, which start-up removes.
  if (h.hotout && g_out.asciiout) others.push_back(kAsciiHotFolder + "/InitialCondition.sup");
  if (h.hotout && g_out.asciiout)
    for (const std::string& base : {rtrim(h.hotsinglebase), rtrim(h.hotrecurbase)}) {
      const std::string set = kAsciiHotFolder + "/" + base;
      others.insert(others.end(), {set + ".sup", set + ".xy", set + "_writing.sup"});
      // Dataset files of the set: everything in its two set folders, and the files an earlier
      // build wrote beside the super file (<set>_<label>.dat), which a write removes.
      for (const auto& [what, file] : inputs) {
        const std::filesystem::path p(native_path(file));
        const std::string folder = p.parent_path().string();
        if ((same_file_name(folder, kAsciiHotFolder) && p.extension() == ".dat" &&
             p.filename().string().rfind(base + "_", 0) == 0) ||
            same_file_name(folder, hot_ascii_slot(set, 1)) || same_file_name(folder, hot_ascii_slot(set, 2)))
          others.push_back(file);
      }
    }
  for (const std::string& out : others)
    for (const auto& [what, file] : inputs)
      if (same_file_name(out, file) && what.rfind("initial condition", 0) != 0)
        diag_error_lines({"Hot start output file would overwrite an input file: " + out, "  It is the " + what + ": " + file,
                          "  Rename that input or keep it in another folder"});
  if (!h.hotsingle && h.hotfileplace.empty()) return;
  const std::string out = rtrim(h.hotsinglefile);
  const bool voqa_ic = !h.coldstart && lower(rtrim(FILEEXT(h.icfile))) == "h5";
  for (const auto& [what, file] : inputs) {
    if (!same_file_name(out, file)) continue;
    // A model-data initial condition is read whole before the first hot-start write, which
    // replaces the file whole: a chain of restarts through one file loses nothing.
    if (voqa_ic && what == "initial condition file" && lower(rtrim(FILEEXT(out))) == "h5") continue;
    std::vector<std::string> lines = {"Hot start output file would overwrite an input file: " + out,
                                      "  It is the " + what + ": " + file};
    if (!h.hotfileplace.empty()) lines.push_back(h.hotfileplace);
    diag_error_lines(lines);
  }
}

namespace {

// The reference date (Julian day) of an ASCII initial condition: the RT_JULIAN line of the first
// dataset file its super file lists, read in double precision (a single-precision day number
// is a quarter of a day coarse); 0 when that file has none before its first step.
double sup_reference_julian(const std::string& sup) {
  for (const std::string& file : super_file_members(sup)) {
    if (!file_exists(file) || !ascii_ic_member(file)) continue;
    std::ifstream in(native_path(file));
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string card;
      double day = 0.0;
      if (!(words >> card) || card == "TS") break;
      if (card == "RT_JULIAN" && words >> day && std::isfinite(day)) return day;
    }
    return 0.0;
  }
  return 0.0;
}

}  // namespace

void GET_IC_START_DATE(std::string& date) {
  date = "unknown";
  const std::string file = rtrim(g_hot.icfile);
  const std::string path = rtrim(g_hot.icpath) + "Water_Elevation";
  const bool ascii = lower(rtrim(FILEEXT(file))) == "sup";
  auto dated = [&](VqId dataset) {
    double reftime = 0.0, last = 0.0;
    VqStatus st = 0;
    if (ascii) {
      float t = 0.0f;
      if (!sup_start_time(file, t)) return;
      last = t;
      reftime = sup_reference_julian(file);
    } else {
      VQ_READ_REFTIME(dataset, reftime, st);
      if (!last_time(dataset, last)) return;
    }
    // The record the run starts from: the one INITIAL_CONDITION_TIME takes, else the last.
    if (g_hot.ictime > -1.0e-20f) last = g_hot.ictime;
    // A file written by a run without a start date holds day 0 (4713 BC) as its reference: its
    // times count from this run's start date, when this run has one.
    if (st < 0 || !(reftime > 0.0)) {
      const auto& sd = g_time.startdatetime;
      if (sd[0] <= 0) {
        date = "no start date; time " + trim(fmt::F(last, 14, 4)) + " hrs";
        return;
      }
      st = 0;
      VQ_CALENDAR_TO_JULIAN(1, sd[0], sd[1], sd[2], sd[3], sd[4], sd[5], reftime, st);
      if (st < 0) return;
    }
    int era = 1, y = 0, mo = 0, d = 0, hh = 0, mi = 0, s = 0;
    VQ_JULIAN_TO_CALENDAR(era, y, mo, d, hh, mi, s, reftime + last / 24.0, st);
    if (st < 0) return;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d UTC", mo, d, y, hh, mi, s);
    date = buf;
  };
  if (ascii) dated(-1);
  else with_dataset(file, path, dated);
}

namespace {

// The hot-start files the run writes, found by walking through the steps of the run (at the
// start-up's step size) with the writer's due tests. A model-data recurring file alternates
// between "..1.h5" and "..2.h5" with every hot-start write (a single one too).
struct HotWrites {
  bool single = false;
  bool recurring[2] = {false, false};  // the recurring name ending 1 / 2 was written
  int nrecurring = 0;                  // recurring writes
};
HotWrites hot_writes(const HOT_DEF& h) {
  const TIME_DEF& t = g_time;
  HotWrites w;
  const double dt = t.dtime0, every = 3600.0 * static_cast<double>(h.hotinterval);
  const double single = 3600.0 * static_cast<double>(h.hottime);
  if (!(dt > 0.0)) return w;
  int writes = 0;
  double prev = static_cast<double>(t.stime);  // the writer is first asked after the first step
  for (long n = 1; n <= 100000000L; ++n) {
    const double now = static_cast<double>(t.stime) + static_cast<double>(n) * dt;
    if (!run_time_left(now - dt, t.simdur)) break;
    const double slack = std::max(1.0e-3 * dt, 2.4e-7 * std::fabs(now));
    const bool s1 = h.hotsingle && single <= now + slack && single > prev + slack;
    bool r = false;
    if (h.hotrecur && every > 0.0 && now + slack >= every)
      r = prev + slack < every ||
          std::floor((now + slack - every) / every) > std::floor((prev + slack - every) / every);
    prev = now;
    if (!s1 && !r) continue;
    w.single = w.single || s1;
    if (r) w.recurring[writes % 2] = true;
    if (r) ++w.nrecurring;
    ++writes;
  }
  return w;
}

// A hot-start set: its file, and for the ASCII form the scatter points and datasets beside it
// (the super file and the scatter points are made at start-up, the datasets when due); "none"
// for what the run ends too early to write.
void hot_file_lines(std::vector<std::string>& L, const HOT_DEF& h, bool recurring) {
  const HotWrites w = hot_writes(h);
  const bool any = recurring ? w.recurring[0] || w.recurring[1] : w.single;
  const std::string none = "none (the run ends before the first output time)";
  const std::string base = rtrim(recurring ? h.hotrecurbase : h.hotsinglebase);
  if (HOT_ASCII_FORM()) {
    const std::string b = kAsciiHotFolder + "/" + base;
    L.push_back(summary_line("  File:", b + ".sup " + b + ".xy"));
    // The sets alternate between the base's two folders, starting with the one its super file
    // does not list.
    const int sets = recurring ? w.nrecurring : (w.single ? 1 : 0);
    const int first = hot_ascii_next_slot(b);
    std::string names;
    for (int k = 0; k < std::min(sets, 2); ++k)
      names += (k == 0 ? "" : " ") + hot_ascii_slot(b, k == 0 ? first : 3 - first) + "/" + base + "_*.dat";
    L.push_back(summary_line("  Datasets:", any ? names : none));
  } else if (!any) {
    L.push_back(summary_line("  File:", none));
  } else if (recurring) {
    const std::string stem = base + "_";
    std::string names;
    for (int k = 0; k < 2; ++k)
      if (w.recurring[k]) names += (names.empty() ? "" : " ") + stem + (k == 0 ? "1.h5" : "2.h5");
    L.push_back(summary_line("  File:", names));
  } else {
    L.push_back(summary_line("  File:", rtrim(h.hotsinglefile)));
  }
}

}  // namespace

std::vector<std::string> hot_print_lines() {
  const HOT_DEF& h = g_hot;
  std::vector<std::string> L;
  std::string icdate;
  if (!h.coldstart) GET_IC_START_DATE(icdate);
  L.push_back("");
  L.push_back(summary_line("Start Mode:", h.coldstart ? "COLD START" : "HOT START"));
  if (!h.coldstart) {
    L.push_back(summary_line("  Initial Condition File:", rtrim(h.icfile)));
    L.push_back(summary_line("  Initial Condition date/time: ", icdate));
  }
  if (h.hotout && h.hotsingle) {
    L.push_back(" Single Hot Start Output: ");
    hot_file_lines(L, h, false);
    L.push_back(summary_line("  Single Output Time:", rtrim(VSTRLZ4(h.hottime, "(f0.2)")) + " hrs"));
  }
  if (h.hotout && h.hotrecur) {
    L.push_back(" Recurring Hot Start Output: ");
    hot_file_lines(L, h, true);
    L.push_back(summary_line("  Recurring Interval:", rtrim(VSTRLZ4(h.hotinterval, "(f0.2)")) + " hrs"));
  }
  if (h.hotout && h.extendrun) {
    L.push_back(summary_line("Extend DURATION_RUN with IC Time:", "ON"));
    L.push_back(" " + std::string("  - Total time of simulation will be extended by the Time value found in the IC file."));
  }
  return L;
}

void HOT_PRINT() { summary_block(hot_print_lines()); }

}  // namespace tqr
