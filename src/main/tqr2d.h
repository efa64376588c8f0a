// The program entry: version record, banner, command line, run mode and dispatch.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace tqr {

// The whole program: returns the process exit status of a normal end (error stops exit inside).
int TQR2D(int argc, char** argv);

// Version, build date and platform of this build into g_run.
void SET_VERSION_RECORD();
// Creates ./TQR_DIAG.txt afresh and writes the start-up banner to the console and to it.
void PRINT_HEADER();
// The banner lines, as PRINT_HEADER writes them.
std::vector<std::string> HEADER_LINES();

// Reads the command line (`args` without the program name) and asks on `in` for whatever it
// leaves open; settles the run mode and the run's file names in g_run, g_steer and g_diag.
void GET_COM_ARG(const std::vector<std::string>& args, std::istream& in);
void GET_COM_ARG(const std::vector<std::string>& args);  // asks on standard input
// "-h"/"--help" prints the usage, "--version" the banner's version line; true when one was
// given (the program then ends with status 0 before the banner).
bool INFO_OPTION(const std::vector<std::string>& args);

// Hands a flow run to the implicit (0) or explicit (1) driver; any other scheme stops the run.
void FLOW_SCHEME_DISPATCH(int nfsch);

// The allocator's tunables (the value of GLIBC_TUNABLES, null when unset) with the one that puts
// the heap on transparent huge pages added after them; empty when they name that tunable already.
std::string tunables_with_huge_pages(const char* given);

}  // namespace tqr
