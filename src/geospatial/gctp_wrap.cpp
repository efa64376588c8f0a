// GCTP call wrapper. GCTP's headers have no C-linkage guard and define short macros (GEO, UTM,
// PI, ...), so they are included here only, last, inside extern "C".
#include "geospatial/gctp_wrap.h"

#include <filesystem>
#include <system_error>
#include <vector>

extern "C" {
#include <gctp/proj.h>
}

#ifndef TQR_GCTP_ZONE_DIR
#define TQR_GCTP_ZONE_DIR "."
#endif

namespace tqr {

namespace {

std::string find_zone_file(const char* name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> places;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) places.push_back(exe.parent_path() / name);
  places.push_back(fs::path(TQR_GCTP_ZONE_DIR) / name);
  for (const fs::path& p : places)
    if (fs::is_regular_file(p, ec)) return p.string();
  return std::string();
}

std::vector<char> c_text(const std::string& s) { return std::vector<char>(s.c_str(), s.c_str() + s.size() + 1); }

}  // namespace

std::string gctp_zone_file_27() { return find_zone_file("nad27sp"); }
std::string gctp_zone_file_83() { return find_zone_file("nad83sp"); }
std::string gctp_zone_dir() { return TQR_GCTP_ZONE_DIR; }

long gctp_point(const double in[2], const GctpSystem& from, const GctpSystem& to, double out[2],
                const std::string& fn27, const std::string& fn83) {
  double incoor[2] = {in[0], in[1]};
  double inparm[COEFCT] = {}, outparm[COEFCT] = {};
  // gctp() may write to its integer arguments: hand it copies.
  long insys = from.sys, inzone = from.zone, inunit = from.units, inspheroid = from.spheroid;
  long outsys = to.sys, outzone = to.zone, outunit = to.units, outspheroid = to.spheroid;
  long ipr = GEO_FALSE, jpr = GEO_FALSE;  // no printing anywhere
  long iflg = 0;
  std::vector<char> efile = c_text(""), pfile = c_text(""), f27 = c_text(fn27), f83 = c_text(fn83);
  out[0] = 0.0;
  out[1] = 0.0;
  gctp(incoor, &insys, &inzone, inparm, &inunit, &inspheroid, &ipr, efile.data(), &jpr,
       pfile.data(), out, &outsys, &outzone, outparm, &outunit, &outspheroid, f27.data(),
       f83.data(), &iflg);
  return iflg;
}

}  // namespace tqr
