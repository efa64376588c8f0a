// Total-load correction factor: the suspended-load correction tables of the exponential and Rouse
// concentration profiles and their lookups.
#pragma once

namespace tqr {

// Bilinear lookup in the table built by BS_INIT at normalised roughness z0/h `x1` and Peclet
// number (exponential) or Rouse number `x2`. Positions beyond the axes use the edge cells with
// the fractional part of the position; a non-finite position takes the edge node with weight 0.
float BSLOGEXP_TABLE(float x1, float x2);
float BSLOGROUSE_TABLE(float x1, float x2);
// Closed-form suspended-load factor of the exponential profile at z0/h `a` and Peclet number P,
// limited to 0.1 .. 1.
float BSLOGEXP(float a, float P);

}  // namespace tqr
