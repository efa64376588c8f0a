// Settings report of a wave-only run.
#include "waves/wave_only_print.h"

#include <iostream>
#include <map>

#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

using Codes = std::map<int, std::string>;

// Two decimals, with trailing blanks removed so that text can follow directly: 1.5 gives 1.50.
std::string real2(float v) { return rtrim(VSTRLZ4(v, "(f0.2)")); }

std::string int_text(int v) { return std::to_string(v); }

}  // namespace

// Only builds the lines and prints nothing, so that the caller can send the same list to two
// places. The code tables turn option numbers into text, and since an unlisted code adds no line,
// the number of lines varies with the settings.
std::vector<std::string> wave_only_report(const std::string& simfile, int iprp, int icur, int ibk, int irs,
                                          int kout, int ibnd, int iwet, int ibf, int iark, int iarkr,
                                          float akap, float bf, float ark, float arkr, int iwvbk, int nonln,
                                          int igrav, int irunup, int imud, int iwnd, int isolv, int ivoqa,
                                          int iproc, int iview, int iroll) {
  std::vector<std::string> out;
  auto plain = [&](const std::string& label) { out.push_back(" " + label); };
  auto value = [&](const std::string& label, const std::string& v) { out.push_back(summary_line(label, v)); };
  // A labelled line whose value depends on the code; an unlisted code gives no line.
  auto coded = [&](const std::string& label, int code, const Codes& texts) {
    const auto it = texts.find(code);
    // The false result also tells the caller to leave out a value line that would otherwise stand
    // without its heading.
    if (it == texts.end()) return false;
    value(label, it->second);
    return true;
  };

  std::string folder, name, ext;
  FILEPARTS(simfile, folder, name, ext);
  // The folder is dropped; only the file name and its extension are shown.
  value("TQR-Wave Sim File:", rtrim(name) + "." + rtrim(ext));
  plain("  Mode: Waves Only");
  const Codes view = {{0, "  Half-Plane Spectral Forcing"},
                      {1, "  Full-Plane Spectral Forcing (ignore 'wave.spc')"},
                      {2, "  Full-Plane Spectral Forcing (read 'wave.spc')"}};
  // Checked with count first, because at throws on a code that is not in the map.
  if (view.count(iview)) plain(view.at(iview));
  coded("Wave Propagation:", iprp,
        {{0, "Waves and Wind"}, {1, "Waves (neglect wind input)"}, {-1, "Waves and Wind (Fast Mode)"}});
  coded("Wave modified by current:", icur,
        {{0, "OFF"}, {1, "ON, multiple currents read sequentially"}, {2, "ON, first current set only"}});
  coded("Breaking/Dissipation output:", ibk,
        {{0, "OFF"}, {1, "ON, Breaking Indices written"}, {2, "ON, Dissipation Fluxes written"}});
  // The label itself depends on the code: irs 2 adds the wave setup to it.
  coded(irs == 2 ? "Radiation Stress and Wave Setup:" : "Radiation Stress Output:", irs,
        {{0, "OFF"}, {1, "ON"}, {2, "Maximum water level written"}});
  if (kout == 0) {
    value("Spectral and Parameter Output:", "OFF");
  } else {
    value("Spectral and Parameter Output:", "ON");
    value("  Output for ", int_text(kout) + " cells");
  }
  coded("Nested Grid:", ibnd, {{0, "OFF"}, {1, "ON (Linear Interpolation)"}, {2, "ON (Morphic Interpolation)"}});
  // Code 0 means ON here, the reverse of the bottom friction below. The muddy bottom and wind
  // forcing options are also on at 0, so take care when copying a table.
  coded("Wetting/Drying:", iwet, {{0, "ON"}, {1, "OFF"}});
  // The call to coded must stand first in the condition, because it writes the heading that the
  // value line follows. Only the constant forms have a single number to show: ibf 3 with bf 0.03
  // gives the Manning's line and then the value, while ibf 2 and 4 give the heading alone.
  if (coded("Bottom Friction:", ibf,
            {{0, "OFF"},
             {1, "ON, Constant Darcy-Weisbach"},
             {2, "ON, Variable Darcy-Weisbach"},
             {3, "ON, Constant Manning's"},
             {4, "ON, Variable Manning's"}}) &&
      (ibf == 1 || ibf == 3))
    value("  Value: ", real2(bf));
  if (coded("Forward Reflection:", iark, {{0, "OFF"}, {1, "ON, Constant"}, {2, "ON, Variable"}}) && iark == 1)
    value("  Value: ", real2(ark));
  // Same order as for the forward reflection: the heading is written by the condition, and arkr
  // follows only for the constant form.
  if (coded("Backward Reflection:", iarkr, {{0, "OFF"}, {1, "ON, Constant"}, {2, "ON, Variable"}}) &&
      iarkr == 1)
    value("  Value: ", real2(arkr));
  coded("Nonlinear Wave-Wave Interaction:", nonln, {{0, "OFF"}, {1, "ON"}});
  coded("Infragravity Waves:", igrav, {{0, "OFF"}, {1, "ON"}});
  coded("Wave Runup Calculations:", irunup,
        {{0, "OFF"}, {1, "ON (relative to absolute datum)"}, {2, "ON (relative to updated MWL)"}});
  coded("Muddy Bottom Calculations:", imud, {{0, "ON (read from 'mud.dat')"}, {1, "OFF"}});
  coded("Wind Forcing:", iwnd,
        {{0, "ON (if 'wind.dat' exists)"},
         {1, "OFF"},
         {2, "ON (dismiss incident wave inflation under stronger wind forcing)"}});
  coded("Matrix Solver:", isolv, {{0, "GSR"}, {1, "ADI (no parallelization)"}});
  // Codes -1 and 0 share one text, as do 1 and 2; what sets 2 apart is the label, which then
  // covers input as well.
  coded(ivoqa == 2 ? "Input/Output:" : "Output:", ivoqa, {{-1, "ASCII"}, {0, "ASCII"}, {1, "VOQA"}, {2, "VOQA"}});
  // Follows wave_thread_rule in that 0 counts as 1 and a nonzero isolv allows one processor. The
  // number shown is the one passed in, without the cap by grid size: iproc 4 gives 4 and the note
  // with isolv 0, but 1 with isolv 1.
  if (iproc == 0 || iproc == 1) {
    value("Number of Processors:", "1");
  } else if (isolv == 0) {
    value("Number of Processors:", int_text(iproc));
    plain("  Note: Processors should approximately equal Total Rows/300");
  } else {
    value("Number of Processors:", "1 (no parallelization with ADI)");
  }
  coded("Wave Breaking Formula:", iwvbk,
        {{0, "Extended Goda"},
         {1, "Extended Miche"},
         {2, "Battjes and Janssen"},
         {3, "Chawla and Kirby"},
         {4, "Battjes and Janssen (2007)"},
         {5, "Miche (original)"},
         {6, "Lifting Breaking"}});
  // Printed as given, with no check against the range in the text. The roller code multiplies the
  // dissipation by a quarter of iroll, so 4 stands for the full share.
  value("Wave Roller effect:", int_text(iroll) + " (min. 0, max. 4)");
  value("Diffraction Intensity Factor:", real2(akap) + " (min. 0, max. 4)");
  out.push_back(" ");
  return out;
}

void WAVE_ONLY_PRINT(const std::string& simfile, int iprp, int icur, int ibk, int irs, int kout, int ibnd,
                     int iwet, int ibf, int iark, int iarkr, float akap, float bf, float ark, float arkr,
                     int iwvbk, int nonln, int igrav, int irunup, int imud, int iwnd, int isolv, int ivoqa,
                     int iproc, int iview, int iroll) {
  DiagFile& f = diag_file();
  // The file is closed and reopened for appending, so that its earlier content stays ahead of the
  // report. A caller that had it open must open it again afterwards.
  if (f.is_open()) f.close();
  f.open_append();
  // Built once, so that console and file get the same lines in the same order.
  const std::vector<std::string> lines =
      wave_only_report(simfile, iprp, icur, ibk, irs, kout, ibnd, iwet, ibf, iark, iarkr, akap, bf, ark, arkr,
                       iwvbk, nonln, igrav, irunup, imud, iwnd, isolv, ivoqa, iproc, iview, iroll);
  for (const std::string& l : lines) std::cout << l << '\n';
  std::cout.flush();
  for (const std::string& l : lines) f.write_line_as_is(l);
  f.write_line(" *** Starting TQR-Wave Run ***");
  f.close();
}

}  // namespace tqr
