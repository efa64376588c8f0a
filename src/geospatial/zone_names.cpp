// State-plane zone names and their FIPS codes, and the coordinate information of a model-data
// grid file (its "Coordinates" group and WKT text) read into the grid's projection record.
#include <string>
#include <string_view>

#include "geospatial/geo.h"
#include "geospatial/zone_names.h"
#include "modeldata/voqa_calls.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// Turns a state-plane zone name into its FIPS code by way of a fixed table compiled into the
// program. ZONES_CREATE copies the table into the shared g_geo record, and ZONE2FIP calls it,
// brings the requested name to the table's spelling, searches the rows in order and then empties
// the shared copy again. That copy therefore exists only between a direct ZONES_CREATE call and
// the next ZONE2FIP call, or while a lookup is running.
struct ZoneRow {
  const char* name;
  // Kept as text because leading zeros belong to the code: "0101" as a number would become 101.
  const char* fips;
  const char* utm;  // UTM zones the state-plane zone overlaps (not read by the model)
};

// Names must be in upper case with blanks between words, since ZONE2FIP converts the request to
// that form and not the rows. They must also be unique, because the search stops at the first
// match. Row order has no other effect on a lookup.
constexpr ZoneRow kZoneRows[] = {
    {"ALASKA ZONE 1", "5001", "8 & 9"},
    {"ALASKA ZONE 2", "5002", "7"},
    {"ALASKA ZONE 3", "5003", "6"},
    {"ALASKA ZONE 4", "5004", "5 & 6"},
    {"ALASKA ZONE 5", "5005", "5"},
    {"ALASKA ZONE 6", "5006", "4"},
    {"ALASKA ZONE 7", "5007", "3 & 4"},
    {"ALASKA ZONE 8", "5008", "3"},
    {"ALASKA ZONE 9", "5009", ""},
    {"ALASKA ZONE 10", "5010", "1 & 4"},
    {"ALABAMA EAST ZONE", "0101", "16"},
    {"ALABAMA WEST ZONE", "0102", "16"},
    {"ARIZONA EAST ZONE", "0201", "12"},
    {"ARIZONA CENTRAL ZONE", "0202", "12"},
    {"ARIZONA WEST ZONE", "0203", "11 & 12"},
    {"ARKANSAS NORTH ZONE", "0301", "15"},
    {"ARKANSAS SOUTH ZONE", "0302", "15"},
    {"CALIFORNIA ZONE I", "0401", "10"},
    {"CALIFORNIA ZONE II", "0402", "10 & 11"},
    {"CALIFORNIA ZONE III", "0403", "10 & 11"},
    {"CALIFORNIA ZONE IV", "0404", "10 & 11"},
    {"CALIFORNIA ZONE V", "0405", "10 & 11"},
    {"CALIFORNIA ZONE VI", "0406", "11"},
    {"CALIFORNIA ZONE VII", "0407", ""},
    {"COLORADO NORTH ZONE", "0501", "12 & 13"},
    {"COLORADO CENTRAL ZONE", "0502", "12 & 13"},
    {"COLORADO SOUTH ZONE", "0503", "12 & 13"},
    {"CONNECTICUT", "0600", "18"},
    {"DELAWARE", "0700", "18"},
    {"FLORIDA EAST ZONE", "0901", "17"},
    {"FLORIDA WEST ZONE", "0902", "17"},
    {"FLORIDA NORTH ZONE", "0903", "16 & 17"},
    {"GEORGIA EAST ZONE", "1001", "17"},
    {"GEORGIA WEST ZONE", "1002", "16 & 17"},
    {"HAWAII ZONE 1", "5101", "5"},
    {"HAWAII ZONE 2", "5102", "4 & 5"},
    {"HAWAII ZONE 3", "5103", "4"},
    {"HAWAII ZONE 4", "5104", "4"},
    {"HAWAII ZONE 5", "5105", "4"},
    {"IDAHO EAST ZONE", "1101", "12"},
    {"IDAHO CENTRAL ZONE", "1102", "11 & 12"},
    {"IDAHO WEST ZONE", "1103", "11"},
    {"ILLINOIS EAST ZONE", "1201", "16"},
    {"ILLINOIS WEST ZONE", "1202", "15 & 16"},
    {"INDIANA EAST ZONE", "1301", "16"},
    {"INDIANA WEST ZONE", "1302", "16"},
    {"IOWA NORTH ZONE", "1401", "14 & 15"},
    {"IOWA SOUTH ZONE", "1402", "14 & 15"},
    {"KANSAS NORTH ZONE", "1501", "14 & 15"},
    {"KANSAS SOUTH ZONE", "1502", "14 & 15"},
    {"KENTUCKY NORTH ZONE", "1601", "16 & 17"},
    {"KENTUCKY SOUTH ZONE", "1602", "16 & 17"},
    {"LOUISIANA NORTH ZONE", "1701", "15 & 16"},
    {"LOUISIANA SOUTH ZONE", "1702", "15 & 16"},
    {"MAINE EAST ZONE", "1801", "19"},
    {"MAINE WEST ZONE", "1802", "19"},
    {"MARYLAND", "1900", "17 & 18"},
    {"MASSACHUSETTS MAINLAND", "2001", "18 & 19"},
    {"MASSACHUSETTS ISLAND", "2002", "19"},
    {"MICHIGAN NORTH ZONE", "2111", "16 & 17"},
    {"MICHIGAN CENTRAL ZONE", "2112", "16 & 17"},
    {"MICHIGAN SOUTH ZONE", "2113", "16 & 17"},
    {"MINNESOTA NORTH ZONE", "2201", "14 & 15"},
    {"MINNESOTA CENTRAL ZONE", "2202", "14 & 15"},
    {"MINNESOTA SOUTH ZONE", "2203", "14 & 15"},
    {"MISSISSIPPI EAST ZONE", "2301", "16"},
    {"MISSISSIPPI WEST ZONE", "2302", "15 & 16"},
    {"MISSOURI EAST ZONE", "2401", "15 & 16"},
    {"MISSOURI CENTRAL ZONE", "2402", "15"},
    {"MISSOURI WEST ZONE", "2403", "15"},
    {"MONTANA", "2500", "11 & 12 & 13"},
    {"MONTANA NORTH ZONE", "2501", "11 & 12 & 13"},
    {"MONTANA CENTRAL ZONE", "2502", "11 & 12 & 13"},
    {"MONTANA SOUTH ZONE", "2503", "11 & 12 & 13"},
    {"NEBRASKA", "2600", "13 & 14 & 15"},
    {"NEBRASKA NORTH ZONE", "2601", "13 & 14 & 15"},
    {"NEBRASKA SOUTH ZONE", "2602", "13 & 14 & 15"},
    {"NEVADA EAST ZONE", "2701", "11"},
    {"NEVADA CENTRAL ZONE", "2702", "11"},
    {"NEVADA WEST ZONE", "2703", "11"},
    {"NEW HAMPSHIRE", "2800", "18 & 19"},
    {"NEW JERSEY", "2900", "18"},
    {"NEW MEXICO EAST ZONE", "3001", "13"},
    {"NEW MEXICO CENTRAL ZONE", "3002", "13"},
    {"NEW MEXICO WEST ZONE", "3003", "12 & 13"},
    {"NEW YORK EAST ZONE", "3101", "18"},
    {"NEW YORK CENTRAL ZONE", "3102", "18"},
    {"NEW YORK WEST ZONE", "3103", "17 & 18"},
    {"NEW YORK LONG ISLAND ZONE", "3104", "18 & 19"},
    {"NORTH DAKOTA NORTH ZONE", "3301", "13 & 14"},
    {"NORTH DAKOTA SOUTH ZONE", "3302", "13 & 14"},
    {"OHIO NORTH ZONE", "3401", "16 & 17"},
    {"OHIO SOUTH ZONE", "3402", "16 & 17"},
    {"OKLAHOMA NORTH ZONE", "3501", "13 & 14 & 15"},
    {"OKLAHOMA SOUTH ZONE", "3502", "14 & 15"},
    {"OREGON NORTH ZONE", "3601", "10 & 11"},
    {"OREGON SOUTH ZONE", "3602", "10 & 11"},
    {"PENNSYLVANIA NORTH ZONE", "3701", "17 & 18"},
    {"PENNSYLVANIA SOUTH ZONE", "3702", "17 & 18"},
    {"RHODE ISLAND", "3800", "19"},
    {"SOUTH CAROLINA", "3900", "17"},
    {"SOUTH CAROLINA NORTH ZONE (NAD27)", "3901", "17"},
    {"SOUTH CAROLINA SOUTH ZONE (NAD27)", "3902", "17"},
    {"SOUTH DAKOTA NORTH ZONE", "4001", "13 & 14"},
    {"SOUTH DAKOTA SOUTH ZONE", "4002", "13 & 14"},
    {"TENNESSEE", "4100", "16 & 17"},
    {"TEXAS NORTH ZONE", "4201", "13 & 14"},
    {"TEXAS NORTH CENTRAL ZONE", "4202", "13 & 14 & 15"},
    {"TEXAS CENTRAL ZONE", "4203", "13 & 14 & 15"},
    {"TEXAS SOUTH CENTRAL ZONE", "4204", "13 & 14 & 15"},
    {"UTAH NORTH ZONE", "4301", "12"},
    {"UTAH CENTRAL ZONE", "4302", "12"},
    {"UTAH SOUTH ZONE", "4303", "12"},
    {"VERMONT", "4400", "18 & 19"},
    {"VIRGINIA NORTH ZONE", "4501", "17 & 18"},
    {"VIRGINIA SOUTH ZONE", "4502", "17 & 18"},
    {"WASHINGTON NORTH ZONE", "4601", "10 & 11"},
    {"WASHINGTON SOUTH ZONE", "4602", "10 & 11"},
    {"WEST VIRGINIA NORTH ZONE", "4701", "17"},
    {"WEST VIRGINIA SOUTH ZONE", "4702", "17"},
    {"WISCONSIN NORTH ZONE", "4801", "15 & 16"},
    {"WISCONSIN CENTRAL ZONE", "4802", "15 & 16"},
    {"WISCONSIN SOUTH ZONE", "4803", "15 & 16"},
    {"WYOMING EAST ZONE", "4901", "13"},
    {"WYOMING EAST CENTRAL ZONE", "4902", "12 & 13"},
    {"WYOMING WEST CENTRAL ZONE", "4903", "12"},
    {"WYOMING WEST ZONE", "4904", "12"},
};

// Longest overlap text carried into g_geo.spzones. "10 & 11" has 7 characters and passes whole,
// while "11 & 12 & 13" has 12 and is held as its first 10.
constexpr size_t kUtmWidth = 10;

}  // namespace

// Clearing first makes repeated calls harmless: the table is rebuilt and not appended to. Rows
// already in g_geo.spzones are discarded, along with references into them.
void ZONES_CREATE() {
  GEO_DEF& g = g_geo;
  g.spzones.clear();
  for (const ZoneRow& r : kZoneRows)
    g.spzones.push_back({r.name, r.fips, std::string(r.utm).substr(0, kUtmWidth)});
  // Taken from the vector itself, so adding or removing a row in kZoneRows needs no separate count
  // to be changed here.
  g.nspzones = static_cast<int>(g.spzones.size());
}

// For example "oregon_north_zone" becomes "OREGON NORTH ZONE" and yields "3601". There is no
// status result, so a caller that must detect an unknown name should set fips to a recognisable
// value beforehand.
void ZONE2FIP(const std::string& zone, std::string& fips) {
  // The lookup does not rely on an earlier ZONES_CREATE call; it builds its own copy each time, at
  // the cost of copying every row per lookup.
  ZONES_CREATE();
  // Work on a copy, since zone is const and the clean-up edits the text in place. It also means
  // zone is no longer read when fips is written.
  std::string name = zone;
  REMOVE_UNDERSCORES(name);
  UPPERCASE(name);
  // Trimmed after the underscores are replaced, so blanks left by trailing underscores go as well.
  name = rtrim(name);
  for (const SPZONE_TYPE& row : g_geo.spzones)
    if (padded_equal(row.zonename, name)) {
      // Copied out before the table is cleared below; a reference to the row would not survive
      // that.
      fips = row.fipscode;
      break;
    }
  // The release happens whether or not a match was found, and it also drops a table the caller had
  // built with ZONES_CREATE. Code that needs the rows after a lookup has to build them again.
  g_geo.spzones.clear();
  // clear() alone keeps the vector's capacity; this asks for the memory back, which the standard
  // leaves as a non-binding request.
  g_geo.spzones.shrink_to_fit();
  // Keeps the count in step with the emptied vector, so a loop bounded by nspzones does not index
  // rows that are gone.
  g_geo.nspzones = 0;
}

}  // namespace tqr
