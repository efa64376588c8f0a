/*
 * Holds the ordered tables that drive start-up, and the loops that walk them. A card goes through
 * offer_card along a chain of readers until one reports it as its own, so position in the chain
 * decides who gets a card that two readers know. Stages are lists of steps that run_stage carries
 * out in order, each with an optional condition and the names of the arrays it reads. Those names
 * lead through stage_arrays to the owning step and to a test of the allocation, which run_stage
 * makes while running and stage_order_fault replaces by a comparison of positions without running
 * anything. The readers and steps work on the modules' global records, so the order of the entries
 * carries the dependencies between them.
 */
#include "main/registry.h"

#include <string_view>

#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "dredge/dredge.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "interpolation/interpolation.h"
#include "main/startup.h"
#include "main/summary.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "roller/roller.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "statistics/statistics.h"
#include "steering/wave_fields.h"
#include "structures/structures.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/diagnostics.h"

namespace tqr {

namespace {

// Turns a reader that answers through a reference argument into one that returns its answer, the
// form offer_card tests. F is a template argument, so each instance is a plain function that needs
// no stored state.
template <void (*F)(const std::string&, bool&)>
bool reader(const std::string& card) {
  // Starts false so that a reader which leaves it untouched counts as not having taken the card.
  bool found = false;
  F(card, found);
  return found;
}

// Messages is fixed per instance: card_chain uses FLOW_CARDS with true, scheme_card_chain the same
// reader with false.
template <void (*F)(const std::string&, bool&, bool), bool Messages>
bool reader_msg(const std::string& card) {
  bool found = false;
  F(card, found, Messages);
  return found;
}

// The grid cards take the card file's interface version from the flow record.
template <bool Messages>
bool geo_reader(const std::string& card) {
  bool found = false;
  GEO_CARDS(card, found, Messages, g_flow.kwbversion);
  return found;
}

// The boundary cards, then a note of the strings they created, so that the salinity and
// temperature records can follow the card order of the strings.
bool bnd_reader(const std::string& card) {
  bool found = false;
  BND_CARDS(card, found);
  // Runs for each card that gets this far in the chain, whether or not BND_CARDS took it.
  SAL_NOTE_BND_STRINGS();
  return found;
}

// HOTSTART_FILE_INIT prepares the ASCII hot-start output only.
bool hot_ascii_on() { return g_hot.hotout && HOT_ASCII_FORM(); }
// These conditions are evaluated when run_stage reaches the step, not when the table is built, so
// they see the flags as the cards and earlier steps left them.
bool sed_on() { return g_sed.sedtrans; }
bool sal_on() { return g_sal.saltrans; }
bool heat_on() { return g_heat.heattrans; }
bool obs_on() { return g_out.obsout; }
bool savept_on() { return g_out.saveptout; }
bool dredge_on() { return g_dredge.dredgeon; }

// Names of the arrays in stage_arrays(), as the steps' read lists give them.
constexpr const char* kGrid = "grid connectivity";
constexpr const char* kFaceWeights = "face weights";

}  // namespace

// Each entry gives an array's name, the step that allocates it and a test that it is there. The
// test also passes when the grid has no cells, since ncellsD <= 0 leaves nothing to allocate. The
// owner text must equal that step's name in the stage table, or stage_order_fault cannot place it.
const std::vector<StageArray>& stage_arrays() {
  static const std::vector<StageArray> arrays = {
      {kGrid, "GEO_INIT", [] { return g_geo.ncellsD <= 0 || g_geo.cell2cell.allocated(); }},
      {kFaceWeights, "INTERP_INIT", [] { return g_geo.ncellsD <= 0 || g_interp.fintp.allocated(); }},
  };
  return arrays;
}

const std::vector<CardReader>& card_chain() {
  static const std::vector<CardReader> chain = {
      {"IGNR_CARDS", reader<IGNR_CARDS>},
      {"GEO_CARDS", geo_reader<true>},
      {"FLOW_CARDS", reader_msg<FLOW_CARDS, true>},
      {"BND_CARDS", bnd_reader},
      {"STRUCT_CARDS", reader<STRUCT_CARDS>},
      {"FRIC_CARDS", reader<FRIC_CARDS>},
      {"HOT_CARDS", reader<HOT_CARDS>},
      {"SED_CARDS", reader<SED_CARDS>},
      {"SAL_CARDS", reader<SAL_CARDS>},
      {"HEAT_CARDS", reader<HEAT_CARDS>},
      {"MET_CARDS", reader<MET_CARDS>},
      {"ROL_CARDS", reader<ROL_CARDS>},
      {"OUT_CARDS", reader<OUT_CARDS>},
      {"DIAG_CARDS", reader<DIAG_CARDS>},
      {"WAVE_CARDS", reader<WAVE_CARDS>},
      {"DREDGE_CARDS", reader<DREDGE_CARDS>},
      {"DER_CARDS", reader<DER_CARDS>},
      {"STAT_CARDS", reader<STAT_CARDS>},
  };
  return chain;
}

const std::vector<CardReader>& explicit_card_chain() {
  static const std::vector<CardReader> chain = [] {
    // Copied from card_chain, so a reader added there reaches explicit runs too; the extra one
    // stands last and is offered only what the others declined.
    std::vector<CardReader> c = card_chain();
    c.push_back({"BALANCECHECK_CARDS", reader<BALANCECHECK_CARDS>});
    return c;
  }();
  return chain;
}

const std::vector<CardReader>& scheme_card_chain() {
  static const std::vector<CardReader> chain = {
      {"GEO_CARDS", geo_reader<false>},
      {"FLOW_CARDS", reader_msg<FLOW_CARDS, false>},
  };
  return chain;
}

// No step here has a condition or declared reads, so run_stage calls them all, in this order and
// without checks.
const std::vector<StageStep>& defaults_stage() {
  static const std::vector<StageStep> stage = {
      {"GEO_DEFAULT", GEO_DEFAULT, nullptr},     {"FLOW_DEFAULT", FLOW_DEFAULT, nullptr},
      {"SOLV_DEFAULT", SOLV_DEFAULT, nullptr},   {"FRIC_DEFAULT", FRIC_DEFAULT, nullptr},
      {"BND_DEFAULT", BND_DEFAULT, nullptr},     {"STRUCT_DEFAULT", STRUCT_DEFAULT, nullptr},
      {"HOT_DEFAULT", HOT_DEFAULT, nullptr},     {"SED_DEFAULT", SED_DEFAULT, nullptr},
      {"SAL_DEFAULT", SAL_DEFAULT, nullptr},     {"HEAT_DEFAULT", HEAT_DEFAULT, nullptr},
      {"MET_DEFAULT", MET_DEFAULT, nullptr},     {"ROL_DEFAULT", ROL_DEFAULT, nullptr},
      {"OUT_DEFAULT", OUT_DEFAULT, nullptr},     {"STAT_DEFAULT", STAT_DEFAULT, nullptr},
      {"DER_DEFAULT", DER_DEFAULT, nullptr},     {"DIAG_DEFAULT", DIAG_DEFAULT, nullptr},
      {"WAVE_DEFAULT", WAVE_DEFAULT, nullptr},   {"DREDGE_DEFAULT", DREDGE_DEFAULT, nullptr},
  };
  return stage;
}

// A null condition means the step always runs. A new step that uses the connectivity or the face
// weights has to list them, because the order checks know only what is declared.
const std::vector<StageStep>& init_stage() {
  static const std::vector<StageStep> stage = {
      {"GEO_INIT", [] { GEO_INIT(geo_run()); }, nullptr},
      {"BND_INIT", BND_INIT, nullptr, {kGrid}},
      {"BND_CHECK_SHARED_FACES", BND_CHECK_SHARED_FACES, nullptr, {kGrid}},
      {"STRUCT_INIT", STRUCT_INIT, nullptr, {kGrid}},
      {"SOLV_INIT", SOLV_INIT, nullptr},
      {"INTERP_INIT", INTERP_INIT, nullptr, {kGrid}},
      // The flow's first wet/dry pass runs the owned-face loops, which read the face weights.
      {"FLOW_INIT", FLOW_INIT, nullptr, {kGrid, kFaceWeights}},
      {"DER_INIT", [] { DER_INIT(g_flow.iwet, g_flow.skewcor); }, nullptr, {kGrid}},
      {"FRIC_INIT", FRIC_INIT, nullptr},
      {"HOTSTART_FILE_INIT", HOTSTART_FILE_INIT, hot_ascii_on},
      {"MET_INIT", MET_INIT, nullptr},
      {"SED_INIT", SED_INIT, sed_on},
      {"SAL_INIT", SAL_INIT, sal_on},
      {"HEAT_INIT", HEAT_INIT, heat_on},
      {"OUT_INIT", OUT_INIT, nullptr},
      {"OBS_CELL_INIT", OBS_CELL_INIT, obs_on},
      {"SAVE_POINT_INIT", SAVE_POINT_INIT, savept_on},
      {"STAT_INIT", STAT_INIT, nullptr},
      {"DREDGE_INIT", DREDGE_INIT, dredge_on, {kGrid}},
  };
  return stage;
}

const std::vector<StageStep>& explicit_init_stage() {
  static const std::vector<StageStep> stage = [] {
    std::vector<StageStep> s;
    // The step is left out by its name text: renaming SOLV_INIT in init_stage alone would bring it
    // back into this list. The remaining steps keep their order and their declared reads.
    for (const StageStep& step : init_stage())
      if (std::string_view(step.name) != "SOLV_INIT") s.push_back(step);
    return s;
  }();
  return stage;
}

// Apart from DREDGE_PRINT, the steps are called even when their module is switched off.
const std::vector<StageStep>& summary_stage() {
  static const std::vector<StageStep> stage = {
      {"TQR_PRINT", TQR_PRINT, nullptr},       {"DIAG_PRINT", DIAG_PRINT, nullptr},
      {"GEO_PRINT", [] { GEO_PRINT(g_out.writeasciiinput, g_out.outbase); }, nullptr},       {"FLOW_PRINT", FLOW_PRINT, nullptr},
      {"BND_PRINT", BND_PRINT, nullptr},       {"STRUCT_PRINT", STRUCT_PRINT, nullptr},
      {"FRIC_PRINT", FRIC_PRINT, nullptr},     {"MET_PRINT", MET_PRINT, nullptr},
      {"SED_PRINT", SED_PRINT, nullptr},       {"SAL_PRINT", SAL_PRINT, nullptr},
      {"HEAT_PRINT", HEAT_PRINT, nullptr},     {"OUT_PRINT", OUT_PRINT, nullptr},
      {"STAT_PRINT", STAT_PRINT, nullptr},     {"WAVE_PRINT", WAVE_PRINT, nullptr},
      {"DREDGE_PRINT", DREDGE_PRINT, dredge_on}, {"ROL_PRINT", ROL_PRINT, nullptr},
      {"HOT_PRINT", HOT_PRINT, nullptr},
  };
  return stage;
}

// Stops at the first reader that takes the card; false means that none did, and the caller has to
// deal with the unknown card.
bool offer_card(const std::vector<CardReader>& chain, const std::string& card) {
  for (const CardReader& r : chain)
    if (r.read(card)) return true;
  return false;
}

namespace {

// Compares the text, not the pointer; null means the name has no entry in stage_arrays.
const StageArray* find_array(std::string_view name) {
  for (const StageArray& a : stage_arrays())
    if (name == a.name) return &a;
  return nullptr;
}

}  // namespace

void run_stage(const std::vector<StageStep>& stage) {
  for (const StageStep& s : stage) {
    // A skipped step is not checked for its reads either.
    if (s.when && !s.when()) continue;
    for (const char* r : s.reads) {
      const StageArray* a = find_array(r);
      // A name without an entry passes here unnoticed; stage_order_fault is the one that reports
      // it.
      if (a && !a->allocated())
        DIAG_PRINT_ERROR("Start-up order fault: " + std::string(s.name) + " reads the " + r + " before " + a->owner +
                             " allocates them",
                         "  This is a fault of the program, not of the input");
    }
    s.run();
  }
}

// Returns the first fault found, or an empty string when the order holds. Conditions are not
// evaluated, so an owner that would be skipped at run time still counts as present.
std::string stage_order_fault(const std::vector<StageStep>& stage) {
  for (size_t k = 0; k < stage.size(); ++k)
    for (const char* r : stage[k].reads) {
      const StageArray* a = find_array(r);
      if (!a) return std::string(stage[k].name) + " reads an array no step owns: " + r;
      // The stage's size stands for "owner not in this stage", which is accepted.
      size_t owner = stage.size();
      for (size_t m = 0; m < stage.size(); ++m)
        if (std::string_view(stage[m].name) == a->owner) owner = m;
      // In init_stage FLOW_INIT is at index 6 and INTERP_INIT, owner of the face weights, at 5, so
      // 5 > 6 is false and the order holds; with the two swapped, 6 > 5 gives the message.
      if (owner != stage.size() && owner > k)
        return std::string(stage[k].name) + " reads the " + r + " before " + a->owner + " allocates them";
    }
  return {};
}

}  // namespace tqr
