// The user's guide names every card that the start-up card pass takes. The candidates are the
// upper-case words between double quotes in the model's sources; each is offered alone to the
// card readers, as the card pass offers a card file's line, and a card a reader takes (or stops
// on for want of its values) must appear in docs/USER_GUIDE.md as a whole word.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "main/registry.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/stop.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Upper-case quoted words of the sources: card names and many other words.
std::set<std::string> candidates() {
  std::set<std::string> out;
  const std::regex word("\"([A-Z][A-Z0-9_\\-]{2,})\"");
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TQR_SOURCE_DIR) / "src")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    const std::string text = read_text(e.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
      out.insert((*it)[1].str());
  }
  return out;
}

// The reader of the card pass that takes `card` offered alone on a line (empty for none).
std::string reader_of(const std::string& card) {
  for (const tqr::CardReader& r : tqr::card_chain()) {
    tqr::run_stage(tqr::defaults_stage());
    tqr::CardFile& cf = tqr::card_unit(77);
    cf.assign({card}, "case.tqcards");
    std::string name;
    if (!cf.read_card_name(name)) return "";
    bool found = false;
    tqrtest::capture_stdout([&] {
      try {
        found = r.read(name);
      } catch (const tqr::StopRequest&) {
        found = true;  // the reader took the card and stopped for want of its values
      }
    });
    if (found) return r.name;
  }
  return "";
}

bool whole_word(const std::string& text, const std::string& w) {
  auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
  for (size_t at = text.find(w); at != std::string::npos; at = text.find(w, at + 1)) {
    const bool left = at == 0 || !part(text[at - 1]);
    const bool right = at + w.size() >= text.size() || !part(text[at + w.size()]);
    if (left && right) return true;
  }
  return false;
}

TEST(UserGuide, EveryCardTheReadersTakeIsNamedInTheGuide) {
  const tqrtest::StopGuard guard;
  const std::string guide = read_text(fs::path(TQR_SOURCE_DIR) / "docs" / "USER_GUIDE.md");
  ASSERT_FALSE(guide.empty());
  std::vector<std::string> cards, missing;
  std::map<std::string, std::vector<std::string>> by_reader;
  for (const std::string& c : candidates()) {
    const std::string reader = reader_of(c);
    if (reader.empty()) continue;
    cards.push_back(c);
    by_reader[reader].push_back(c);
    if (!whole_word(guide, c)) missing.push_back(c);
  }
  // The index of the guide's card reference, generated from the same scan: one line per reader.
  const fs::path index_file = fs::temp_directory_path() / "tqr2d_card_index.md";
  {
    std::ofstream index(index_file);
    for (const auto& [reader, names] : by_reader) {
      index << "| " << reader << " |";
      for (size_t k = 0; k < names.size(); ++k) index << (k ? ", " : " ") << "`" << names[k] << "`";
      index << " |\n";
    }
  }
  // The readers take a good many cards: the scan found them.
  EXPECT_GT(cards.size(), 300u);
  std::string list;
  for (const auto& m : missing) list += m + "\n";
  EXPECT_TRUE(missing.empty()) << missing.size() << " cards are not in docs/USER_GUIDE.md (the index rows of every "
                               << "card are in " << index_file.string() << "):\n"
                               << list;
}

}  // namespace
