// Boundary cards: the velocity damping, the boundary block with its sub-blocks and the type
// decision at its end, the older flat cards (one per string), and the parent-file check.
#include <algorithm>
#include <cmath>
#include <string>

#include "boundaries/bnd_private.h"
#include "boundaries/bndpath2id.h"
#include "boundaries/boundaries.h"
#include "nesting/nesting.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

bool begins(const std::string& s, const char* word) { return s.rfind(word, 0) == 0; }

// CARD_BID on the current card line into a record's identity fields.
template <class Record>
void read_bid(Record& r) {
  CARD_BID(g_run.flowpath, r.bidfile, r.bidpath, r.idnum);
}

// Name of a nested string's output file: the name given, or the stem, the string id and ".tsd".
std::string nest_output_name(const std::string& given, const char* stem, int id) {
  std::string name = rtrim(given);
  if (name.empty()) name = std::string(stem) + std::to_string(id) + ".tsd";
  return bndcards::input_file(name);
}

// The common identity fields of a new record.
template <class Record>
void identify(Record& r, const BndBlockValues& w) {
  r.bidfile = g_bndblock.blockbidfile;
  r.bidpath = g_bndblock.blockbidpath;
  r.idnum = w.strid;
  r.istrtype = w.strkind;
}

// The block's data file, or its identity file and path when none was given.
void data_or_bid(const std::string& file, const std::string& path, std::string& outfile,
                 std::string& outpath) {
  if (rtrim(file).empty()) {
    outfile = g_bndblock.blockbidfile;
    outpath = g_bndblock.blockbidpath;
  } else {
    outfile = file;
    outpath = path;
  }
}

// Finds the parent record of the block's parent grid file, or adds one, and stores the block's
// parent values in it; returns its index.
int parent_record(BndBlockValues& w, int code) {
  const bool ownctl = !rtrim(w.parctlfile).empty();
  CHECK_PARENT_FILES(w.pargridfile, w.parctlfile);
  BND_DEF& b = g_bnd;
  // Names are compared as every open sees them (a backslash and a slash are the same separator).
  // Two parent runs on one grid stay two parents: a block that names its control file shares
  // the record of that grid only when the record has the same control file.
  const std::string key = native_path(w.pargridfile), ctl = native_path(w.parctlfile);
  int ip = 0;
  for (int k = 1; k <= b.nparsim; ++k)
    if (native_path(b.parsim(k).pargridfile) == key &&
        (!ownctl || native_path(b.parsim(k).parctlfile) == ctl)) {
      ip = k;
      break;
    }
  if (ip == 0) {
    PARSIM_INIT();
    ip = b.nparsim;
  }
  PARSIM_TYPE& p = b.parsim(ip);
  p.parctlfile = w.parctlfile;
  p.pargridfile = w.pargridfile;
  p.parproj = w.parproj;
  // A block that gives no start keeps the one an earlier block of the same parent set.
  if (std::fabs(w.parstart + 999.0f) > 1.0e-4f) p.parstart = w.parstart;
  if (std::fabs(w.parreltime + 999.0f) > 1.0e-4f) p.parreltime = w.parreltime;
  p.parwsefile = w.parwsefile;
  p.parwsepath = w.parwsepath;
  p.parwseorder = std::max(p.parwseorder, w.wseorder);
  if (code == kBndNestWseVel) {
    p.needvel = true;
    p.parvelorder = std::max(p.parvelorder, w.velorder);
    p.parvelfile = w.parvelfile;
    p.parvelpath = w.parvelpath;
  }
  return ip;
}

// The water-level fields that extracted strings with and without velocity share.
template <class Record>
void fill_multiwse(Record& r, const BndBlockValues& w) {
  identify(r, w);
  data_or_bid(w.wsefile, w.wsepath, r.datafile, r.datapath);
  r.order = w.wseorder;
  r.tsmoothwidth = w.wsetsmoothwidth;
  r.tsmoothiter = w.wsetsmoothiter;
  r.ssmoothiter = w.wsessmoothiter;
  r.ssmoothwidth = w.wsessmoothwidth;
  r.wseoffset = w.wseoffset;
  r.offfile = w.offfile;
  r.offpath = w.offpath;
}

template <class Record>
void fill_tdb(Record& r, const BndBlockValues& w) {
  r.tdbname = w.tdbname;
  r.tdbpath = w.tdbpath;
  r.tdbplace = w.tdbplace;
  r.wseoffset = w.wseoffset;
  r.ntcreq = w.ntcreq;
  if (w.ntcreq >= 1) {
    r.tcreq.resize(w.ntcreq);
    for (int k = 1; k <= w.ntcreq; ++k) r.tcreq(k) = w.tcreq[k - 1];
  }
  r.tdbproj = w.tdbproj;
  r.wseout = w.wseout;
  r.wsecorr = w.wsecorr;
  r.tdbsmoothiter = w.tdbsmoothiter;
  r.tdbsmoothwidth = w.tdbsmoothwidth;
}

// Creates and fills the record of the block's type code; the new record is addressed by index
// after its growth call.
void create_record(BndBlockValues& w, int iparsim) {
  BND_DEF& b = g_bnd;
  g_bndblock.offkind = w.offkind;
  switch (w.typecode) {
    case kBndFlux: {
      FLUX_ALLOC();
      Q_TYPE& r = b.q_str(b.nqstr);
      identify(r, w);
      r.ifluxmode = w.fluxmode;
      if (w.fluxmode == 1) r.qvalue = w.qvalue;
      else data_or_bid(w.fluxfile, w.fluxpath, r.datafile, r.datapath);
      if (w.inflowangle != -999.0f) {
        r.angle = w.inflowangle;
        r.angleset = true;
        r.angleplace = w.inflowplace;
      }
      r.convcoef = w.convcoef;
      r.iunits = w.qunits;
      r.order = w.fluxorder;
      r.tsmoothwidth = w.fluxtsmoothwidth;
      r.tsmoothiter = w.fluxtsmoothiter;
      break;
    }
    case kBndTidal: {
      TIDAL_ALLOC();
      TH_TYPE& r = b.th_str(b.nthstr);
      identify(r, w);
      if (w.incangle != -999.0f) {
        r.incangle = w.incangle;
        r.incangleset = true;
      }
      r.wseoffset = w.wseoffset;
      r.ntc = w.ntc;
      r.wsecorr = w.wsecorr;
      r.stationname = w.stationname;
      r.offfile = w.offfile;
      r.offpath = w.offpath;
      r.order = w.wseorder;
      if (w.ntc > 0) {
        r.istidal = w.istidal;
        r.amp = w.amp;
        r.phase = w.phase;
        r.speed = w.speed;
        if (w.istidal) {
          r.f = w.f;
          r.vu = w.vu;
          r.name = w.tcname;
        }
      }
      break;
    }
    case kBndSingleWse: {
      SINGLEWSE_ALLOC();
      H_TYPE& r = b.h_str(b.nhstr);
      identify(r, w);
      r.wseconst = w.wseconst;
      r.datafile = w.wsefile;
      r.datapath = w.wsepath;
      r.wsegradx = w.wsegradx;
      r.wsegrady = w.wsegrady;
      r.wseoffset = w.wseoffset;
      r.interpmethod = w.interpmethod;
      r.order = w.wseorder;
      r.tsmoothiter = w.wsetsmoothiter;
      r.tsmoothwidth = w.wsetsmoothwidth;
      r.wsecorr = w.wsecorr;
      r.offfile = w.offfile;
      r.offpath = w.offpath;
      break;
    }
    case kBndMultiWse: {
      MULTIWSE_ALLOC();
      MH_TYPE& r = b.mh_str(b.nmhstr);
      fill_multiwse(r, w);
      break;
    }
    case kBndMultiWseVel: {
      MULTIWSEVEL_ALLOC();
      MHV_TYPE& r = b.mhv_str(b.nmhvstr);
      fill_multiwse(r, w);
      data_or_bid(w.velfile, w.velpath, r.veldatafile, r.veldatapath);
      r.veltsmoothwidth = w.veltsmoothwidth;
      r.veltsmoothiter = w.veltsmoothiter;
      r.velssmoothiter = w.velssmoothiter;
      r.velssmoothwidth = w.velssmoothwidth;
      break;
    }
    case kBndNestWse: {
      NESTWSE_INIT();
      NH_TYPE& r = b.nh_str(b.nnhstr);
      identify(r, w);
      r.wseoffset = w.wseoffset;
      r.order = w.wseorder;
      r.wseout = w.wseout;
      if (w.wseout) r.wseoutfile = nest_output_name(w.wsefile, "Nest_bnd_wse", w.strid);
      r.iparsim = iparsim;
      break;
    }
    case kBndNestWseVel: {
      NESTWSEVEL_INIT();
      NHV_TYPE& r = b.nhv_str(b.nnhvstr);
      identify(r, w);
      r.wseoffset = w.wseoffset;
      r.order = w.wseorder;
      r.velorder = w.velorder;
      r.wseout = w.wseout;
      r.velout = w.velout;
      if (w.wseout) r.wseoutfile = nest_output_name(w.wsefile, "Nest_bnd_wse", w.strid);
      if (w.velout) r.veloutfile = nest_output_name(w.velfile, "Nest_bnd_vel", w.strid);
      r.iparsim = iparsim;
      break;
    }
    case kBndTdbWse: {
      TIDALWSE_INIT();
      NTH_TYPE& r = b.nth_str(b.nnthstr);
      identify(r, w);
      fill_tdb(r, w);
      break;
    }
    case kBndTdbWseVel: {
      TIDALWSEVEL_INIT();
      NTHV_TYPE& r = b.nthv_str(b.nnthvstr);
      identify(r, w);
      fill_tdb(r, w);
      r.velout = w.velout;
      break;
    }
    default:
      // No forcing was given: the string would silently become a closed wall.
      DIAG_PRINT_WARNING("No boundary condition specified in boundary block",
                         "  Boundary ID file: " + rtrim(g_bndblock.blockbidfile),
                         "  Path: " + rtrim(g_bndblock.blockbidpath),
                         "  No boundary string is created");
      break;
  }
  g_bndblock.offkind = 0;
}

[[noreturn]] void conflicting_blocks() {
  DIAG_PRINT_ERROR("Found conflicting boundary conditions",
                   "  Parent block conflicts with the boundary type");
}

void BND_BLOCK() {
  g_bndblock.blockbidfile.clear();
  g_bndblock.blockbidpath.clear();
  BndBlockValues w;
  PROJ_DEFAULT(w.parproj);
  PROJ_DEFAULT(w.tdbproj);
  const CardFile& unit = card_unit(77);
  const size_t first = unit.line_number();
  const std::string place = card_place("BOUNDARY_BEGIN");

  std::string c;
  while (bndcards::next_card(c)) {
    if (is_one_of(c, {"BOUNDARY_END", "END"})) {
      break;
    } else if (c == "NAME") {
      (void)bndcards::card_text(100);  // read and not kept
    } else if (c == "CELLSTRING" || c == "NODESTRING") {
      CARD_BID(g_run.flowpath, g_bndblock.blockbidfile, g_bndblock.blockbidpath, w.strid);
      w.strkind = c == "CELLSTRING" ? 1 : 2;
    } else if (is_one_of(c, {"FLUX_BEGIN", "FLUX_BOUNDARY_BEGIN"})) {
      FLUX_BLOCK(w);
      w.typecode = kBndFlux;
      w.fluxseen = true;
    } else if (is_one_of(c, {"WSE_BEGIN", "WSE_BOUNDARY_BEGIN", "WSE_FORCING_BEGIN"})) {
      WSE_BLOCK(w);
      w.wseseen = true;
    } else if (c == "VEL_BEGIN") {
      VEL_BLOCK(w);
      w.velseen = true;
    } else if (is_one_of(c, {"TIDAL_CONSTITUENTS_BEGIN", "TIDAL_BEGIN"})) {
      TIDAL_BLOCK(w);
      w.istidal = true;
    } else if (is_one_of(c, {"HARMONIC_CONSTITUENTS_BEGIN", "HARMONIC_BEGIN"})) {
      HARMONIC_BLOCK(w);
      w.istidal = false;
    } else if (is_one_of(c, {"TIDAL_STATION_BEGIN", "STATION_BEGIN"})) {
      TSTA_BLOCK(w);
      w.istidal = true;
    } else if (is_one_of(c, {"PARENT_BEGIN", "PARENT_SIMULATION_BEGIN"})) {
      if (w.typecode == 0) w.typecode = kBndNestWse;
      else if (w.typecode != kBndNestWse && w.typecode != kBndNestWseVel) conflicting_blocks();
      PARENT_BLOCK(w);
      w.parentseen = true;
    } else if (is_one_of(c, {"TIDAL_DATABASE_BEGIN", "DATABASE_BEGIN"})) {
      w.tdbplace = card_place(c);
      TDB_BLOCK(w);
      if (begins(w.tdbname, "EC2015") || begins(w.tdbname, "ENPAC2015")) w.velseen = true;
      w.tdbseen = true;
    } else {
      blockcards::unknown_card(c, "BOUNDARY_BEGIN");
    }
  }

  if (rtrim(g_bndblock.blockbidfile).empty())
    DIAG_PRINT_ERROR("Missing Boundary ID file", "  The block gives no CELLSTRING or NODESTRING card", place);
  // The same block twice would put two strings on the same cells: the copy is left out.
  if (!unit.is_stream() && first >= 1) {
    std::string text;
    const auto& lines = unit.lines();
    for (size_t k = first; k <= unit.line_number() && k <= lines.size(); ++k) {
      const std::string l = trim(lines[k - 1]);
      if (!l.empty()) text += l + "\n";
    }
    for (const std::string& earlier : g_bndblock.blocktexts)
      if (earlier == text) {
        DIAG_PRINT_WARNING("Boundary block given twice word for word: it is used once", place);
        return;
      }
    g_bndblock.blocktexts.push_back(text);
  }
  if (w.fluxseen && (w.wseseen || w.velseen))
    DIAG_PRINT_ERROR("Invalid boundary condition",
                     "  Cannot specify both flux and wse/vel conditions", "  at the same boundary");
  // A string takes its forcing from a parent or from a database, not both.
  if (w.parentseen && w.tdbseen) conflicting_blocks();
  // A database forces the whole string: constituents, a level or a velocity dataset given in the
  // same block would be dropped without a word.
  if (w.tdbseen) {
    auto both = [&](const char* what, const std::string& other) {
      DIAG_PRINT_ERROR(std::string("A boundary block gives both ") + what + " and a tidal database", other,
                       w.tdbplace, "  Give one of them, not both", place);
    };
    if (!w.constplace.empty()) both("tidal constituents", w.constplace);
    if (!w.wselevelplace.empty()) both("a water level", w.wselevelplace);
    if (!w.veldataplace.empty()) both("a velocity dataset", w.veldataplace);
  }
  // A tidal or harmonic block that gave no constituent (none written, or none the table knows)
  // would force its string at the offset level only: no tide at all.
  if (w.typecode == 2 && !w.tdbseen && w.ntc <= 0)
    DIAG_PRINT_ERROR("No constituents for the tidal boundary string " + rtrim(g_bndblock.blockbidpath) + " of " +
                         rtrim(g_bndblock.blockbidfile),
                     place,
                     "  Give each constituent as CONSTITUENT name amplitude phase (or several on one line as "
                     "CONSTITUENTS name amplitude phase ...), or a tidal database block");
  // A nested level or velocity without its parent has no simulation to take its values from.
  if (!w.parentseen && (w.typecode == kBndNestWse || w.typecode == kBndNestWseVel))
    DIAG_PRINT_ERROR("Nested boundary condition without its parent block (PARENT_BEGIN ... PARENT_END)", place);
  int iparsim = 0;
  if (w.parentseen) {
    if (!w.wseseen) DIAG_PRINT_WARNING("WSE block not specified for nested BC");
    w.typecode = w.velseen ? kBndNestWseVel : kBndNestWse;
    iparsim = parent_record(w, w.typecode);
  }
  // A database gives the string its level (a water-level block giving one stops above): a
  // string without a WSE block needs nothing more.
  if (w.tdbseen) {
    w.typecode = w.velseen ? kBndTdbWseVel : kBndTdbWse;
  }
  create_record(w, iparsim);
}

// A flat tidal or harmonic cell-string card: it completes the record that a constituent block
// has made, or makes its own.
void tidal_cellstring(bool harmonic) {
  BND_DEF& b = g_bnd;
  const bool add = !b.tidalblockpending || b.nthstr == 0;
  if (add) TIDAL_ALLOC();
  TH_TYPE& r = b.th_str(b.nthstr);
  read_bid(r);
  b.tidalcardnew = add;
  b.tidalblockpending = false;
  r.istrtype = 1;
  if (harmonic) r.istidal = false;
}

// A flat constituent block; afterwards a record made by a cell-string card is complete.
void flat_constituents(void (*reader)()) {
  BND_DEF& b = g_bnd;
  b.tidalblockpending = true;
  reader();
  if (b.tidalcardnew) {
    b.tidalcardnew = false;
    b.tidalblockpending = false;
  }
}

}  // namespace

void BND_CARDS(const std::string& card, bool& found) {
  BND_DEF& b = g_bnd;
  found = true;
  const std::string c = rtrim(card);
  if (is_one_of(c, {"BOUNDARY_VELOCITY_DAMPING", "VELOCITY_DAMPING"})) {
    b.veldamp = std::min(std::max(bndcards::card_real(), 0.0f), 100.0f);
  } else if (c == "BOUNDARY_BEGIN") {
    BND_BLOCK();
  } else if (c == "QDRIVER_CELLSTRING") {
    FLUX_ALLOC();
    Q_TYPE& r = b.q_str(b.nqstr);
    read_bid(r);
    r.datafile = r.bidfile;
    r.datapath = r.bidpath;
    r.istrtype = 1;
  } else if (c == "TIDAL_CELLSTRING") {
    tidal_cellstring(false);
  } else if (c == "TIDAL_CONSTITUENTS_BEGIN") {
    flat_constituents(READ_TIDAL_CONST);
  } else if (is_one_of(c, {"TIDAL_CONSTITUENTS_END", "HARMONIC_END", "HARMONICS_END",
                           "HARMONIC_COMPONENTS_END", "END"})) {
    // the end line that a flat constituent block leaves behind
  } else if (c == "HARMONIC_CELLSTRING") {
    tidal_cellstring(true);
  } else if (is_one_of(c, {"HARMONIC_BEGIN", "HARMONICS_BEGIN", "HARMONIC_COMPONENTS_BEGIN"})) {
    flat_constituents(READ_HARMONICS);
  } else if (c == "TIDAL_CORRECTIONS") {
    if (b.nthstr < 1)
      DIAG_PRINT_ERROR("TIDAL_CORRECTIONS given before any tidal or harmonic boundary string",
                       "  " + rtrim(reread_card_line()));
    int status = 0;
    CARD_BOOLEAN(77, b.th_str(b.nthstr).istidal, status);
  } else if (c == "HDRIVER_CELLSTRING") {
    SINGLEWSE_ALLOC();
    H_TYPE& r = b.h_str(b.nhstr);
    read_bid(r);
    r.datafile = r.bidfile;
    r.datapath = r.bidpath;
    r.istrtype = 1;
  } else if (c == "MULTI_HDRIVER_CELLSTRING") {
    MULTIWSE_ALLOC();
    MH_TYPE& r = b.mh_str(b.nmhstr);
    read_bid(r);
    r.datafile = r.bidfile;
    r.datapath = r.bidpath;
    r.istrtype = 1;
  } else if (is_one_of(c, {"MULTI_VDRIVER_CELLSTRING", "MULTI_HVDRIVER_CELLSTRING"})) {
    MULTIWSEVEL_ALLOC();
    MHV_TYPE& r = b.mhv_str(b.nmhvstr);
    read_bid(r);
    r.datafile = r.veldatafile = r.bidfile;
    r.datapath = r.veldatapath = r.bidpath;
    r.istrtype = 1;
  } else if (is_one_of(c, {"CROSS-SHORE_CELLSTRING", "CROSS_SHORE_CELLSTRING"})) {
    XSHORE_ALLOC();
    CS_TYPE& r = b.cs_str(b.ncsstr);
    read_bid(r);
    r.istrtype = 1;
  } else {
    found = false;
  }
}

void CHECK_PARENT_FILES(std::string& gridfile, std::string& ctlfile) {
  gridfile = rtrim(gridfile);
  ctlfile = rtrim(ctlfile);
  if (gridfile.empty() && ctlfile.empty())
    DIAG_PRINT_ERROR("Must specify at the parent grid or control file");
  std::string folder, base, ext;
  // Where the grid's name came from, for the message when no such file exists.
  std::string from = "  Named by the GRID_FILE card of the parent block";
  if (!ctlfile.empty()) FILEPARTS(ctlfile, folder, base, ext);
  if (begins(ext, "tqcards") && file_exists(ctlfile)) {
    // A parent of this model runs on the grid its card file names; the name is derived from
    // the card file's own name only when it names none.
    std::string card;
    long line = 0;
    if (PARENT_TQCARDS_GRID(ctlfile, gridfile, card, line))
      from = "  Named by " + card + " in " + ctlfile + ", line " + std::to_string(line);
    else if (gridfile.empty())
      from = "  Derived from the parent card file " + ctlfile + ", which names no grid";
  }
  if (gridfile.empty()) {
    if (begins(ext, "15") || begins(ext, "ctl")) {
      gridfile = folder + base + ".14";
      if (!file_exists(gridfile)) gridfile = folder + base + ".grd";
      from = "  Derived from the parent control file " + ctlfile;
    } else if (begins(ext, "tqcards")) {
      gridfile = folder + base + "_grid.h5";
      if (!file_exists(ctlfile)) from = "  Derived from the parent card file " + ctlfile + ", which does not exist";
    } else {
      DIAG_PRINT_ERROR("Invalid Parent Control File Name: ", ctlfile);
    }
  }
  if (!file_exists(gridfile)) DIAG_PRINT_ERROR("Could not find Parent Grid File:", gridfile, from);
  if (ctlfile.empty()) {
    FILEPARTS(gridfile, folder, base, ext);
    if (begins(ext, "14") || begins(ext, "grd")) {
      ctlfile = folder + base + ".15";
      if (!file_exists(ctlfile)) ctlfile = folder + base + ".ctl";
    } else if (begins(ext, "h5") || ext == "2dm") {
      ctlfile = folder + base + ".tqcards";
    } else {
      DIAG_PRINT_ERROR("Invalid Parent Grid File Name", gridfile);
    }
  }
  if (!file_exists(ctlfile)) DIAG_PRINT_WARNING("Could not find Parent Control File:", ctlfile);
}

}  // namespace tqr
