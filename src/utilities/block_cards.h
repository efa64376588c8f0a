// Reading the inner cards of a card block: the next card name of the block on the run's card
// file (unit 77) and the values of the card just read. Shared by the block readers of the
// modules (boundaries, structures).
#pragma once

#include <string>
#include <vector>

#include "utilities/cardfile.h"

namespace tqr::blockcards {

// Next card name of a block or sub-block on the run's card file (unit 77), trailing blanks
// removed; lines without a name are passed over, and so are comment lines ("!", "#" or "*"
// first) unless `comments` is set, in which case their first word is returned as the name.
// False at the end of the file.
bool next_card(std::string& name, bool comments = false);

// Values of the card just read, from its line read again. A missing or malformed value stops
// the run with the card-value error naming the line.
int card_int();
float card_real();
std::string card_text(size_t width);
// The card's line split into words at blanks and commas, quoted words kept whole (a slash is
// an ordinary character, as in units such as "m^3/s").
std::vector<std::string> card_words();
// A count and that many names, which may continue on the following lines; a count of 0 or less
// gives an empty list, and a count above `limit` (when positive) stops naming `what`.
std::vector<std::string> card_name_list(int limit, const std::string& what);
// A card the block opened by `block` does not know: a warning names it, the block and its line;
// the card is passed over.
void unknown_card(const std::string& name, const std::string& block);
// Stops the run: more `what` than `limit` on the card line `line`.
[[noreturn]] void too_many(const std::string& what, int limit, const std::string& line);

// The free-format values of the card just read: the reader steps back onto the card's line,
// passes over its name and goes on over the following lines as long as values are asked for.
ListReader card_list();

}  // namespace tqr::blockcards
