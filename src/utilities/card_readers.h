// Card-value readers: every module reads the value of its cards through these.
//
// `unit` is a card-format unit of card_unit() (77: the run's card files). Each reader steps the
// unit back over the card line just read and reads it again.
#pragma once

#include <string>

namespace tqr {

// Number with optional units, converted from the card's units (or `defunits`) to `modunits`.
// status 0, or -1 after the missing-value error (which ends the run).
void CARD_SCALAR(int unit, const std::string& defunits, const std::string& modunits, float& value,
                 int& status);
// ON/OFF switch. status 0, -1 (line unreadable) or -2 (neither ON nor OFF; flag unchanged).
void CARD_BOOLEAN(int unit, bool& flag, int& status);
// Data file and dataset path; registers model-data datasets in g_run.dsetlist.
void CARD_DATASET(int unit, const std::string& deffile, const std::string& flowpath,
                  std::string& file, std::string& path, int kind, bool useblockfile = false);
void CARD_DATETIME(int unit, int& year, int& month, int& day, int& hour, int& minute, int& second);
// Boundary identity file, string path and string number; reads unit 77.
void CARD_BID(const std::string& flowpath, std::string& file, std::string& path, int& id);
void ADDUNKNOWNCARD2LIST(int unit);
void ADDVOQADATASET2LIST(const std::string& file, const std::string& path, int kind);

}  // namespace tqr
