// Card-value helpers of the boundary block readers.
#include <cmath>

#include "boundaries/bnd_private.h"
#include "geospatial/geo.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr::bndcards {

// Turns a clockwise compass bearing into a counterclockwise grid angle; with gridangle 0, 270
// gives -180, then 180. Only one turn is corrected.
float grid_direction(float compass) {
  float a = 90.0f - compass - g_geo.gridangle;
  if (a < 0.0f) a += 360.0f;
  else if (a > 360.0f) a -= 360.0f;
  return a;
}

// A name that exists as given wins over the flowpath folder; an empty name stays empty.
std::string input_file(const std::string& name) {
  const std::string n = rtrim(name);
  if (n.empty() || file_exists(n)) return n;
  return is_absolute_path(n) ? n : rtrim(g_run.flowpath) + n;
}

}  // namespace tqr::bndcards
