// The start-up's module order in one place: the card-reader chain and the stages of defaults,
// initialisation and summaries, as tables of routines.
#pragma once

#include <string>
#include <vector>

namespace tqr {

// A card reader of the chain: answers whether it recognised (and took) the card.
struct CardReader {
  const char* name;
  bool (*read)(const std::string& card);
};

// A step of a stage; `when` (may be null: always) is the module switch the step depends on;
// `reads` names the arrays of other steps (entries of stage_arrays()) it reads.
struct StageStep {
  const char* name;
  void (*run)();
  bool (*when)();
  std::vector<const char*> reads = {};
};

// An array a start-up step reads that another step allocates: what it is, the step that
// allocates it, and whether it is allocated now.
struct StageArray {
  const char* name;
  const char* owner;
  bool (*allocated)();
};
const std::vector<StageArray>& stage_arrays();

const std::vector<CardReader>& card_chain();          // start-up card pass, in order
const std::vector<CardReader>& explicit_card_chain();  // the same, then the balance check
const std::vector<CardReader>& scheme_card_chain();   // scheme pre-scan (grid, flow; quiet)
const std::vector<StageStep>& defaults_stage();
const std::vector<StageStep>& init_stage();
const std::vector<StageStep>& explicit_init_stage();  // the same without the matrix solvers
const std::vector<StageStep>& summary_stage();

// Offers a card to the readers of `chain` in order until one takes it; true when one did.
bool offer_card(const std::vector<CardReader>& chain, const std::string& card);
// Runs the steps of a stage whose switch is on, in order. Before a step runs, every array it
// reads must be allocated: a step that would read one its owner has not allocated yet stops the
// run naming both (a fault of the order, in any build).
void run_stage(const std::vector<StageStep>& stage);
// The first read in `stage` of an array whose owner is not an earlier step of the stage (or an
// unknown array name), as a message; empty when the order is sound. A stage without the owner
// at all (the explicit solver's has no SOLV_INIT) does not read its arrays through that step.
std::string stage_order_fault(const std::vector<StageStep>& stage);

}  // namespace tqr
