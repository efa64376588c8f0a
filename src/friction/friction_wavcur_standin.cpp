// STAND-IN: the wave-current bed-stress models until they are built. The coefficient set-up does
// nothing and every model applies the current-only quadratic law (HT91, which is handed the depth
// in place of the drag coefficient, uses the logarithmic drag of its roughness length).
#include "friction/friction.h"
#include "friction/friction_lib.h"

namespace tqr {

void FRIC_WAVCUR_INIT() {}

void FRIC_WAVCURMEAN_QUAD(float rho, float cd, float u, float v, float, float, float, float& speed,
                          float& uelwc, float& taub, float& ustar) {
  FRIC_CURMEAN_QUAD(rho, cd, u, v, speed, uelwc, taub, ustar);
}

namespace {
void current_only(float rho, float cd, float u, float v, float& speed, float& uelwc, float& taub) {
  float ustar = 0.0f;
  FRIC_CURMEAN_QUAD(rho, cd, u, v, speed, uelwc, taub, ustar);
}
}  // namespace

void FRIC_WAVCURMEAN_DATA2(float rho, float cd, float, float u, float v, float, float, float, float,
                           float& speed, float& uelwc, float& taub) {
  current_only(rho, cd, u, v, speed, uelwc, taub);
}

#define TQR_PARAM_STANDIN(NAME)                                                                \
  void NAME(float rho, float cd, float, float u, float v, float, float, float, float, float,   \
            float& speed, float& uelwc, float& taub) {                                         \
    current_only(rho, cd, u, v, speed, uelwc, taub);                                           \
  }
TQR_PARAM_STANDIN(FRIC_WAVCURMEAN_DATA13)
TQR_PARAM_STANDIN(FRIC_WAVCURMEAN_F84)
TQR_PARAM_STANDIN(FRIC_WAVCURMEAN_DSK88)
TQR_PARAM_STANDIN(FRIC_WAVCURMEAN_GM79)
#undef TQR_PARAM_STANDIN

void FRIC_WAVCURMEAN_HT91(float rho, float h, float z0, float u, float v, float, float, float,
                          float, float, float& speed, float& uelwc, float& taub) {
  current_only(rho, FRIC_CONV_LENGTH2DRAG(z0, h), u, v, speed, uelwc, taub);
}

}  // namespace tqr
