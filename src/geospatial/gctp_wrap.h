// The one entry into GCTP, the General Cartographic Transformation Package (gctp()). GCTP keeps
// static state and is not thread-safe: call from the start-up thread only.
#pragma once

#include <string>

namespace tqr {

// A coordinate system as GCTP codes it (system, zone, units, spheroid).
struct GctpSystem {
  long sys = 0;
  long zone = 0;
  long units = 0;
  long spheroid = 0;
};

// Paths of GCTP's binary state-plane zone files for NAD27 and NAD83: next to the running
// executable, else in the build folder. Empty when the file is in neither place.
std::string gctp_zone_file_27();
std::string gctp_zone_file_83();
// The build folder searched after the executable's folder.
std::string gctp_zone_dir();

// Converts one point (x, y) from one system to another with zeroed projection parameters and
// printing switched off. `out` is zeroed first. Returns GCTP's error flag (0 on success).
long gctp_point(const double in[2], const GctpSystem& from, const GctpSystem& to, double out[2],
                const std::string& fn27, const std::string& fn83);

}  // namespace tqr
