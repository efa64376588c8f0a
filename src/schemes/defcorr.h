// Deferred corrections of the convection schemes.
//
// Cell equations are assembled with upwind (low-order) convection coefficients; these routines
// add what the higher-order scheme (HLPA or a normalised-variable face function) and the
// skewness correction of joint and polygonal faces change in the convective face fluxes to the
// explicit sources, once per outer iteration before the linear solve. Each face's correction
// flux c is computed once, by the cell that owns the face, and the source of the owner drops by
// c while the neighbour's rises by c. Dry cells, faces towards dry cells and faces towards dummy
// cells get no correction.
//
// Members without gradients (HLPA, GAMMA and their VEC forms) take the far-upwind value from the
// cell behind the upwind cell and need a grid of regular cells (face k of every active cell in
// direction k). Members with gradients (GRAD) estimate it from the upwind cell's gradient and
// work on any grid; on joint and polygonal faces they move the two cell values to the normal line
// through the face centre first, using the coefficients in g_flow.acoef of the equation being
// assembled. The PARA members apply only that skewness correction. The VEC members correct u
// (into su) and v (into sv) together.
#pragma once

#include "schemes/conv_coef.h"
#include "utilities/array.h"

namespace tqr {

// The faces a correction works on: the wet flags, face fluxes and implicit coefficients of the
// equation being assembled (the flow module gives the flow's).
struct FLOW_FACES {
  const Array1<int>& iwet;
  const Array2<float>& flux;
  const Array2<float>& acoef;
};

// Skewness correction alone (joint and polygonal faces); DEFCORPARA evaluates the gradient of
// phi itself (wet-cell operator and the slope limiter of the gradient settings).
void DEFCORPARA(const FLOW_FACES& f, const Array1<float>& phi, Array1<float>& su);
// With `bounded` (the corrected field's values), the corrections of polygonal faces are bounded so
// that they create no new extreme of a transported scalar (no change on other faces).
void DEFCORPARAGRAD(const FLOW_FACES& f, const Array1<float>& dphix, const Array1<float>& dphiy, Array1<float>& su,
                    const Array1<float>* bounded = nullptr);
// Polygonal cells with a dummy neighbour are passed over in this one.
void DEFCORPARAGRADVEC(const FLOW_FACES& f, const Array1<float>& dux, const Array1<float>& duy, const Array1<float>& dvx,
                       const Array1<float>& dvy, Array1<float>& su, Array1<float>& sv);

// HLPA and normalised-variable schemes on grids of regular cells. DEFCORHLPA and DEFCORGAMMAVEC
// take the far-upwind value of whatever cell lies there; DEFCORHLPAVEC and DEFCORGAMMA pass a
// face over when its far-upwind cell is a dummy or a dry cell.
void DEFCORHLPA(const FLOW_FACES& f, const Array1<float>& phi, Array1<float>& su);
void DEFCORHLPAVEC(const FLOW_FACES& f, const Array1<float>& u, const Array1<float>& v, Array1<float>& su, Array1<float>& sv);
void DEFCORGAMMA(const FLOW_FACES& f, FaceFunction fn, const Array1<float>& phi, Array1<float>& su);
void DEFCORGAMMAVEC(const FLOW_FACES& f, FaceFunction fn, const Array1<float>& u, const Array1<float>& v, Array1<float>& su,
                    Array1<float>& sv);

// HLPA and normalised-variable schemes with supplied cell gradients, on any grid. `bounded`: the
// polygonal faces' corrections are bounded as in DEFCORPARAGRAD.
void DEFCORHLPAGRAD(const FLOW_FACES& f, const Array1<float>& phi, const Array1<float>& dphix, const Array1<float>& dphiy,
                    Array1<float>& su, bool bounded = false);
void DEFCORGAMMAGRAD(const FLOW_FACES& f, FaceFunction fn, const Array1<float>& phi, const Array1<float>& dphix,
                     const Array1<float>& dphiy, Array1<float>& su, bool bounded = false);
void DEFCORHLPAGRADVEC(const FLOW_FACES& f, const Array1<float>& u, const Array1<float>& v, const Array1<float>& dux,
                       const Array1<float>& duy, const Array1<float>& dvx, const Array1<float>& dvy,
                       Array1<float>& su, Array1<float>& sv);
void DEFCORGAMMAGRADVEC(const FLOW_FACES& f, FaceFunction fn, const Array1<float>& u, const Array1<float>& v,
                        const Array1<float>& dux, const Array1<float>& duy, const Array1<float>& dvx,
                        const Array1<float>& dvy, Array1<float>& su, Array1<float>& sv);

}  // namespace tqr
