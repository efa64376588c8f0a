// Card files held as lines with a read position, and the free-format (list-directed) reader.
//
// A CardFile stands for an open card-format unit (77: the run's card files, 88: a card file a
// module opened itself, 5: the console). The card loop reads one line at a time; a module's card
// reader steps back one line and reads the same line again with a ListReader.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace tqr {

class CardFile {
 public:
  // Loads the whole file; false when it cannot be opened.
  bool open(const std::string& path);
  // Reads lines on demand from a stream (console input).
  void attach(std::istream& in, const std::string& name = "console");
  // Uses the given lines as the file (tests and in-memory cards).
  void assign(std::vector<std::string> lines, const std::string& name = "cards");
  void close();
  bool is_open() const { return open_; }
  // True for a unit that reads a stream (the console): it cannot step back over typed lines.
  bool is_stream() const { return in_ != nullptr; }

  // Next line into `line`; false at the end of the file.
  bool read_line(std::string& line);
  // Reads the next line's first token as a card name of 37 characters (blank-padded). False at
  // the end of the file. A line whose first token cannot be read yields a blank name.
  bool read_card_name(std::string& name);
  // Steps back over the last line read (no effect at the start).
  void backspace();
  void rewind() { pos_ = 0; }
  bool at_end();

  // 1-based number of the last line read (0 before the first).
  size_t line_number() const { return pos_; }
  const std::string& name() const { return name_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  bool fetch();
  std::vector<std::string> lines_;
  size_t pos_ = 0;
  std::istream* in_ = nullptr;
  std::string name_;
  bool open_ = false;
};

// The card-format units of the run, by Fortran-style unit number (77, 88, 5, ...). Unit 5 is
// the console: attached to standard input when first asked for.
CardFile& card_unit(int unit);

// Free-format reader over one line (buffer reads) or over a CardFile from its current position
// (file reads, which continue over following lines until every item is filled).
//
// Items are read in order; after the first item that cannot be read (no token left, a slash, or
// a malformed number) every later item fails too and keeps its previous value.
class ListReader {
 public:
  explicit ListReader(std::string_view line);
  explicit ListReader(CardFile& file);

  bool text(std::string& out, size_t width = 0);  // width 0: no cut / pad
  // As text, but an unquoted word keeps a slash between two of its characters ("kg/m^3",
  // "m^3/s"): a units word. A slash at the start or end of the word still ends the read.
  bool unit_word(std::string& out, size_t width = 0);
  bool real(float& out);
  bool real(double& out);
  bool integer(int& out);
  bool integer(long& out);
  bool logical(bool& out);
  // Reads one token as a text and discards it.
  bool skip();

  bool ok() const { return state_ == State::Ok; }
  bool ended() const { return state_ == State::End; }   // ran out of tokens or met a slash
  bool slashed() const { return slash_; }                 // the read was ended by a slash
  bool failed() const { return state_ == State::Error; }  // a malformed item
  // The last item read was a null value (an empty field between two commas): left unchanged.
  bool last_null() const { return last_null_; }

 private:
  enum class State { Ok, End, Error };
  // Next token; false (state set) when none. `quoted` tells a quoted token. A null value
  // (two commas in a row) gives null = true and leaves the item unchanged.
  bool next(std::string& tok, bool& null);
  bool more_input();
  std::string buf_;
  size_t p_ = 0;
  CardFile* file_ = nullptr;
  State state_ = State::Ok;
  bool after_value_ = false;  // a value separator is pending (comma handling)
  bool slash_ = false;
  bool inner_slash_ = false;  // the token being read may hold a slash between two characters
  bool last_null_ = false;
};

// Strict numeric parsing used by the reader: a whole token must be a decimal number (Fortran
// forms with D exponents accepted) within the range of the receiving type.
bool parse_real(std::string_view tok, double& out);
bool parse_int(std::string_view tok, long& out);

}  // namespace tqr
