// State-plane zone names and the coordinate information of model-data grid files.
#pragma once

#include <string>

namespace tqr {

// One row of the zone-name table (g_geo.spzones).
struct SPZONE_TYPE {
  std::string zonename;  // upper case, words separated by single blanks
  std::string fipscode;  // four digits with leading zeros, e.g. "0101"
  std::string utmzones;  // UTM zones overlapped, e.g. "10 & 11" (at most 10 characters)
};

// Builds g_geo.spzones afresh (127 rows) and sets g_geo.nspzones.
void ZONES_CREATE();
// The FIPS code of a zone name (underscores as blanks, any case), e.g. "oregon north zone" ->
// "3601". A name not in the table leaves `fips` as it was. The table is released afterwards.
void ZONE2FIP(const std::string& zone, std::string& fips);

// Reads the coordinate group of the model-data grid file g_run.gridfile (beside the group of
// the cell-type property g_geo.celltypepath) into g_geo.projfl and composes g_geo.hprojdesc and
// g_geo.vprojdesc. A file without that group gives the local descriptions.
void GET_COORD_INFO();

}  // namespace tqr
