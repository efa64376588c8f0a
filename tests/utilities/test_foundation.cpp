// Foundation pieces: the 1-based array, fixed-width number formatting, message line forms and
// the free-format card reader.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "utilities/array.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

using namespace tqr;

TEST(Array, OneBasedAndFaceIndexFastest) {
  Array1<float> a(3, 1.5f);
  EXPECT_EQ(a.size(), 3);
  a(1) = 2.0f;
  EXPECT_EQ(a.data()[0], 2.0f);
  Array2<int> f(6, 4);  // (face, cell)
  f(2, 3) = 7;
  EXPECT_EQ(f.data()[(2 - 1) + (3 - 1) * 6], 7);
  Array1<int> z(0, 5, -1);
  EXPECT_EQ(z.lbound(), 0);
  EXPECT_EQ(z(0), -1);
#ifdef TQR_BOUNDS_CHECK
  EXPECT_THROW(a(4), std::out_of_range);
#endif
}

TEST(FortranFormat, EditDescriptorTable) {
  struct Case { std::string got, want; };
  const Case cases[] = {
      {fmt::F(3.14159, 8, 3), "   3.142"},
      {fmt::F(0.5, 5, 3), "0.500"},
      {fmt::F(0.5, 4, 3), ".500"},
      {fmt::F(-0.5, 5, 3), "-.500"},
      {fmt::F(-0.0001, 6, 2), "  0.00"},
      {fmt::F(12345.0, 4, 1), "****"},
      {fmt::F0(0.5, 3), ".500"},
      {fmt::F0(12.25, 2), "12.25"},
      {fmt::F0(-0.25, 2), "-.25"},
      {fmt::E(12.3, 10, 3), " 0.123E+02"},
      {fmt::E(1.23, 9, 3), "0.123E+01"},
      {fmt::E(-1.23, 9, 3), "-.123E+01"},
      {fmt::E(0.0, 10, 3), " 0.000E+00"},
      {fmt::ES(1.234567, 11, 5), "1.23457E+00"},
      {fmt::ES(-0.00123, 12, 3), "  -1.230E-03"},
      {fmt::ES(1.0e120, 11, 3), "  1.000+120"},
      {fmt::I(42, 5), "   42"},
      {fmt::I(123456, 4), "****"},
      {fmt::I0(-7), "-7"},
      {fmt::list_real(5.4f), "       5.400000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Diag, LineFormsOnConsoleAndFile) {
  tqrtest::StopGuard guard;
  std::remove(g_diag.dgfile.c_str());
  std::string out = tqrtest::capture_stdout([] {
    DIAG_PRINT_MESSAGE("Selection not available, make another selection");
    DIAG_PRINT_MESSAGE(" ", "*** Reading Hot Start File ***");
    DIAG_PRINT_WARNING("Something odd", "  detail   ");
    DIAG_PRINT_WARNING("   ", "after a blank first text");
  });
  const std::string want =
      " Selection not available, make another selection\n"
      "\n"
      " *** Reading Hot Start File ***\n"
      "\n"
      " WARNING: Something odd\n"
      "   detail\n"
      "\n"
      " WARNING: \n"  // the prefix keeps its blank, in the file too
      " after a blank first text\n";
  EXPECT_EQ(out, want);
  EXPECT_EQ(tqrtest::read_file(g_diag.dgfile), want);
  EXPECT_FALSE(diag_file().is_open());
}

TEST(Diag, ErrorClosesAnOpenFileAndStopsWithStatusOne) {
  tqrtest::StopGuard guard;
  std::remove(g_diag.dgfile.c_str());
  ASSERT_TRUE(diag_file().open_append());
  diag_file().write_line("summary line");
  int status = 0;
  std::string out = tqrtest::capture_stdout([&] {
    // A warning while a summary holds the file open leaves it open for the summary's next line.
    DIAG_PRINT_WARNING("During the summary");
    EXPECT_TRUE(diag_file().is_open());
    diag_file().write_line("next summary line");
    try {
      DIAG_PRINT_ERROR("Could not open file: ", "case.dat", "  File does not exist");
    } catch (const StopRequest& s) {
      status = s.status;
    }
  });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(diag_file().is_open());
  EXPECT_EQ(out,
            "\n WARNING: During the summary\n"
            "\n ERROR: Could not open file:\n case.dat\n   File does not exist\n");
  EXPECT_EQ(tqrtest::read_file(g_diag.dgfile),
            "summary line\n\n WARNING: During the summary\nnext summary line\n"
            "\n ERROR: Could not open file:\n case.dat\n   File does not exist\n");
}

// A note in force adds its lines after the stop's own (notes within notes in the order they were
// made); once it is gone, stops are as before; warnings never take it.
TEST(Diag, StopNotesFollowTheStopWhileInForce) {
  tqrtest::StopGuard guard;
  std::string out = tqrtest::stop_text([] {
    const StopNote outer({"  outer note"});
    const StopNote inner({"  inner note", "  its second line"});
    DIAG_PRINT_WARNING("a warning");
    DIAG_PRINT_ERROR("Cannot write the file: ", "  part.h5");
  });
  EXPECT_EQ(out,
            "\n WARNING: a warning\n"
            "\n ERROR: Cannot write the file:\n   part.h5\n   outer note\n   inner note\n   its second line\n");
  out = tqrtest::stop_text([] {
    { const StopNote gone({"  gone"}); }
    DIAG_PRINT_ERROR("Cannot write the file: ", "  part.h5");
  });
  EXPECT_EQ(out, "\n ERROR: Cannot write the file:\n   part.h5\n");
}

// Values in messages: as "%g" when that reads back, else with the digits that show where the value
// lies against a limit it was refused by.
TEST(Text, ExactTextShowsTheDigitsThatMatter) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{11500.01f, "11500.01"}, {-100000.5f, "-100000.5"}, {100000.1f, "100000.1"}, {11500.0f, "11500"},
               {1e30f, "1e+30"},       {0.05f, "0.05"},           {1e-45f, "1.4013e-45"}, {0.1, "0.1"},
               {1.0 / 3.0, "0.3333333333333333"}, {1e300, "1e+300"}};
  for (const auto& c : cases) EXPECT_EQ(exact_text(c.v), c.text) << c.text;
}

TEST(ListReader, TokensQuotesSlashesAndNumbers) {
  {
    ListReader r("BATHYMETRY_DATASET \"grid.h5\" 'Data sets/Depth' , 3");
    std::string name, file, path;
    int k = 0;
    EXPECT_TRUE(r.text(name, 37));
    EXPECT_EQ(name.size(), 37u);
    EXPECT_TRUE(r.text(file));
    EXPECT_TRUE(r.text(path));
    EXPECT_TRUE(r.integer(k));
    EXPECT_EQ(file, "grid.h5");
    EXPECT_EQ(path, "Data sets/Depth");
    EXPECT_EQ(k, 3);
  }
  {  // an unquoted slash ends the read; later items keep their values
    ListReader r("CARD 1025 kg/m^3 extra");
    std::string name, units = "keep", extra = "keep";
    float v = 0;
    EXPECT_TRUE(r.text(name));
    EXPECT_TRUE(r.real(v));
    EXPECT_TRUE(r.text(units));
    EXPECT_FALSE(r.text(extra));
    EXPECT_EQ(units, "kg");
    EXPECT_EQ(extra, "keep");
    EXPECT_TRUE(r.ended());
  }
  {  // a malformed number is an error, never a value
    ListReader r("X 1.2.3");
    std::string name;
    float v = 7.0f;
    r.text(name);
    EXPECT_FALSE(r.real(v));
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(v, 7.0f);
  }
  {  // doubled quote inside a quoted token, D exponent
    ListReader r("'it''s' 1.5D2");
    std::string s;
    double d = 0;
    EXPECT_TRUE(r.text(s));
    EXPECT_TRUE(r.real(d));
    EXPECT_EQ(s, "it's");
    EXPECT_DOUBLE_EQ(d, 150.0);
  }
}

TEST(CardFile, FileReadsContinueOverLinesAndBackspace) {
  CardFile f;
  f.assign({"DEBUG_MODE", "", "NEXT_CARD ON", "LAST 1"});
  std::string name;
  ASSERT_TRUE(f.read_card_name(name));
  EXPECT_EQ(rtrim(name), "DEBUG_MODE");
  f.backspace();
  ListReader r(f);
  std::string card, value;
  EXPECT_TRUE(r.text(card, 37));
  EXPECT_TRUE(r.text(value, 37));
  EXPECT_EQ(rtrim(value), "NEXT_CARD");
  EXPECT_EQ(f.line_number(), 3u);  // the value line was consumed
  ASSERT_TRUE(f.read_card_name(name));
  EXPECT_EQ(rtrim(name), "LAST");
  EXPECT_FALSE(f.read_card_name(name));
}

// A grid file's lines are as many as its cells: closing gives their storage back, and the unit
// opens again as new.
TEST(CardFile, CloseReleasesTheTextAndTheUnitOpensAgain) {
  tqrtest::TempDir dir;
  std::string text;
  for (int k = 0; k < 5000; ++k) text += "10.0\n";
  const std::string path = dir.write("big.txt", text);
  CardFile f;
  ASSERT_TRUE(f.open(path));
  EXPECT_EQ(f.lines().size(), 5000u);
  f.close();
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(f.lines().capacity(), 0u);
  f.assign({"A 1", "B 2"});
  std::string name;
  ASSERT_TRUE(f.read_card_name(name));
  EXPECT_EQ(rtrim(name), "A");
  EXPECT_EQ(f.lines().size(), 2u);
}
