// Boundary string number from its path in a boundary identity file, and the current boundary
// block's identity file.
#pragma once

#include <string>
#include <vector>

namespace tqr {

// The identity file and string path of the boundary block being read: blanked at the start of
// every boundary block, filled by the block's identity-file card (CARD_BID), and used as the
// presets of the block's dataset cards (CARD_DATASET with the block-file flag).
struct BNDBLOCK_DEF {
  std::string blockbidfile;
  std::string blockbidpath;
  // Offset kind (0 none, 1 constant, 2 curve) that a water-level record created by the block
  // takes; 0 outside a block, so records of flat cards carry none.
  int offkind = 0;
  // Text of every boundary block read so far (trimmed lines, blank lines left out): a block
  // given again word for word is used once.
  std::vector<std::string> blocktexts;
};
extern BNDBLOCK_DEF g_bndblock;

// String number of `path`: 1 for a blank path; the number itself for a path of one to three
// characters that reads as an integer; otherwise, scanning from the end, the number in the
// last "(n)" or after the last "#", or 1 when a "/" comes first or neither is present.
// A "#" or "(...)" that holds no integer ends the run with an error; `where` (e.g. the card
// line the path came from) is added to that error when given.
void BNDPATH2ID(const std::string& path, int& id, const std::string& where = "");

}  // namespace tqr
