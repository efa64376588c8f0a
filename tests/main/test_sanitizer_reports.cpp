// The tests' check for sanitizer reports in the output of a program they start (make sanitize).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

// A report fails the test even when the test expects the program to fail: an address report, a
// leak report and an undefined-behaviour report; the program's own error messages do not.
TEST(SanitizerReports, AReportInAStartedProgramsOutputFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(tqrtest::expect_no_sanitizer_report(
                              "Reading cards\n==4711==ERROR: AddressSanitizer: heap-use-after-free on address "
                              "0x602000000010\n"),
                          "sanitizer report");
  EXPECT_NONFATAL_FAILURE(
      tqrtest::expect_no_sanitizer_report("==4711==ERROR: LeakSanitizer: detected memory leaks\n"),
      "sanitizer report");
  EXPECT_NONFATAL_FAILURE(tqrtest::expect_no_sanitizer_report(
                              "src/flow/a.cpp:3:52: runtime error: signed integer overflow: 1 + 2147483647\n"),
                          "sanitizer report");
  tqrtest::expect_no_sanitizer_report(
      "ERROR: Could not create scalar dataset:\n   File: basin_eta.h5\nInvalid Card Specification:\n");
}

}  // namespace
