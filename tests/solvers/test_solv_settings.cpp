// Linear-solver settings: defaults, names and the settings block.
#include <gtest/gtest.h>

#include "solvers/solvers.h"
#include "utilities/cardfile.h"

using namespace tqr;

namespace {

TEST(SolverSettings, Defaults) {
  const SOLV_DEF saved = g_solv;
  // Both fields start from values that differ from the defaults, so the checks below pass only if
  // SOLV_DEFAULT really writes them.
  g_solv.isolv = 7;
  g_solv.convstat = 0;
  SOLV_DEFAULT();
  EXPECT_EQ(g_solv.isolv, 4);
  EXPECT_EQ(g_solv.convstat, 1);
  EXPECT_EQ(g_solv.ilufill, 8);
  EXPECT_FLOAT_EQ(g_solv.iludroptol, 0.001f);
  EXPECT_FLOAT_EQ(g_solv.ilupermtol, 0.5f);
  const char* names[9] = {"ADI", "GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR", "BICGSTAB", "GMRES",
                          "HYBRID", "SIP", "ICCG", "ICCGSTAB"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(g_solv.solvnames[i].size(), 32u);
    // Stored names are padded with blanks to 32 characters; for "ADI" the last non-blank is at 2,
    // so substr keeps 3.
    EXPECT_EQ(g_solv.solvnames[i].substr(0, g_solv.solvnames[i].find_last_not_of(' ') + 1), names[i]);
    EXPECT_EQ(solver_name(i), names[i]);
    EXPECT_EQ(solver_index(std::string(names[i]) + "   "), i);
  }
  // Lookup is case-sensitive, and an unknown name gives -1.
  EXPECT_EQ(solver_index("gmres"), -1);
  EXPECT_EQ(solver_name(9), "");
  const float relax[5] = {0.8f, 1.0f, 0.8f, 0.8f, 0.8f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(g_solv.solvset[i].relax, relax[i]);
    EXPECT_EQ(g_solv.solvset[i].isolv, 0);
    EXPECT_EQ(g_solv.solvset[i].maxit, 0);
  }
  // g_solv is global, so later tests would see these changes; EXPECT checks don't return early, so
  // a failed one still reaches this restore.
  g_solv = saved;
}

TEST(SolverSettings, BlockReadsUpToItsEnd) {
  CardFile& cf = card_unit(88);
  cf.assign({"MATRIX_SOLVER BICGSTAB", "! comment", "RELAXATION 0.7", "SOR 1.4", "ITERATIONS 12",
             "SOLVER_TYPE NOPE", "SOLVER_END", "ITERATIONS 99"});
  SOLV_TYPE rec;
  SOLV_BLOCK(88, rec);
  // BICGSTAB has index 3, and the later NOPE card must not disturb it.
  EXPECT_EQ(rec.isolv, 3);
  EXPECT_FLOAT_EQ(rec.relax, 0.7f);
  EXPECT_FLOAT_EQ(rec.sorconst, 1.4f);
  EXPECT_EQ(rec.maxit, 12);
  EXPECT_EQ(rec.maxit0, 12);
  EXPECT_EQ(cf.line_number(), 7u);  // the line after the block is left unread
  cf.close();
}

TEST(SolverSettings, BlockEndsAfterTenLines) {
  std::vector<std::string> lines(10, "OTHER 1");
  lines.push_back("ITERATIONS 5");
  CardFile& cf = card_unit(88);
  cf.assign(lines);
  SOLV_TYPE rec;
  SOLV_BLOCK(88, rec);
  EXPECT_EQ(rec.maxit, 0);
  EXPECT_EQ(cf.line_number(), 10u);
  cf.close();
}

}  // namespace
