// STAND-IN: replaced by the real card-value readers (delete this file when they land).
#include "utilities/card_readers.h"

namespace tqr {

void CARD_SCALAR(int, const std::string&, const std::string&, float&, int& status) { status = -1; }
void CARD_BOOLEAN(int, bool&, int& status) { status = -1; }
void CARD_DATASET(int, const std::string&, const std::string&, std::string&, std::string&, int, bool) {}
void CARD_DATETIME(int, int&, int&, int&, int&, int&, int&) {}
void CARD_BID(const std::string&, std::string&, std::string&, int&) {}
void ADDUNKNOWNCARD2LIST(int) {}
void ADDVOQADATASET2LIST(const std::string&, const std::string&, int) {}

}  // namespace tqr
