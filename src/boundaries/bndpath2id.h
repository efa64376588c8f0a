// The current boundary block's identity file (and, through utilities/, the string number of a
// path in such a file).
#pragma once

#include <string>
#include <vector>

#include "utilities/bnd_path_id.h"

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

}  // namespace tqr
