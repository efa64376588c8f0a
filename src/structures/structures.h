// Hydraulic structures: settings, initialisation and summary, and the hooks by which they act on
// the wet state and the face viscosity.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct STRUCT_DEF {};
extern STRUCT_DEF g_struct;

void STRUCT_DEFAULT();
void STRUCT_CARDS(const std::string& card, bool& found);
void STRUCT_INIT();
void STRUCT_PRINT();

// Opens or closes the tide gates and sets the wet flags of tide-gate and weir cells to match.
void STRUCT_WETDRY();
// Connection seeds of the ponding search: target = source on the cells of tide gates, weirs and
// culvert ends, and target = 1 on every wet (source = 1) neighbour of a tide-gate or weir cell.
void STRUCT_POND(const Array1<int>& source, Array1<int>& target);
// Closes every face of the rubble-mound cells to mixing (visk = 0 on both sides).
void STRUCT_VIS();
// Doubles the velocity of the neighbours across the faces of open tide gates and weirs.
void STRUCT_VELBND();
// Raises the sediment hard bottom at tide-gate cells to at least the gate's bottom elevation.
void STRUCT_HARDZB();
// Sets the face fluxes through the structures from their current state.
void STRUCT_FLUX();
// Terms of the structures in the momentum rows (acoef, su, sv, spu, spv) and in the
// pressure-correction rows (su, sp), added after every boundary term.
void STRUCT_UV();
void STRUCT_PP();
// Bed change at structures (after each bed-change iteration of the sediment step).
void STRUCT_DZB();
// Structure terms of the concentration equation of sediment class ks.
void STRUCT_CTK(int ks);
// Salinity exchange through the structures in the assembled salinity rows (susal, sp, acoef of
// the structure cells); called last by the salinity boundary routine.
void STRUCT_SAL();
// Reports the discharge through each structure.
void FLUXTHRUSTRUCTURE();

}  // namespace tqr
