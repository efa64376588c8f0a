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

// A step of a stage; `when` (may be null: always) is the module switch the step depends on.
struct StageStep {
  const char* name;
  void (*run)();
  bool (*when)();
};

const std::vector<CardReader>& card_chain();          // start-up card pass, in order
const std::vector<CardReader>& explicit_card_chain();  // the same, then the balance check
const std::vector<CardReader>& scheme_card_chain();   // scheme pre-scan (grid, flow; quiet)
const std::vector<StageStep>& defaults_stage();
const std::vector<StageStep>& init_stage();
const std::vector<StageStep>& explicit_init_stage();  // the same without the matrix solvers
const std::vector<StageStep>& summary_stage();

// Offers a card to the readers of `chain` in order until one takes it; true when one did.
bool offer_card(const std::vector<CardReader>& chain, const std::string& card);
// Runs the steps of a stage whose switch is on, in order.
void run_stage(const std::vector<StageStep>& stage);

}  // namespace tqr
