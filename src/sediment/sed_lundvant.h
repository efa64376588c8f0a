// Lund-VANT transport formula: bed shear stresses of current and waves with ripple and sheet-flow
// roughness, suspended load from a reference concentration and a mixing coefficient, bed load,
// and the cross-shore rates of undertow, roller and wave asymmetry. Stateless routines; rates are
// volumetric per unit width (m2/s), stresses in N/m2.
#pragma once

namespace tqr {

struct LundShear {
  float tauc = 0, tauw = 0, tauwmax = 0, taucw = 0, taucwmax = 0;  // total stresses
  float tauc_s = 0, taucw_s = 0, taucwmax_s = 0;                   // skin stresses
  float fc = 0, fw = 0, fcw = 0;                                   // friction factors
  float kc = 0, kw = 0;                                            // total roughness heights
  float ksc = 0, ksw = 0;                                          // sheet-flow roughness heights
};

// Roughness, friction factors and stresses; iripple 1 adds wave and current ripples.
void SHEARLUND(int iripple, float g, float h, float U, float Uw, float T, float phi, float rhos,
               float rhow, float d50, LundShear& o);
// Reference concentration cR (volumetric), mixing coefficient eps (m2/s), suspended rate qs,
// equivalent suspension height zs and the shear velocities of current and waves.
void SUSPLUND(float g, float h, float U, float Uw, float rhos, float rhow, float d, float ws,
              float dstar, const LundShear& sh, float Db, float taucr, float& cR, float& eps,
              float& qs, float& zs, float& ustarc, float& ustarw);
// Bed-load rate.
void BEDLUND(float g, float rhos, float rhow, float tauc_s, float taucw_s, float taucwmax_s,
             float taucr, float& qb);
// Undertow velocity Uu, Uu ht / Hrms, and the undertow suspended, roller suspended and undertow
// bed-load rates (gravity 9.81 as in the formula).
void CROSSMEAN(float h, float H, float T, float L, float Qb, float rhos, float rhow, float d, float ws,
               float fc, float taucr, float taucw_s, float taucwmax_s, float cR, float eps, float& Uu,
               float& Uuht, float& qsu, float& qsr, float& qbu);
// The same with a roller flux R in place of the breaking fraction and H used directly.
void CROSSMEAN_ROL(float h, float H, float T, float L, float R, float rhos, float rhow, float d,
                   float ws, float fc, float taucr, float taucw_s, float taucwmax_s, float cR, float eps,
                   float& Uu, float& Uuht, float& qsu, float& qsr, float& qbu);
// Asymmetry value r of the Ursell number.
float LUND_ASYMR(float Ur);
// Onshore bed-load rate of wave asymmetry.
void ASYMMETRY(float g, float h, float Hrms, float T, float L, float Uwrep, float rhos, float rhow,
               float d, float fw, float taucr, float taucw_s, float taucwmax_s, float& qba);
// Breaking ratio of a polynomial in b = (a2 / (a3 a1))^2.
void BRWRATIO(float a1, float a2, float a3, float& ratio);

}  // namespace tqr
