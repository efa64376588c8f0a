/*
 * Reads text files line by line through the stream buffer and builds free-format reads on top.
 * read_line does all the consuming and keeps the byte offsets; backspace and rewind move the
 * stream and those offsets together, so the next read_line agrees with both. A TextListReader
 * borrows the file and pulls further lines from it as its items need them. The two helpers at the
 * end open and close output files, reporting a failure through DIAG_PRINT_ERROR.
 */
#include "io/ascii_textfile.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

bool TextInFile::open(const std::string& path) {
  close();
  // Binary mode keeps every CR and makes the byte counts of read_line valid positions for seekg.
  in_.open(native_path(path), std::ios::binary);
  if (!in_.is_open()) return false;
  name_ = path;
  return true;
}

void TextInFile::close() {
  if (in_.is_open()) in_.close();
  in_.clear();
  name_.clear();
  line_ = 0;
  offset_ = 0;
  last_start_.reset();
}

bool TextInFile::read_line(std::string& line) {
  if (!in_.is_open()) return false;
  // A line ends at LF, CR LF or a lone CR (files saved with old Mac line ends).
  line.clear();
  std::streambuf* sb = in_.rdbuf();
  std::uint64_t used = 0;
  bool any = false;
  for (;;) {
    const int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    ++used;
    if (c == '\n') break;
    if (c == '\r') {
      // Peeks before consuming, so a lone CR leaves the next line's first byte in place: "a\r\nb"
      // uses 3 bytes, "a\rb" uses 2.
      if (sb->sgetc() == '\n') {
        sb->sbumpc();
        ++used;
      }
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  // A last line without a line end is still returned; only a read that got no byte reports the
  // end.
  if (!any) {
    in_.setstate(std::ios::eofbit);
    return false;
  }
  last_start_ = offset_;
  offset_ += used;
  // A file saved with a UTF-8 byte-order mark: the mark is not part of the first line.
  if (line_ == 0 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
  ++line_;
  return true;
}

bool TextInFile::read_item(std::string& item) {
  std::string line;
  for (;;) {
    if (!read_line(line)) return false;
    if (!trim(line).empty()) break;
  }
  item.clear();
  ListReader r{std::string_view(line)};
  if (!r.text(item)) item.clear();
  return true;
}

void TextInFile::backspace() {
  if (!last_start_ || !in_.is_open()) return;
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(*last_start_));
  offset_ = *last_start_;
  last_start_.reset();
  // Back at 0, read_line strips a byte-order mark again.
  --line_;
}

void TextInFile::rewind() {
  if (!in_.is_open()) return;
  in_.clear();
  in_.seekg(0);
  line_ = 0;
  offset_ = 0;
  last_start_.reset();
}

// ---------------------------------------------------------------- TextListReader

TextListReader::TextListReader(TextInFile& file) : file_(file) {
  std::string l;
  if (file_.read_line(l))
    line_.emplace(std::string_view(l));
  else
    state_ = State::End;
}

// Retries the read on following lines until it succeeds, meets a slash or fails. With lines "1 2"
// and "3 4", a third number comes from the second line and the 4 is lost with the reader. After
// any stop, later calls take no more lines.
template <class F>
bool TextListReader::item(F&& read) {
  if (state_ != State::Ok) return false;
  for (;;) {
    if (read(*line_)) return true;
    if (line_->slashed()) {
      slash_ = true;
      state_ = State::End;
      return false;
    }
    if (line_->failed()) {
      state_ = State::Error;
      return false;
    }
    // The line ran out of items: go on with the next one.
    std::string l;
    if (!file_.read_line(l)) {
      state_ = State::End;
      return false;
    }
    line_.emplace(std::string_view(l));
  }
}

bool TextListReader::text(std::string& out, size_t width) {
  return item([&](ListReader& r) { return r.text(out, width); });
}

bool TextListReader::real(float& out) {
  return item([&](ListReader& r) { return r.real(out); });
}

bool TextListReader::real(double& out) {
  return item([&](ListReader& r) { return r.real(out); });
}

bool TextListReader::integer(int& out) {
  return item([&](ListReader& r) { return r.integer(out); });
}

bool TextListReader::integer(long& out) {
  return item([&](ListReader& r) { return r.integer(out); });
}

void open_or_stop(std::ofstream& out, const std::string& file, std::ios::openmode mode) {
  out.open(native_path(file), mode);
  if (!out.is_open()) DIAG_PRINT_ERROR("Could not open file: ", file);
}

void close_or_stop(std::ofstream& out, const std::string& file) {
  out.close();
  // Buffered output may fail only when close flushes it; the state also keeps earlier write
  // errors.
  if (out.fail()) DIAG_PRINT_ERROR("Could not write file: ", file);
}

}  // namespace tqr
