// Sediment settings: the option-word tables and the defaults.
#include <filesystem>
#include <system_error>

#include "sediment/sed_diag.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

// The one sediment state, which the sediment routines work on through references. SED_DEFAULT
// assigns over it, so those references stay valid while the contents change.
SED_DEF g_sed;

// The solver-failure dump shows the sediment state through this section.
[[maybe_unused]] const bool sed_diag_registered = [] {
  g_diagvar.sediment = sediment_diag_block;
  return true;
}();

// A word is found by its position: entry 0 is blank here and the words begin at 1, so a new word
// belongs at the end, as one put in between would shift those behind it.
const std::array<const char*, 7> capacnames = {"",   "LUND-VANT", "VAN_RIJN", "WATANABE",
                                               "SOULSBY", "WU", "DUN2MAR"};
const std::array<const char*, 6> sedmodelnames = {"", "NET", "A-D", "EXNER", "WATANABE",
                                                  "LUND_VANT"};
const std::array<const char*, 5> concprofnames = {"", "EXPONENTIAL", "ROUSE", "LUND-VANT",
                                                  "VAN_RIJN"};
// Here entry 0 is a word of its own, NONE, not a blank.
const std::array<const char*, 6> hidexpnames = {"NONE", "EGIAZAROFF",     "PARKER",
                                                "WU",   "ASHIDA_MICHIUE", "HAYASHI"};
const std::array<const char*, 4> bedslopenames = {"NONE", "DEY", "BAILARD", "WU"};
const std::array<const char*, 6> adaptbednames = {
    "", "CONSTANT_LENGTH", "CONSTANT_TIME", "SPATIAL_LENGTH", "CONSTANT_EROS_DEPO_LENGTH",
    "DEPTH_DEPENDANT"};
const std::array<const char*, 9> adaptsusnames = {
    "",  "CONSTANT_LENGTH", "CONSTANT_TIME", "CONSTANT_ALPHA", "CONSTANT_EROS_DEPO_LENGTH",
    "ARMANINI_DISILVIO", "LIN", "GALLAPPATTI", "XBEACH"};
// The three adaptation tables agree at positions 1, 2 and 4 but not at 3 and 5: 3 is
// SPATIAL_LENGTH here and CONSTANT_ALPHA in adaptsusnames, so an index is good only for its own
// table.
const std::array<const char*, 7> adapttotnames = {
    "", "CONSTANT_LENGTH", "CONSTANT_TIME", "SPATIAL_LENGTH", "CONSTANT_EROS_DEPO_LENGTH",
    "MAX_BED_SUSP_LENGTH", "WGHT_AVG_BED_SUSP_LENGTH"};
const std::array<const char*, 4> thickinputnames = {"NONE", "CONSTANT", "LAYER_THICKNESS",
                                                    "LAYER_DATASET"};
const std::array<const char*, 7> compinputnames = {
    "NONE", "D50_SIGMA", "D16_D50_D84", "D35_D50_D90", "SIZE_CLASS_FRACTIONS", "FRACTIONS_DATASET",
    "PERCENTILES"};

// Discards all earlier sediment settings and state, so it has to run before anything is set.
void SED_DEFAULT() {
  g_sed = SED_DEF{};
  // A ramp table left by an earlier run in the working folder would otherwise be appended to.
  const std::string& file = g_sed.morfacfile;
  // With the error code passed, a file system failure does not throw; a file that cannot be
  // deleted costs a warning and the run goes on.
  std::error_code ec;
  const std::filesystem::path p(native_path(file));
  if (std::filesystem::exists(p, ec) && !std::filesystem::remove(p, ec))
    DIAG_PRINT_WARNING("Could not delete the old morphologic factor ramp file: ", file);
}

}  // namespace tqr
