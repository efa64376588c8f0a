// Bottom and wall friction: settings and their card reader and summary, the per-cell friction
// arrays, their initialisation from constants or roughness datasets, and the per-step bed shear
// stress. The formula library (conversions, bedforms, walls) is friction_lib.h.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

// Wave-current mean bed-stress models, by wavcurmodel 1..7 (entry 0 unused).
extern const std::array<const char*, 8> wavcurnames;
// Roughness inputs by fricmethod 0..3 (the linear method 4 has no entry).
extern const std::array<const char*, 4> roughnames;

struct FRIC_DEF {
  // ---- Settings ----
  int fricmethod = 0;         // 0 dynamic, 1 drag coefficient, 2 Manning, 3 roughness height, 4 linear
  bool fricconst = false;     // one spatially constant value (fricvalue); false: a dataset
  float fricvalue = 0.0f;     // Cd (-), Manning n (s/m^(1/3)), roughness height ks (m) or linear coef (1/s)
  std::string fricfile;       // roughness dataset file (resolved)
  std::string fricpath;       // dataset path inside fricfile
  std::string fricplace;      // "  <card> on line N of <card file>" of the dataset card
  std::string methodcard, methodplace;  // card line that last set fricmethod, and its place
  int wavcurmodel = 1;        // index into wavcurnames
  float fricwave = 0.65f;     // wave bottom friction coefficient of QUAD
  bool bblstreaming = false;  // wave bottom boundary layer streaming stress
  bool wallfric = true;       // wall friction at closed boundaries
  float wallfac = 1.0f;       // wall roughness length = wallfac * rough
  bool bedslopefric = false;  // bed-slope friction factor
  int ripplemethod = 1;       // 1 Soulsby, 2 Raudkivi, 3 van Rijn, 4 Soulsby-Whitehouse combined
  int waveripplemethod = 1;   // 1 VAN_RIJN, 2 SOULSBY_WHITEHOUSE (summary only)
  int curripplemethod = 1;    // 1 SOULSBY, 2 SOULSBY_WHITEHOUSE (summary only)
  int transroughmethod = 1;   // 1 Nielson, 2 Wiberg
  float ripplescale = 1.0f, megascale = 1.0f, dunescale = 1.0f, grainscale = 1.0f;
  float transscale = 1.0f;
  float ripplerelax = 180000.0f;  // time-scale constant of the combined ripple predictor

  // ---- Per cell (extent ncellsD), allocated by FRIC_INIT ----
  Array1<float> cfrict;    // bottom drag coefficient
  Array1<float> coefman;   // Manning coefficient, s/m^(1/3)
  Array1<float> rough;     // roughness length z0, m
  Array1<float> uelwc;     // combined wave-current velocity of the bed-stress model, m/s
  Array1<float> taub;      // mean bed shear stress, Pa
  Array1<float> ustar;     // bed shear velocity, m/s
  Array1<float> bsfac;     // bed-slope friction factor
  Array1<float> bedfcoef;  // linearised bed-friction coefficient, m3/s (implicit scheme only)
  // Bedforms of the dynamic method (m; rpldir in rad)
  Array1<float> rplheight, rpllength, rpldir, mrplheight, mrpllength, duneheight, dunelength;
  Array1<float> ksripple, ksmegaripple, ksdune, ksgrain, kstransport;

  // ---- Coefficients of the wave-current model, filled by FRIC_WAVCUR_INIT ----
  std::array<float, 4> wcfwtab{};  // ln fw at A/z0 = 1e2, 1e3, 1e4, 1e5
  std::array<float, 4> wccdtab{};  // ln cd at h/z0 = 1e2, 1e3, 1e4, 1e5 (HT91)
  // Soulsby fits: J, b, p, q of the mean stress; I, a, m, n of the maximum stress.
  struct WCCOEF {
    float J = 0.0f;
    std::array<float, 4> b{}, p{}, q{};
    float I = 0.0f;
    std::array<float, 4> a{}, m{}, n{};
  } wccoef;
};
extern FRIC_DEF g_fric;

void FRIC_DEFAULT();
void FRIC_CARDS(const std::string& card, bool& found);
void FRIC_INIT();
void FRIC_PRINT();
// The lines FRIC_PRINT writes (console and diagnostic file alike).
std::vector<std::string> fric_print_lines();

// Stops with "Could not find roughness dataset " and the file (and path).
[[noreturn]] void ROUGH_READ_ERROR_MSG(const std::string& file, const std::string& path);
[[noreturn]] void ROUGH_READ_ERROR_MSG2(const std::string& file);

// Per step: roughness consistency, bed-slope factor, bed stress over the active cells.
void FRIC_EVAL();
// The same inside the implicit outer iterations, where the depth changes: the drag coefficient
// and the bed stress; the derived Manning coefficient and roughness length only when a boundary
// or the wave-current stress reads them within the iteration (FRIC_EVAL at the end of the step
// makes every field current).
void FRIC_EVAL_ITERATION();
// One cell's linearised bed-friction coefficient cd * Uwc of the selected wave-current model.
float FRIC_BED(float depth, float cd, float z0, float u, float v, float us, float vs, float uworb,
               float uwrep, float period, float wavedir);
// Dynamic roughness update over the active cells, and its per-cell worker (not on a run path).
void FRIC_ROUGH_EVAL();
struct FRIC_BEDFORMS {
  float rplheight = 0, rpllength = 0, rpldir = 0, mrplheight = 0, mrpllength = 0;
  float duneheight = 0, dunelength = 0;
  float ksripple = 0, ksmegaripple = 0, ksdune = 0, ksgrain = 0, kstransport = 0;
};
void FRIC_ROUGHNESS(float g, float rhosed, float d50, float d90, float rhow, float viscos, float h,
                    float uv, float uworb, float period, float wavedir, FRIC_BEDFORMS& b,
                    float ripplerelax, float cellsize, float dt);

// Current-only quadratic law.
void FRIC_CURMEAN_QUAD(float rho, float cd, float u, float v, float& speed, float& uelwc,
                       float& taub, float& ustar);

// ---- Wave-current models ----
void FRIC_WAVCUR_INIT();
void FRIC_WAVCURMEAN_QUAD(float rho, float cd, float u, float v, float us, float vs, float uw,
                          float& speed, float& uelwc, float& taub, float& ustar);
void FRIC_WAVCURMEAN_DATA2(float rho, float cd, float z0, float u, float v, float us, float vs,
                           float uw, float t, float& speed, float& uelwc, float& taub);
// DATA13, HT91 (depth in place of cd), F84, DSK88, GM79: the parametric models.
using FricParamModel = void (*)(float rho, float cd, float z0, float u, float v, float us,
                                float vs, float uw, float t, float phiw, float& speed,
                                float& uelwc, float& taub);
void FRIC_WAVCURMEAN_DATA13(float, float, float, float, float, float, float, float, float, float,
                            float&, float&, float&);
void FRIC_WAVCURMEAN_HT91(float, float, float, float, float, float, float, float, float, float,
                          float&, float&, float&);
void FRIC_WAVCURMEAN_F84(float, float, float, float, float, float, float, float, float, float,
                         float&, float&, float&);
void FRIC_WAVCURMEAN_DSK88(float, float, float, float, float, float, float, float, float, float,
                           float&, float&, float&);
void FRIC_WAVCURMEAN_GM79(float, float, float, float, float, float, float, float, float, float,
                          float&, float&, float&);

// Wave friction factor from wcfwtab at the orbital amplitude over roughness Uw T / (2 pi z0),
// capped at 0.3.
float FRIC_WAVFRICFAC_INTP(float z0, float uw, float t);
// HT91 current drag coefficient from wccdtab at h / z0.
float FRIC_CURDRAGCOEF_INTP(float h, float z0);
// Soulsby factor on the current stress tauc of the mean stress under waves (tauw amplitude).
float FRIC_WAVCURMEAN_FAC(float tauc, float tauw, float cd, float fw, float phi);
// Soulsby maximum stress of the fitted model.
float FRIC_WAVCURMAX(float tauc, float tauw, float cd, float fw, float phi);
// Maximum stress of the vector sum of the mean stress taum and the wave stress tauw at angle phi.
float FRIC_WAVCURMAX_SOULSBY(float taum, float tauw, float phi);

}  // namespace tqr
