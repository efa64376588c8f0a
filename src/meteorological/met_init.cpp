// Start-up of the meteorological forcing and the precipitation/evaporation rate file.
#include <string>

#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Opens the combined rate file and reads the pair of the start time (after its header line).
void open_rate_file() {
  MET_DEF& m = g_met;
  m.rainevapfile = with_flowpath(rtrim(m.rainevapfile));
  m.rainevapline = 1;
  RAINEVAP_READ_NEXT();
  m.rainevaptime = 0.0f;
}

}  // namespace

void MET_INIT() {
  MET_DEF& m = g_met;
  const long nD = g_geo.ncellsD;
  if (m.metstawind || m.windfieldon || m.windcurveon) {
    m.wndx.resize(nD, 0.0f);
    m.wndy.resize(nD, 0.0f);
    if (m.windformat == 7) m.windlagrangian = 0;  // a stress file gives the stress itself
    if (m.windlagrangian == 1) {
      m.windcoef.resize(nD, 0.001f);
    } else {
      m.tauwindx.resize(nD, 0.0f);
      m.tauwindy.resize(nD, 0.0f);
    }
  }
  if (m.metstapres || m.metstawind) METSTA_INIT();
  if (m.windcurveon) WINDCURVE_INIT();
  if (m.prescurveon) PRESCURVE_INIT();
  if (m.presfieldon || m.windfieldon) {
    if (g_diag.debugmode) m.metgridout = true;
    WINDPRES_INIT();
  }
  // Constant rates alone (or only the separate curve cards) act as they are: no file is read.
  if (m.rainevapon && !trim(m.rainevapfile).empty()) open_rate_file();
  if (m.windcurveon) WINDCURVE_EVAL();
  if (m.prescurveon) PRESCURVE_EVAL();
  if (m.presfieldon || m.windfieldon) WINDPRESFIELD_EVAL();
  if (m.presfieldon && !m.prescurveon) PRESFIELD_BND_EVAL();
  if (m.metstapres || m.metstawind) METSTA_EVAL();
  if (m.windformat == 7) g_out.windvelout = g_out.windmagout = false;
}

void RAINEVAP_READ_NEXT() {
  MET_DEF& m = g_met;
  const int want = m.rainevapline + 1;
  std::string line;
  if (!m.rainevapunit || m.rainevapunit->name != m.rainevapfile) {
    // Opened on first use (or when the name changed), past the lines read already.
    if (!file_exists(m.rainevapfile)) DIAG_PRINT_ERROR("Could not find rain and evaporation file: ", m.rainevapfile);
    m.rainevapunit = std::make_shared<MET_DEF::RateFile>();
    m.rainevapunit->name = m.rainevapfile;
    m.rainevapunit->in.open(native_path(m.rainevapfile));
    for (int k = 0; k < m.rainevapline && std::getline(m.rainevapunit->in, line); ++k) {
    }
  }
  if (!std::getline(m.rainevapunit->in, line))
    DIAG_PRINT_ERROR("End of rain and evaporation file: " + m.rainevapfile, "  Line " + fmt::I0(want));
  ListReader r{std::string_view(line)};
  float rain = 0.0f, evap = 0.0f;
  if (!r.real(rain) || !r.real(evap))
    DIAG_PRINT_ERROR("Problem reading rain and evaporation file: " + m.rainevapfile, "  Line " + fmt::I0(want));
  m.rainrate = rain;
  m.evaprate = evap;
  m.rainevapline = want;
}

}  // namespace tqr
