// Sequential text input and output for the data-file readers and writers: a file read line by line from disk (so large
// dataset and step files are never held in memory whole), and free-format reads over it.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "utilities/cardfile.h"

namespace tqr {

class TextInFile {
 public:
  // Opens the file for reading; false when it does not exist or cannot be read.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return in_.is_open(); }
  const std::string& name() const { return name_; }

  // Next line (without its line end) into `line`; false at the end of the file.
  bool read_line(std::string& line);
  // Reads the first free-format item of the next line that holds one (empty lines are passed
  // over); the item is a word, a number or a quoted text. A line whose first item cannot be read
  // (it starts with a slash) yields an empty item. False at the end of the file.
  bool read_item(std::string& item);
  // Steps back over the last line read, so that it is read again (one level only).
  void backspace();
  void rewind();
  // Number of the last line read (1-based; 0 before the first).
  long line_number() const { return line_; }

 private:
  std::ifstream in_;
  std::string name_;
  long line_ = 0;
  std::uint64_t offset_ = 0;                 // byte offset of the next line
  std::optional<std::uint64_t> last_start_;  // byte offset of the last line read
};

// Opens a text file for writing with the given mode; a failure stops the run naming the file.
void open_or_stop(std::ofstream& out, const std::string& file, std::ios::openmode mode);
// Closes it; a failed write stops the run naming the file.
void close_or_stop(std::ofstream& out, const std::string& file);

// Free-format (list-directed) read over a TextInFile, in the manner of ListReader's file reads:
// it starts on the next line and goes on over as many lines as its items need; the rest of the
// last line read is skipped. A slash ends the read, leaving the remaining items unchanged.
class TextListReader {
 public:
  explicit TextListReader(TextInFile& file);

  bool text(std::string& out, size_t width = 0);
  bool real(float& out);
  bool real(double& out);
  bool integer(int& out);
  bool integer(long& out);

  // The read went well so far, or a slash ended it (which is not an error).
  bool good() const { return state_ == State::Ok || slash_; }
  bool slashed() const { return slash_; }
  // A malformed item (not a number where one was asked for); otherwise the input ran out.
  bool failed() const { return state_ == State::Error; }
  // The last item read was an empty field (two commas in a row) and was left unchanged.
  bool last_null() const { return line_ && line_->last_null(); }

 private:
  enum class State { Ok, End, Error };
  template <class F>
  bool item(F&& read);
  TextInFile& file_;
  std::optional<ListReader> line_;
  State state_ = State::Ok;
  bool slash_ = false;
};

}  // namespace tqr
