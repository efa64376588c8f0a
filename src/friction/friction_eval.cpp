// Friction evaluation per step: roughness consistency, bed-slope factor and bed shear stress over
// the active cells; the one-cell linearised coefficient for the cross-shore boundary; and the
// dynamic roughness update (bedforms, grains, transport layer), which no run path calls.
#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "friction/friction_lib.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "utilities/run_def.h"

namespace tqr {

void FRIC_CURMEAN_QUAD(float rho, float cd, float u, float v, float& speed, float& uelwc,
                       float& taub, float& ustar) {
  const float U = std::sqrt(u * u + v * v);
  speed = U;
  uelwc = U;
  taub = rho * cd * U * U;
  // The added 1e-15 keeps ustar slightly above zero in still water, about 3.2e-8 m/s.
  ustar = std::sqrt(taub / rho + 1.0e-15f);
}

namespace {

// A cell's value of a wave field; 0 where the coupling has not allocated it.
inline float wave_at(const Array1<float>& a, long i) { return i <= a.size() ? a(i) : 0.0f; }

// Step 1 at cell i: cfrict, coefman and rough made consistent from the method's input. With
// man / len clear, a Manning coefficient / roughness length that is derived (not the method's
// input) is left as it is; cfrict is always made current.
template <bool man, bool len>
inline void roughness_consistency(FRIC_DEF& f, const FLOW_DEF& w, int method, int i) {
  const float g = w.grav;
  const float h = w.h(i);
  switch (method) {
    case 0:
    case 3:
      // Here the roughness length is the input and the drag follows the current depth, so it must
      // be recomputed whenever h changes.
      f.cfrict(i) = FRIC_CONV_LENGTH2DRAG(f.rough(i), h);
      if constexpr (man) f.coefman(i) = FRIC_CONV_DRAG2MAN(g, f.cfrict(i), h, 10.0f);
      break;
    case 1:
      if constexpr (man) f.coefman(i) = FRIC_CONV_DRAG2MAN(g, f.cfrict(i), h, 10.0f);
      if constexpr (len) f.rough(i) = FRIC_CONV_DRAG2LENGTH(f.cfrict(i), h);
      break;
    case 2:
      // The depth is capped at 10 m in the Manning conversions of this method, so the drag stops
      // falling with depth beyond that.
      f.cfrict(i) = FRIC_CONV_MAN2DRAG(g, f.coefman(i), h, 10.0f);
      // With n = 0 the drag is 0 and no roughness length can be derived from it, so rough keeps
      // the value it had.
      if constexpr (len)
        if (f.cfrict(i) != 0.0f) f.rough(i) = FRIC_CONV_DRAG2LENGTH(f.cfrict(i), h);
      break;
    // This reads uelwc of the previous evaluation, so it must run before the stress step
    // overwrites that array. With fricvalue = 0.001, h = 2 and uelwc = 0.5 the drag becomes 0.004,
    // and 0.004 * 0.5 gives back 0.002 = fricvalue * h.
    case 4:
      // Friction term cfrict * uelwc = fricvalue * h while uelwc holds between evaluations.
      f.cfrict(i) = f.fricvalue * h / std::max(f.uelwc(i), 1.0e-15f);
      // Passing h as its own cap switches the 10 m limit off for the linear method.
      if constexpr (man) f.coefman(i) = FRIC_CONV_DRAG2MAN(g, f.cfrict(i), h, h);
      if constexpr (len) f.rough(i) = FRIC_CONV_DRAG2LENGTH(f.cfrict(i), h);
      break;
    default:
      break;
  }
}

// Step 3 under waves: the selected model per cell.
void wave_current_stress(FRIC_DEF& f, FLOW_DEF& w, int n) {
  const WAVE_DEF& wv = g_wave;
  const float rho = w.rhow;
  const int model = f.wavcurmodel;
  // The quadratic model takes the orbital velocity Worb and writes ustar itself; the other models
  // below take Worbrep and the wave period.
  if (model == 1) {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i)
      FRIC_WAVCURMEAN_QUAD(rho, f.cfrict(i), w.u(i), w.v(i), w.us(i), w.vs(i), wave_at(wv.Worb, i),
                           w.uv(i), f.uelwc(i), f.taub(i), f.ustar(i));
    return;
  }
  // A model number outside 2..7 leaves uelwc, taub and ustar as they were.
  if (model < 2 || model > 7) return;
  const bool ht91 = model == 4;
  const bool data2 = model == 2;
  // The parametric models share one signature, so the choice is made once before the loop. DATA2
  // takes no wave angle and is therefore called directly.
  FricParamModel param = nullptr;
  switch (model) {
    case 3: param = FRIC_WAVCURMEAN_DATA13; break;
    case 4: param = FRIC_WAVCURMEAN_HT91; break;
    case 5: param = FRIC_WAVCURMEAN_F84; break;
    case 6: param = FRIC_WAVCURMEAN_DSK88; break;
    default: param = FRIC_WAVCURMEAN_GM79; break;
  }
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float uw = wave_at(wv.Worbrep, i), t = wave_at(wv.Wper, i);
    if (data2)
      FRIC_WAVCURMEAN_DATA2(rho, f.cfrict(i), f.rough(i), w.u(i), w.v(i), w.us(i), w.vs(i), uw, t,
                            w.uv(i), f.uelwc(i), f.taub(i));
    else
      param(rho, ht91 ? w.h(i) : f.cfrict(i), f.rough(i), w.u(i), w.v(i), w.us(i), w.vs(i), uw, t,
            wave_at(wv.waveangle, i), w.uv(i), f.uelwc(i), f.taub(i));
    // These models return no shear velocity, so it is derived from their stress with the same
    // small offset as in the current-only law.
    f.ustar(i) = std::sqrt(f.taub(i) / rho + 1.0e-15f);
  }
}

}  // namespace

namespace {

// Per cell the drag must be current before the stress is computed from it. The template flags drop
// the derivation of coefman or rough at compile time, so a variant without them does not pay for
// their powers and logarithms in each cell.
template <bool man, bool len>
void fric_eval() {
  FRIC_DEF& f = g_fric;
  FLOW_DEF& w = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const int method = f.fricmethod;
  // When this is false bsfac is left untouched. A bed slope of 0.1 in x and 0 in y gives
  // sqrt(1.01), about 1.005.
  const bool slope = f.bedslopefric && g_sed.calcmorph;
  const bool current_only = g_run.couplingmode <= 2;
  const float rho = w.rhow;

  // Every step is local to its cell: without waves all of them are one pass over the cells.
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    roughness_consistency<man, len>(f, w, method, i);
    if (slope) f.bsfac(i) = std::sqrt(1.0f + g.dzbx(i) * g.dzbx(i) + g.dzby(i) * g.dzby(i));
    if (current_only)
      FRIC_CURMEAN_QUAD(rho, f.cfrict(i), w.u(i), w.v(i), w.uv(i), f.uelwc(i), f.taub(i),
                        f.ustar(i));
  }

  // The wave models read cfrict and, apart from the quadratic one, rough, so they run after the
  // loop above has finished for all cells.
  if (!current_only) wave_current_stress(f, w, n);
}

}  // namespace

void FRIC_EVAL() { fric_eval<true, true>(); }

// A field that is not needed is left at its last computed value, while cfrict and the stress are
// always renewed. A new reader of coefman or rough within the iterations has to be added to the
// conditions here, or it will see stale values.
void FRIC_EVAL_ITERATION() {
  // Inside the outer iterations Manning's n is read by the flux strings' distribution only, the
  // roughness length by the wall drag, the wave-current stress and the cross-shore boundary.
  const BND_DEF& b = g_bnd;
  const bool man = b.nqstr > 0;
  // The coupling test has to match current_only in fric_eval, since the wave models read rough in
  // that case.
  const bool len = g_fric.wallfric || g_run.couplingmode > 2 || b.ncsstr > 0;
  if (man && len) fric_eval<true, true>();
  else if (man) fric_eval<true, false>();
  else if (len) fric_eval<false, true>();
  else fric_eval<false, false>();
}

// Works on the arguments alone and writes no cell arrays; speed and taub are only outputs the
// model calls require. The result is a velocity scale: multiplied by the velocity it gives the
// stress over rho.
float FRIC_BED(float depth, float cd, float z0, float u, float v, float us, float vs, float uworb,
               float uwrep, float period, float wavedir) {
  const FRIC_DEF& f = g_fric;
  const float rho = g_flow.rhow;
  float speed = 0.0f, uwc = 0.0f, taub = 0.0f;
  switch (f.wavcurmodel) {
    case 1: {
      // The wave-driven velocity us, vs is taken off first. With du = 0.3, dv = 0.4, fricwave =
      // 0.65 and uworb = 1, uwc is sqrt(0.25 + 0.65) = 0.95.
      const float du = u - us, dv = v - vs;
      uwc = std::sqrt(du * du + dv * dv + f.fricwave * uworb * uworb);
      break;
    }
    case 2: FRIC_WAVCURMEAN_DATA2(rho, cd, z0, u, v, us, vs, uwrep, period, speed, uwc, taub); break;
    case 3: FRIC_WAVCURMEAN_DATA13(rho, cd, z0, u, v, us, vs, uwrep, period, wavedir, speed, uwc, taub); break;
    // HT91 finds its own drag from the depth, which goes in the place of cd; the return below
    // still multiplies by the cd passed in.
    case 4: FRIC_WAVCURMEAN_HT91(rho, depth, z0, u, v, us, vs, uwrep, period, wavedir, speed, uwc, taub); break;
    case 5: FRIC_WAVCURMEAN_F84(rho, cd, z0, u, v, us, vs, uwrep, period, wavedir, speed, uwc, taub); break;
    case 6: FRIC_WAVCURMEAN_DSK88(rho, cd, z0, u, v, us, vs, uwrep, period, wavedir, speed, uwc, taub); break;
    default: FRIC_WAVCURMEAN_GM79(rho, cd, z0, u, v, us, vs, uwrep, period, wavedir, speed, uwc, taub); break;
  }
  return cd * uwc;
}

// ------------------------------------------------------------------ dynamic roughness update

void FRIC_ROUGHNESS(float g, float rhosed, float d50, float d90, float rhow, float viscos, float h,
                    float uv, float uworb, float period, float wavedir, FRIC_BEDFORMS& b,
                    float ripplerelax, float cellsize, float dt) {
  const FRIC_DEF& f = g_fric;
  const float s = rhosed / rhow;

  // The grain roughness comes first because the Shields number theta, and through it the dunes and
  // the transport layer, rests on the grain drag alone. Dividing by 30 turns a roughness height
  // into a roughness length.
  b.ksgrain = FRIC_ROUGH_GRAIN(d90) * f.grainscale;
  const float cg = FRIC_CONV_LENGTH2DRAG(b.ksgrain / 30.0f, h);

  const float theta = cg * rhow * uv * uv / ((rhosed - rhow) * g * d50);
  const float dstar = d50 * std::cbrt((s - 1.0f) * g) / std::pow(viscos, 2.0f / 3.0f);
  const float thetacr = SHIELDS_SOULSBY(dstar);
  // Transport stage: 0 at the threshold of motion, negative below it.
  const float tstage = theta / thetacr - 1.0f;

  FRIC_DUNE_VANRIJN(h, d50, tstage, b.duneheight, b.dunelength);
  // The cosine factor fades dunes out as their length nears the cell size: it is 1 for very short
  // dunes, 0.5 at half a cell and 0 from one cell upwards.
  b.ksdune = FRIC_ROUGH_DUNE(b.duneheight, b.dunelength) * f.dunescale *
             (0.5f + 0.5f * std::cos(3.14159265f * std::min(b.dunelength / cellsize, 1.0f)));

  FRIC_MEGARIPPLE(h, uv, uworb, b.mrplheight, b.mrpllength);
  b.ksmegaripple = FRIC_ROUGH_RIPPLE(b.mrplheight, b.mrpllength) * f.megascale;

  switch (f.ripplemethod) {
    // The Soulsby routine takes length before height and the Raudkivi routine height before
    // length. Both are float references, so a swap would compile without a warning.
    case 1: FRIC_RIPPLE_CURRENT_SOULSBY(d50, b.rpllength, b.rplheight); break;
    case 2: FRIC_RIPPLE_CURRENT_RAUDKIVI(d50, b.rplheight, b.rpllength); break;
    case 4:
      // This predictor relaxes the ripples already in b, so b must hold the values of the previous
      // update on entry.
      FRIC_RIPPLE_SOULSBYWHITEHOUSE(g, s, d50, dstar, thetacr, h, uv, uworb, period, wavedir,
                                    ripplerelax, b.rplheight, b.rpllength, b.rpldir, dt);
      break;
    default: break;
  }
  b.ksripple = FRIC_ROUGH_RIPPLE(b.rplheight, b.rpllength) * f.ripplescale;

  if (f.transroughmethod == 1)
    b.kstransport = FRIC_ROUGH_TRANS_NIELSON(d50, theta, thetacr) * f.transscale;
  else if (f.transroughmethod == 2)
    b.kstransport = FRIC_ROUGH_TRANS_WIBERG(d50, tstage) * f.transscale;
}

namespace {

// Each bedform array of the module with its entry in the one-cell record.
using BedformField = std::pair<Array1<float> FRIC_DEF::*, float FRIC_BEDFORMS::*>;
// FRIC_ROUGH_EVAL loads and stores the cell record through this table. A new bedform field needs a
// row here, and the array size must equal the number of rows, since a missing row would leave null
// member pointers.
const std::array<BedformField, 12> kBedformFields = {{
    {&FRIC_DEF::rplheight, &FRIC_BEDFORMS::rplheight},
    {&FRIC_DEF::rpllength, &FRIC_BEDFORMS::rpllength},
    {&FRIC_DEF::rpldir, &FRIC_BEDFORMS::rpldir},
    {&FRIC_DEF::mrplheight, &FRIC_BEDFORMS::mrplheight},
    {&FRIC_DEF::mrpllength, &FRIC_BEDFORMS::mrpllength},
    {&FRIC_DEF::duneheight, &FRIC_BEDFORMS::duneheight},
    {&FRIC_DEF::dunelength, &FRIC_BEDFORMS::dunelength},
    {&FRIC_DEF::ksripple, &FRIC_BEDFORMS::ksripple},
    {&FRIC_DEF::ksmegaripple, &FRIC_BEDFORMS::ksmegaripple},
    {&FRIC_DEF::ksdune, &FRIC_BEDFORMS::ksdune},
    {&FRIC_DEF::ksgrain, &FRIC_BEDFORMS::ksgrain},
    {&FRIC_DEF::kstransport, &FRIC_BEDFORMS::kstransport},
}};

}  // namespace

// Needs the bedform arrays, which FRIC_INIT allocates only for fricmethod 0. It renews rough but
// not cfrict, which follows at the next roughness_consistency.
void FRIC_ROUGH_EVAL() {
  FRIC_DEF& f = g_fric;
  const FLOW_DEF& w = g_flow;
  const WAVE_DEF& wv = g_wave;
  const SED_DEF& sd = g_sed;
  const bool waves = g_run.couplingmode > 2;
  const float dt = g_time.dtime;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    const float uw = waves ? wave_at(wv.Worbrep, i) : 0.0f;
    // Without waves the orbital velocity is 0, so the orbital amplitude is 0 whatever the period.
    const float t = waves ? wave_at(wv.Wper, i) : 8.0f;
    const float dir = waves ? wave_at(wv.waveangle, i) : 0.0f;
    FRIC_BEDFORMS b;
    for (const auto& [arr, val] : kBedformFields) b.*val = (f.*arr)(i);
    FRIC_ROUGHNESS(w.grav, sd.rhosed, sd.d50(i), sd.d90(i), w.rhow, w.viscos, w.h(i), w.uv(i), uw,
                   t, dir, b, f.ripplerelax, std::sqrt(g_geo.areap(i)), dt);
    for (const auto& [arr, val] : kBedformFields) (f.*arr)(i) = b.*val;
    // The five roughness heights add linearly. A sum of 0.06 m gives a roughness length of 0.002
    // m.
    f.rough(i) = (b.ksripple + b.ksmegaripple + b.ksdune + b.ksgrain + b.kstransport) / 30.0f;
  }
}

}  // namespace tqr
