// Timing of scheduled outputs (time lists, save points, observation cells, statistics window ends,
// hot-start files): an output scheduled at time t is written once, at the first step whose time
// is at or after t. Implicit and explicit runs share the rule.
//
// A step at time `now` takes the scheduled times in (previous step, now], each end widened by a
// slack that covers the rounding of card times kept in single precision, far below one step.
// The start-time call (before the first step) takes every time up to the start. Since the due
// test depends only on the step times, a continued run fires exactly where the uninterrupted one
// would.
#pragma once

namespace tqr {

// Slack of the due test at model time `sec` (s): 1e-3 of a step, at least the single-precision
// rounding of `sec`.
double schedule_slack(double sec);
// Model time of the step before the current one (s); minus infinity before the first step.
double schedule_previous();
// True when an output scheduled at `sec` (s) is due at this step.
bool schedule_due_at(double sec);
// True when a member of the series start + k * every (k = 0, 1, ...) is due at this step;
// `every` <= 0 gives the start alone.
bool schedule_due_every(double start, double every);
// True when `every` (s) is a whole number of steps of `dt` (s) within the slack: the summary
// names the step times of the other intervals.
bool schedule_on_steps(double every, double dt);

}  // namespace tqr
