// Dredging section of the start-up summary.
#include <string>
#include <vector>

#include "dredge/dredge.h"
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// The f0.2 edit descriptor sets no fixed width, so a number takes only the characters it needs,
// with two decimals.
std::string f2(float v) { return trim(VSTRLZ4(v, "(f0.2)")); }
std::string f4(float v) { return trim(VSTRLZ4(v, "(f0.4)")); }

}  // namespace

// Collects the whole section in a local list and hands it over in one call at the end; the
// dredging state is only read. The per-area lists are indexed up to npa, so each needs at least
// that many entries.
void DREDGE_PRINT() {
  const DREDGE_DEF& d = g_dredge;
  std::vector<std::string> out;
  auto val = [&](const std::string& label, const std::string& v) {
    out.push_back(summary_line(label, rtrim(v)));
  };
  out.push_back("");
  out.push_back(" Dredge Module Setup");
  val("  Number of dredge operations:", fmt::I0(d.ndredgeop));
  for (const DREDGE_OPERATIONS_TYPE& op : d.ops) {
    val("  Operation name:", op.name);
    val("    Source area file:", op.srcfile);
    val("    Source area path:", op.srcpath);
    val("    Number source area cells:", fmt::I0(op.nsrccell));
    // Plain mean over the cells, not weighted by their areas: depths 2 and 4 give 3 whatever the
    // cell sizes. An operation without cells shows 0 instead of dividing by zero.
    double sum = 0.0;
    for (int k = 1; k <= op.nsrccell; ++k) sum += op.dredgedepth(k);
    val("    Average dredge depth:",
        f2(op.nsrccell > 0 ? static_cast<float>(sum / op.nsrccell) : 0.0f));
    // The rate is held per second, so 0.05 shows here as 4320 per day.
    val("    Dredge rate (m^3/day):", f2(RROUND4(op.rate * 3600.0f * 24.0f, 2)));
    val("                (m^3/sec):", f4(op.rate));
    // Every value but 2 prints as SHALLOW, so a further start method needs a branch here as well
    // as in DREDGE_IT.
    if (op.startmethod == 2) {
      val("    Dredge Start method:", "SPECIFIED CELL");
      val("    Starting cell number:", fmt::I0(CELL_ID(g_geo, op.startcell)));
    } else {
      val("    Dredge Start method:", "SHALLOW");
    }
    // Any other trigger method adds no line.
    if (op.trigmethod == 1) {
      val("    Trigger method:", "DEPTH");
      val("    Trigger depth (m):", f2(op.trigdepth));
    } else if (op.trigmethod == 2) {
      val("    Trigger method:", "VOLUME");
      val("    Trigger volume (m^3):", f2(op.trigvol));
    } else if (op.trigmethod == 4) {
      val("    Trigger method:", "TIME PERIODS");
      val("    Num. trigger time periods:", fmt::I0(op.nperiods));
      for (int i = 1; i <= op.nperiods; ++i)
        val("      Times (hrs):", fmt::I0(i) + "  " + f2(op.tpstart[static_cast<size_t>(i - 1)]) +
                                     "  " + f2(op.tpend[static_cast<size_t>(i - 1)]));
    }
    val("    Distribution method:", op.distmethod == 2 ? "PERCENT" : "SEQUENTIAL");
    val("    Number of placement areas:", fmt::I0(op.npa));
    for (int k = 1; k <= op.npa; ++k) {
      // npacell counts areas from 1, the other per-area lists from 0, hence both k and i.
      const size_t i = static_cast<size_t>(k - 1);
      val("      Placement Area (PA)", fmt::I0(k));
      val("        Placement area file:", op.pafile[i]);
      val("        Placement area path:", op.papath[i]);
      val("        Number PA cells:", fmt::I0(op.npacell(k)));
      if (op.pamethod[i] == 2) {
        val("        Placement method:", "SPECIFIED CELL");
        val("        Starting cell:", fmt::I0(CELL_ID(g_geo, op.pastartcell[i])));
      } else {
        val("        Placement method:", "UNIFORM");
      }
      // A limit at or below -999 counts as not set and gets no line. The two tests are
      // independent, so an area can show both limits, one or none.
      if (op.padepth[i] > -999.0f) val("        Depth Limit (m):", f2(op.padepth[i]));
      if (op.pathick[i] > -999.0f) val("        Thickness Limit (m):", f2(op.pathick[i]));
      // PLACEMENT_ALLOCATION uses the percentages only with this distribution method.
      if (op.distmethod == 2) val("        Distribution %:", f2(op.pctpa[i]));
    }
  }
  if (d.dredgediag) {
    val("  Dredging log file:", d.dredgediagfile);
    // The name is built from the operation's number, as in DredgeDetailsOpNum_2.csv for the
    // second.
    for (int n = 1; n <= d.ndredgeop; ++n) val("  Dredging series file:", "DredgeDetailsOpNum_" + fmt::I0(n) + ".csv");
  }
  out.push_back("   Note: Most values converted to metric when read from cardfile.");
  summary_block(out);
}

}  // namespace tqr
