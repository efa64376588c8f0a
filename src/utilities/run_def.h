// Run identity: version record, run mode, the run's file names, and the card lists.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace tqr {

struct UNKNOWN_CARD {
  std::string name;  // card name
  std::string rest;  // rest of the line
};

struct DSET_ENTRY {
  std::string file;
  std::string path;
  int kind = 0;  // 1 scalar, 2 vector, 0 cell latitude/longitude
};

struct RUN_DEF {
  // Version record
  float version = 0.0f;
  int vmajor = 0, vminor = 0, revision = 0, vbuild = 0;
  std::string builddate;
  std::string platform;
  bool isrelease = false, isdevel = false;

  // Run mode and files
  bool flowon = false;
  bool waveon = false;
  int couplingmode = 3;  // 1 wave only, 2 flow only, 3 coupled, 4 wave datasets, 5 constant waves
  std::string flowpath;  // card-file folder, ending in its separator, or empty
  std::string casename;
  std::string ctlfile;
  std::string mpfile;
  std::string telfile;
  std::string gridfile;
  std::string wavesimfile;
  std::string wavepath;
  std::string wavesimname;

  // Start-up record of the card files
  float cardversion = 0.0f;  // TQR_VERSION card; 0 when absent
  bool advused = false;      // the advanced card file was found and read
  bool dun2martrans = false;  // the DUN2MAR transport formula was chosen (needs waves)

  // Cards that no module recognised, and model-data datasets named by dataset cards.
  std::vector<UNKNOWN_CARD> unknowncards;
  // Names of unknowncards (trailing blanks removed), so that a card file of many unknown lines
  // is listed in time linear in their count.
  std::unordered_set<std::string> unknownnames;
  std::vector<DSET_ENTRY> dsetlist;
  int nunknown() const { return static_cast<int>(unknowncards.size()); }
  int ndsetlist() const { return static_cast<int>(dsetlist.size()); }
};
extern RUN_DEF g_run;

}  // namespace tqr
