// Meteorological forcing: settings, initialisation and summary.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "geospatial/projection.h"
#include "interpolation/intp_weights.h"
#include "utilities/array.h"

namespace tqr {

// One meteorological station: its data source, position, weighting and series.
struct METSTA_TYPE {
  std::string staname;  // station name
  std::string stafile;  // data file (or station name of yearly station files)
  std::string stapath;  // dataset path, direction curve of a text pair, or folder
  int ntimes = 0;       // series length
  int inc = 1;          // current series index
  float wfac = 1.0f;     // wind factor
  float anemhgt = 10.0f;  // anemometer height, m
  float x = -999.0f, y = -999.0f, lon = -999.0f, lat = -999.0f;
  Array1<float> times, windx, windy;  // series (speed and direction as read, then components)
  float wxnow = 0.0f, wynow = 0.0f;   // station wind of the current time
  float power = 1.0f;                  // inverse-distance power, 1..5
  int smoothiter = 0;                  // time-smoothing passes
  int smoothwidth = 0;                 // smoothing window (samples), odd
  std::string place;                   // the block's first line, for messages
};

struct MET_DEF {
  // ---- Switches ----
  bool windcurveon = false;   // spatially constant wind from a wind curve
  bool windfieldon = false;   // wind from gridded fields
  bool presfieldon = false;   // atmospheric pressure from gridded fields
  bool metstawind = false;    // wind from meteorological stations
  bool metstapres = false;    // a station names a pressure series
  bool prescurveon = false;   // atmospheric pressure from a curve
  bool metxyon = false;       // coordinates file of a curvilinear wind/pressure grid given
  bool metgridout = false;    // write the wind/pressure grid file
  int windlagrangian = 0;     // 1: stress from the wind relative to the current
  // Format code of the gridded input: 0 Oceanweather, 3 fleet wind, 6 wind and pressure,
  // 7 wind stress and pressure (no wind velocity). Not reset by MET_DEFAULT.
  int windformat = 0;
  // The card that switched station or gridded input on (named by the start-up's stop while that
  // input cannot be read).
  std::string metstacard, windfieldcard;

  // ---- Physical settings ----
  float anemheight = 10.0f;      // height of the wind input above the water, m
  float windfactor = 1.0f;       // factor on every wind velocity read
  float dragkappa = 0.4f;        // numerator of the Hsu drag law (0.4 times a drag scale factor)
  float presambient = 101325.0f;  // ambient atmospheric pressure, Pa
  // Water-level, tidal and harmonic strings take the inverse barometer of the pressure (curve or
  // field) at their cells.
  bool presbndon = true;
  // Set by PRESFIELD_BND_EVAL: the strings' levels of this step already carry each cell's inverse
  // barometer of the gridded pressure, so the set-up along a string leaves the pressure out.
  bool presbndfield = false;
  static constexpr float rhoratio = 0.0012f;  // air-to-water density ratio

  // ---- Curve inputs ----
  std::string wndfile, wndpath, presfile, prespath;
  int nwndcurve = 0, nprescurve = 0;
  int wndcurveinc = 1, prescurveinc = 1;  // interpolation search starts
  Array1<float> wndcurvetime;               // hours after the start
  Array1<float> wndcompx, wndcompy;         // wind components (speed, direction while read)
  Array1<float> prescurvetime, prescurve;   // hours after the start; Pa
  // Wind curve as read (speeds and directions), kept for the text export of the inputs, and its
  // file (set only for a wind curve).
  std::string wndcurvefile;
  Array1<float> wndcurvex, wndcurvey;
  float wndconstx = 0.0f, wndconsty = 0.0f;          // constant wind velocity, m/s
  float tauwindconstx = 0.0f, tauwindconsty = 0.0f;  // constant wind stress, m2/s2
  float presconst = 101325.0f;  // pressure of the curve at the current time, ramped, Pa

  // ---- Gridded inputs ----
  std::string metxyfile, wndcoeffile, metgridfile = "wind_grid.xyz";
  std::string metgridplace;  // the card that named or switched on the met grid file, with its line
  std::string metgridcard;   // the card that gave the grid parameters, with its line
  int nmetrow = 0, nmetcol = 0;
  float metytop = 0.0f, metx0 = 0.0f, metdy = 0.0f, metdx = 0.0f;
  float metdt = 0.0f;  // hours between records
  float wndtime1 = -1.0f, wndtime2 = -1.0f, prestime1 = -1.0f, prestime2 = -1.0f;
  float velundef = -9999.0f, velmin = -100.0f, velmax = 100.0f, veldefault = 0.0f;
  // Valid pressures lie within 85000-110000 Pa (storm centres fall below 100000 Pa). A cell
  // without a valid node takes presdefault when that is a valid pressure, else presambient.
  float presundef = -9999.0f, presmin = 85000.0f, presmax = 110000.0f, presdefault = -9999.0f;
  int wndsmoothiter = 0, pressmoothiter = 5;
  PROJ_TYPE projmet;  // horizontal projection of every wind, pressure and station input
  std::string projmetplace;  // the projection block's begin card, with its line
  // Met grid nodes (nmetrow, nmetcol) in the flow grid's projection, and per flow cell
  // (1..ncellsD) the met cell holding it (intpidx(1..2, cell): row and column, the `metij`) and
  // its corner weights (intpwgt(1..4, cell): nodes (i,j), (i+1,j), (i,j+1), (i+1,j+1), the
  // `metwgt`).
  Array2<float> xmet, ymet;
  INTPCOEF metintp;
  // Last record read on the met grid, and the earlier (1) and later (2) held records on the flow
  // cells: in the flow axes, scaled by the height and wind factors, not ramped.
  Array2<float> uwmet, vwmet, presmet;
  Array1<float> wndx1, wndy1, wndx2, wndy2, pres1, pres2;
  struct MetFile {
    std::string name;  // the file as opened
    std::ifstream in;
    long line = 0;  // lines read so far
    long records = 0;  // whole records read so far
  };
  std::shared_ptr<MetFile> wndunit, presunit;  // open gridded input files; null once closed
  bool metstarted = false;  // first gridded evaluation done
  bool wndended = false, presended = false;  // end of the wind or pressure file reported

  // ---- Stations ----
  int nmetsta = 0;
  Array1<METSTA_TYPE> metsta;
  Array2<float> stawgt;  // (cell, station): normalised inverse-distance weight

  // ---- Precipitation and evaporation ----
  // Rates in force (m/h, positive; evaporation removes water), the combined rate file (opened by
  // the start-up, one header line and the first record read) and the model time since the last
  // record was read (s). The separate rain and evaporation curve names are stored only.
  bool rainevapon = false;
  float rainrate = 0.0f, evaprate = 0.0f;
  std::string rainevapfile, raincurvefile, evapcurvefile;
  struct RateFile {
    std::string name;  // the file as opened
    std::ifstream in;
  };
  std::shared_ptr<RateFile> rainevapunit;  // open rate file; null when none
  int rainevapline = 0;  // line of the rate file read last
  float rainevaptime = 0.0f;

  // ---- Flow-cell fields (1..ncellsD) ----
  Array1<float> wndx, wndy;              // wind velocity 10 m above the water, m/s
  Array1<float> tauwindx, tauwindy;      // kinematic wind stress, m2/s2
  Array1<float> windcoef;                // Lagrangian stress coefficient, m3/s
  Array1<float> pressatm;                // atmospheric pressure, Pa
  Array1<float> pressgradx, pressgrady;  // atmospheric pressure gradient, Pa/m
};
extern MET_DEF g_met;

void MET_DEFAULT();
void MET_CARDS(const std::string& card, bool& found);
void MET_INIT();
void MET_PRINT();

// Block readers: each reads the lines after its begin card from the run's card file.
void WINDCURVE_BLOCK();
void OCEANWEATHER_BLOCK();
void WINDPRESFIELD_BLOCK();
void METSTA_BLOCK();

// Stations: series, positions and weights once at start-up.
void METSTA_INIT();

// Wind and pressure curves: read once at start-up, evaluated at the current model time.
void WINDCURVE_INIT();
void PRESCURVE_INIT();
void WINDCURVE_EVAL();
void PRESCURVE_EVAL();
// Adds the inverse barometer of the gridded pressure at each cell of the water-level, tidal and
// harmonic strings to their forced levels (after the boundary evaluation, as the curve does).
void PRESFIELD_BND_EVAL();
// The kinematic wind stress acting on the flow now (m2/s2) on cells 1..ncells, whatever the wind
// input and frame; zero without wind.
void MET_STRESS_NOW(Array1<float>& tx, Array1<float>& ty);
void WINDPRESFIELD_EVAL();
// Gridded wind and pressure: the met grid, the cell weights (cached in wndcoeffile), the input
// files opened and the first records read.
void WINDPRES_INIT();
void WINDPRES_GRID();
void INTERP_COEF_WINDPRES2FL();
// Readers of the next record of the gridded files; ierr 0 for a whole record, negative at the
// end of a file (the earlier record is then held) or once a file has closed.
void READ_WIND_OWI(MET_DEF::MetFile* unit, int nrow, int ncol, float& time, Array2<float>& u, Array2<float>& v,
                   int& ierr);
void READ_PRES_OWI(MET_DEF::MetFile* unit, int nrow, int ncol, float& time, Array2<float>& p, int& ierr);
void READ_MET_SPDDIR(MET_DEF::MetFile* unit, int nrow, int ncol, float& time, Array2<float>& u, Array2<float>& v,
                     int& ierr);
void READ_MET_UVP(MET_DEF::MetFile* unit, int nrow, int ncol, float& time, Array2<float>& u, Array2<float>& v,
                  Array2<float>& p, float metdt, int& ierr);
void METSTA_EVAL();
// Lagrangian frame: windcoef per cell from the wind relative to the current.
void WIND_LAGRANGIAN_UPDATE();
// Reads the next (precipitation, evaporation) record of the open rate file into rainrate and
// evaprate; stops naming the file and line at its end or at an unreadable record.
void RAINEVAP_READ_NEXT();

// Wind observations of a station from its yearly files folder + station + "h" + year + ".txt"
// over the window [start, end] (day numbers, double precision): n lines, times in hours after
// the start, speeds and directions as read (and the pressures of column 13 when asked for).
void READ_STDMETFILE(const std::string& station, const std::string& folder, double start, double end, int& n,
                     Array1<float>& times, Array1<float>& speeds, Array1<float>& directions,
                     Array1<float>* pressures = nullptr);

// Hsu drag coefficient of the wind speed u (m/s).
float WIND_DRAG_HSU(float u);
// Normalised surface roughness exp(1 - 0.4 / sqrt(cd)) of the wind (wx, wy), cd by the Hsu law.
float WIND_NORMROUGH(float wx, float wy);
// Factor (zr / max(z, 0.01))^p converting a wind measured at height z to height zr.
float WIND_HEIGHTCORR(float z, float zr = 10.0f, float p = 1.0f / 7.0f);
// Further drag laws of the library.
float WIND_DRAG_TEETER(float u, float b);
float WIND_DRAG_COEFF_SMITH_BANKE(float u, float u1, float u2, float c1, float c2);
float WIND_DRAG_GARRATT(float u);
float WIND_DRAG_LARGE_POND(float u);

}  // namespace tqr
