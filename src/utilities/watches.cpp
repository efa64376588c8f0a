/*
 * Keeps a table of named stopwatches in g_watch. WATCH_DEFAULT prepares a blank record, WATCH_INIT
 * copies it into every slot, and WATCH_NAME2INDEX hands out slots in order of first use.
 * WATCH_START stores the two clock readings and WATCH_STOP adds the time since then to the totals
 * that WATCH_OUTPUT lists. Indexes given to callers count from 1, while the vector counts from 0.
 */
#include "utilities/watches.h"

#include <iostream>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

WATCH_DEF g_watch;

namespace {

constexpr size_t kNameLen = 30;

// The records exist from WATCH_INIT on; a watch used before it gets them here.
void ensure_records() {
  if (g_watch.watch.empty()) WATCH_INIT();
}

}  // namespace

// Resets the template and the count but leaves existing records alone; WATCH_INIT has to follow
// for them to be cleared.
void WATCH_DEFAULT() {
  g_watch.watch_template = WATCH_TYPE{};
  g_watch.watch_template.name = std::string(kNameLen, ' ');
  g_watch.nwatch = 0;
}

void WATCH_INIT() {
  g_watch.watch.assign(kMaxWatches, g_watch.watch_template);
}

void WATCH_PRINT() {
  const std::string lines[2] = {"", " " + fmt::pad(" Watches:", 38) + "ON"};
  DiagFile& f = diag_file();
  // Remembers whether this call opened the file, so that a file already open stays open for its
  // other users.
  const bool opened = !f.is_open() && f.open_append();
  for (const auto& l : lines) std::cout << l << '\n';
  std::cout.flush();
  for (const auto& l : lines) f.write_line(l);
  if (opened) f.close();
}

int WATCH_NAME2INDEX(const std::string& name) {
  ensure_records();
  const std::string key = fixed(name, kNameLen);
  for (int i = 1; i <= g_watch.nwatch; ++i)
    if (g_watch.watch[static_cast<size_t>(i - 1)].name == key) return i;
  if (g_watch.nwatch >= kMaxWatches)
    DIAG_PRINT_ERROR(" Maximum size of watches" + fmt::list_int(kMaxWatches) + " exceeded");
  ++g_watch.nwatch;
  g_watch.watch[static_cast<size_t>(g_watch.nwatch - 1)].name = key;
  return g_watch.nwatch;
}

int WATCH_START(const std::string& name) {
  const int i = WATCH_NAME2INDEX(name);
  WATCH_TYPE& w = g_watch.watch[static_cast<size_t>(i - 1)];
  // Returning before the readings are taken keeps the original start, so the interval under way is
  // not shortened.
  if (w.running) {
    DIAG_PRINT_WARNING(" Trying to starts running watch: ", name);
    return i;
  }
  w.cpustart = TIME_CPU();
  w.clockstart = TIME_JUL();
  w.used = true;
  w.running = true;
  return i;
}

void WATCH_STOP(const std::optional<std::string>& name, std::optional<int> index) {
  int i = 0;
  if (index)
    i = *index;
  else if (name)
    i = WATCH_NAME2INDEX(*name);
  else
    DIAG_PRINT_ERROR("Call to watch_stop requires a watch name or index");
  if (i > kMaxWatches)
    DIAG_PRINT_ERROR(" Invalid watch index: " + fmt::list_int(i) + "  >" +
                     fmt::list_int(kMaxWatches));
  if (i < 1)
    DIAG_PRINT_ERROR(" Invalid watch index: " + fmt::list_int(i) + "  <" + fmt::list_int(1));
  ensure_records();
  // An index past the watches in use names no watch, whatever its slot held before a reset.
  WATCH_TYPE& w = g_watch.watch[static_cast<size_t>(i - 1)];
  if (i > g_watch.nwatch || !w.used)
    DIAG_PRINT_ERROR(" Trying to stop inactive watch: " + fmt::list_int(i));
  // Totals grow over repeated intervals: runs of 2 s and 3 s leave 5 s.
  w.cputotal += TIME_CPU() - w.cpustart;
  w.clocktotal += TIME_JUL() - w.clockstart;
  w.running = false;
}

void WATCH_OUTPUT() {
  DIAG_PRINT_MESSAGE(" ");
  DIAG_PRINT_MESSAGE(" Watch Name                    Clock Time (sec)   CPU Time (sec)");
  for (int i = 1; i <= g_watch.nwatch; ++i) {
    const WATCH_TYPE& w = g_watch.watch[static_cast<size_t>(i - 1)];
    DIAG_PRINT_MESSAGE(" " + fixed(w.name, kNameLen) + fmt::F(w.clocktotal, 10, 4) + fmt::X(6) +
                       fmt::F(w.cputotal, 10, 4));
  }
}

void WATCH_DESTROY() {
  g_watch.watch.clear();
  g_watch.watch.shrink_to_fit();
  // With the count at zero, a later name lookup can't search the emptied vector; ensure_records
  // builds it again first.
  g_watch.nwatch = 0;
}

}  // namespace tqr
