// Bed-slope effects on sediment transport.
#pragma once

namespace tqr {

// Factor on the critical shear stress of a bed with longitudinal slope sL (positive rising in
// the flow direction) and transverse slope sT, t the tangent of the repose angle. Beyond the
// repose slope a base of the fractional powers would be negative: it is taken as 0.
float CRITSLPCOR_DEY(float sL, float sT, float t);

}  // namespace tqr
