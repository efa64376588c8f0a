// Points of the record writer and of the file rebuild (see voqa_private.h). Calls from the other
// files of the library reach them through the linker, which a test build redirects.
#include "modeldata/voqa_private.h"

namespace tqr {

void vqRecordStagePoint(hid_t, double, int) {}

void vqRebuildChildPoint() {}

// A copy reports each object before it copies it, and the copy grows as it writes: a quarter of
// an hour without either is far beyond what one object of any output takes.
double vqRebuildQuietLimit() { return 900.0; }

}  // namespace tqr
