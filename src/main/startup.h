// Start-up sequence of the implicit solver and the card chain's own reader.
#pragma once

#include <string>
#include <vector>

#include "main/registry.h"
#include "utilities/array.h"

namespace tqr {

// Runs every module through defaults, cards, initialisation and summaries, then the initial
// condition or hot start, the wave set-up and the first derived flow state (implicit solver).
void PRESTART();
// (The explicit run's shared start-up, PRESTART_EXP_SHARED, is declared in main/driver.h.)

// Recognises the cards that are read elsewhere (version and coupling cards); takes no action.
void IGNR_CARDS(const std::string& card, bool& found);

// One card pass: offers every card line of `file` to the readers of `chain`, records the cards
// that no reader recognises. Stops at END_PARAMETERS; passes over "!", "#" and "*" comment lines.
void read_card_file(const std::string& file, const std::vector<CardReader>& chain = card_chain());

}  // namespace tqr
