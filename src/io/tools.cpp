/*
 * Runs the Tools menu: it shows the choices, reads a number and hands control to the chosen tool,
 * then clears the console and starts again. One session object lives through the loop and goes to
 * each tool by reference, so a reference time set by one is there for the next. The two date
 * conversions are done here as well. Input that ends at the menu closes the program normally,
 * while inside a tool it is reported as an error.
 */
#include "io/tools.h"

#include <unistd.h>

#include <iostream>

#include "io/tools_common.h"
#include "modeldata/voqa_calls.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/stop.h"

namespace tqr {

using namespace tools;

namespace {

// Must be the unit that tools_common.cpp reads answers from, because skip_empty_lines puts a line
// back there for CARD_DATETIME to take.
constexpr int kConsoleUnit = 5;

void show_menu() {
  const std::string stars(65, '*');
  plain(stars);
  plain("Make a choice from the following TQR Tools");
  plain("1 - Print RT_JULIAN/REFTIME corresponding to actual date");
  plain("2 - Print actual date corresponding to RT_JULIAN/REFTIME");
  plain("3 - Read WSE Dataset and output a Max WSE dataset for all times");
  plain("4 - Take multiple solution datasets and merge into one file");
  plain("5 - Extract data for one cell from mult. datasets to text file");
  plain("9 - Exit");
  plain(stars);
  plain("");
}

void end_of_tool() {
  formatted("Press <enter> key to continue.");
  pause();
  plain("");
}

// Runs one tool. Console input that ends inside a tool leaves it unfinished: an error stop.
template <class F>
void run_tool(F&& tool) {
  try {
    tool();
  } catch (const InputEnded&) {
    DIAG_PRINT_ERROR("Console input ended before an answer was given");
  }
  CLEAR_SCREEN();
}

}  // namespace

void CLEAR_SCREEN() {
  // Only a terminal is cleared; redirected output keeps every line.
  if (isatty(STDOUT_FILENO)) std::cout << "\033[2J\033[H" << std::flush;
}

void TQR_DATE2REFTIME(TOOLS_SESSION& s) {
  formatted("Enter date (yyyy-mm-dd hh:mm:ss)");
  // CARD_DATETIME reads the console unit itself, so blank lines are dropped first and the date
  // line is left unread for it.
  skip_empty_lines();
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  CARD_DATETIME(kConsoleUnit, year, month, day, hour, minute, second);
  VqStatus st = 0;
  VQ_CALENDAR_TO_JULIAN(1, year, month, day, hour, minute, second, s.reftime, st);
  plain("");
  if (st < 0)
    formatted("Could not convert the date to a reference time");
  else
    formatted("RT_JULIAN date is: " + fmt::F0(s.reftime, 6));
  end_of_tool();
}

void TQR_REFTIME2DATE(TOOLS_SESSION& s) {
  plain("Enter reference time:");
  double reftime = 0.0;
  // An answer that is no number is asked for again; the end of input leaves the loop through
  // InputEnded, which run_tool catches.
  while (!answer_double(reftime)) {
    formatted("The reference time is a number, try again");
    plain("Enter reference time:");
  }
  s.reftime = reftime;
  int era = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  VqStatus st = 0;
  VQ_JULIAN_TO_CALENDAR(era, year, month, day, hour, minute, second, s.reftime, st);
  plain("");
  if (st < 0) {
    formatted("Could not convert the reference time to a date");
  } else {
    // Padding with zeros to full width keeps the columns fixed, as in 2021-03-07 09:05:00.
    formatted("Calendar date is: " + fmt::I(year, 4, 4) + "-" + fmt::I(month, 2, 2) + "-" +
              fmt::I(day, 2, 2) + " " + fmt::I(hour, 2, 2) + ":" + fmt::I(minute, 2, 2) + ":" +
              fmt::I(second, 2, 2));
  }
  end_of_tool();
}

void TQR_TOOLS_DIALOG(TOOLS_SESSION session) {
  for (;;) {
    show_menu();
    int choice = 0;
    for (;;) {
      bool number = false;
      try {
        number = answer_int(choice);
      } catch (const InputEnded&) {
        stop_program(0);  // the end of input closes the menu like choice 9
      }
      if (number && ((choice >= 1 && choice <= 5) || choice == 9)) break;
      DIAG_PRINT_MESSAGE("Selection not available, make another selection");
    }
    switch (choice) {
      case 1: run_tool([&] { TQR_DATE2REFTIME(session); }); break;
      case 2: run_tool([&] { TQR_REFTIME2DATE(session); }); break;
      case 3: run_tool([&] { TQR_MAXWSE(session); }); break;
      case 4: run_tool([&] { MULTIDATASETS_TOONE(session); }); break;
      case 5: run_tool([&] { EXTRACTMULTIDATASETS_TOTEXT(session); }); break;
      // The loop above lets through only 1 to 5 and 9, so this is the exit.
      default: stop_program(0);
    }
  }
}

}  // namespace tqr
