// Named stopwatches that add up wall-clock and processor time over repeated start-stop
// intervals, and print them as a table. Up to 50 watches; a watch is created by the first use
// of its name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tqr {

inline constexpr int kMaxWatches = 50;

struct WATCH_TYPE {
  bool used = false;     // started at least once
  bool running = false;  // between a start and the next stop
  std::string name;      // 30 characters, blank-padded
  double cpustart = 0.0;    // processor time at the last start, s
  double cputotal = 0.0;    // accumulated processor time, s
  double clockstart = 0.0;  // wall-clock time at the last start, s on the day-number scale
  double clocktotal = 0.0;  // accumulated wall-clock time, s
};

struct WATCH_DEF {
  int nwatch = 0;                  // watches in use
  std::vector<WATCH_TYPE> watch;   // kMaxWatches records once initialised
  WATCH_TYPE watch_template;       // cleared record copied into every slot
};
extern WATCH_DEF g_watch;

void WATCH_DEFAULT();
void WATCH_INIT();
// Summary line " Watches:" ... "ON" on the console and in the diagnostic file.
void WATCH_PRINT();
// Starts the named watch (created when new) and returns its index. Starting a running watch
// only warns.
int WATCH_START(const std::string& name);
// Stops the watch given by index, or else by name; the index must be 1..count of a watch that
// was started. Errors end the run.
void WATCH_STOP(const std::optional<std::string>& name, std::optional<int> index = std::nullopt);
inline void WATCH_STOP(int index) { WATCH_STOP(std::nullopt, index); }
// Index of the named watch, creating it when new; a 51st name ends the run.
int WATCH_NAME2INDEX(const std::string& name);
// Table of the watches' clock and processor totals through the message routine.
void WATCH_OUTPUT();
void WATCH_DESTROY();

}  // namespace tqr
