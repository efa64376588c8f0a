// The program entry: version record, banner, command line, run mode and dispatch.
#pragma once

namespace tqr {
int TQR2D(int argc, char** argv);
}
