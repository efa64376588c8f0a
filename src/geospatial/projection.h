// Projection records of georeferenced inputs: codes of horizontal datum, coordinate system, zone
// and units and of the vertical datum and units, with their printable names, and the card
// blocks HORIZONTAL_PROJECTION_BEGIN ... _END and VERTICAL_PROJECTION_BEGIN ... _END.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct PROJ_TYPE {
  int hdatum = 2;      // index into datumnames (from 0)
  int hcoordsys = 22;  // index into projsysnames (from 0); 22 is an unprojected local grid
  int hzone = 0;       // UTM zone or FIPS zone code; 0 = none
  int hunits = 2;      // index into hunitnames (from 0)
  int vdatum = 9;      // index into vdatumnames (from 0)
  int vunits = 2;      // index into vunitnames (from 1)
  // Names of the codes, valid after ASSIGN_PROJ_NAMES (held trimmed).
  std::string hdatumname, hcoordsysname, hunitsname, vdatumname, vunitsname;
  float voffset = 0.0f;  // vertical offset, in the record's vertical units, as read
};

// Code of the unprojected local coordinate system.
inline constexpr int kProjLocal = 22;
// Code of the state-plane coordinate system.
inline constexpr int kProjStatePlane = 2;

// The five name tables, indexed by code: datumnames(0..2), projsysnames(0..22),
// hunitnames(0..6), vdatumnames(0..9), vunitnames(1..4). Names are held trimmed; their
// fixed widths (5, 40, 9, 6, 6) apply where values are matched against them.
struct PROJ_NAME_TABLES {
  Array1<std::string> datumnames, projsysnames, hunitnames, vdatumnames, vunitnames;
};
// The tables filled with their fixed contents.
PROJ_NAME_TABLES proj_name_tables();

// Resets the codes and the offset to the defaults; the zone and the names are left alone.
void PROJ_DEFAULT(PROJ_TYPE& proj);
// Sets the five names from the five codes (a code outside its table gives a blank name).
void ASSIGN_PROJ_NAMES(PROJ_TYPE& proj);
// Every code set to `value` and the names from the tables at that code; the zone is left alone.
void PROJ_UNDEF(int value, PROJ_TYPE& proj);

// Block readers: called right after the card loop of card-format unit `unit` has read the
// block's BEGIN line; they read the block's lines (at most 10) from that unit and leave it
// positioned after the last line read.
void PROJ_HORIZ_BLOCK(int unit, PROJ_TYPE& proj);
void PROJ_VERT_BLOCK(int unit, PROJ_TYPE& proj);

}  // namespace tqr
