// Meteorological forcing: settings, initialisation and summary.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct MET_DEF {
  // ---- Switches and fields read by the Tecplot writers (added ahead of the meteorological
  // module; same names and meanings as there) ----
  bool windcurveon = false;   // spatially constant wind from a wind curve
  bool windfieldon = false;   // wind from gridded fields
  bool presfieldon = false;   // atmospheric pressure from gridded fields
  bool metstawind = false;    // wind from meteorological stations
  bool prescurveon = false;   // atmospheric pressure from a curve
  Array1<float> tauwindx, tauwindy;  // wind stress per cell
  Array1<float> pressatm;            // atmospheric pressure per cell, Pa

  // ---- Switches and fields the implicit flow step reads (added ahead of the meteorological
  // module; same names and meanings as there) ----
  bool metstapres = false;      // pressure from met stations
  int windlagrangian = 0;       // 1: stress from the wind relative to the current
  float tauwindconstx = 0.0f, tauwindconsty = 0.0f;  // constant wind stress, m2/s2
  float wndconstx = 0.0f, wndconsty = 0.0f;          // constant wind velocity, m/s
  Array1<float> wndx, wndy;             // wind velocity per cell, m/s
  Array1<float> windcoef;               // Lagrangian stress coefficient per cell
  Array1<float> pressgradx, pressgrady;  // atmospheric pressure gradient, Pa/m
  // Rain and evaporation: rates in force (m/h, positive; evaporation removes water), the rate
  // file (opened by the start-up, one header line and the first record read), and the model
  // time since the last record was read (s).
  bool rainevapon = false;
  float rainrate = 0.0f, evaprate = 0.0f;
  std::string rainevapfile;
  int rainevapline = 0;  // line of the rate file read last
  float rainevaptime = 0.0f;

  // ---- Wind curve as read (added ahead of the meteorological module; same names and meanings
  // as there): its file, points and times (hours), and the speeds and directions of its points,
  // kept for the text export of the inputs ----
  std::string wndcurvefile;
  int nwndcurve = 0;
  Array1<float> wndcurvetime, wndcurvex, wndcurvey;

  // ---- Setting read by the solution writer (added ahead of the meteorological module) ----
  int windformat = 0;  // format code of the gridded input; 7 = wind stress (no wind velocity)
  float dragkappa = 0.4f;  // numerator of the Hsu drag law (scales its lower branch)
};
extern MET_DEF g_met;

void MET_DEFAULT();
void MET_CARDS(const std::string& card, bool& found);
void MET_INIT();
void MET_PRINT();

// Per-step evaluation of the wind and pressure sources at the current model time.
void WINDCURVE_EVAL();
void PRESCURVE_EVAL();
void WINDPRESFIELD_EVAL();
void METSTA_EVAL();
// Lagrangian frame: windcoef per cell from the wind relative to the current.
void WIND_LAGRANGIAN_UPDATE();
// Reads the next (precipitation, evaporation) record of the rate file into rainrate and
// evaprate; stops naming the file and line at its end or at an unreadable record.
void RAINEVAP_READ_NEXT();

// Hsu drag coefficient of the wind speed u (m/s).
float WIND_DRAG_HSU(float u);
// Normalised surface roughness exp(1 - 0.4 / sqrt(cd)) of the wind (wx, wy), cd by the Hsu law.
float WIND_NORMROUGH(float wx, float wy);

}  // namespace tqr
