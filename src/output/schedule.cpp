/*
 * Answers whether an output is due purely from the step times in g_time, keeping no record of what
 * was written. Both due tests compare the current and previous step times, each shifted by the
 * same slack.
 */
#include "output/schedule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flow/flow.h"

namespace tqr {

double schedule_slack(double sec) {
  return std::max(1.0e-3 * std::fabs(g_time.dtime8), 2.4e-7 * std::fabs(sec));
}

double schedule_previous() {
  const TIME_DEF& t = g_time;
  if (t.ntime <= 0) return -std::numeric_limits<double>::infinity();
  return t.timesec8 - t.dtime8;
}

bool schedule_due_at(double sec) {
  const double now = g_time.timesec8;
  const double slack = schedule_slack(sec);
  return sec <= now + slack && sec > schedule_previous() + slack;
}

bool schedule_due_every(double start, double every) {
  const double now = g_time.timesec8;
  const double prev = schedule_previous();
  const double slack = schedule_slack(now);
  if (now + slack < start) return false;
  if (!(every > 0.0)) return schedule_due_at(start);
  // Also catches the first step, before its infinite prev can reach the division below.
  if (prev + slack < start) return true;
  // Index of the last member at or before each step time.
  const double k_now = std::floor((now + slack - start) / every);
  const double k_prev = std::floor((prev + slack - start) / every);
  // With start 0 and every 10, a step from 24 to 32 moves the index from 2 to 3, so it is due.
  return k_now > k_prev;
}

bool schedule_on_steps(double every, double dt) {
  if (!(every > 0.0) || !(dt > 0.0)) return true;
  const double r = std::fmod(every, dt);
  const double slack = std::max(1.0e-3 * dt, 2.4e-7 * every);
  // The remainder can also fall just short of dt: fmod(0.3, 0.1) gives nearly 0.1, not 0.
  return r <= slack || dt - r <= slack;
}

}  // namespace tqr
