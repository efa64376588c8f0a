#include "utilities/cardfile.h"

#include <cctype>
#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>

#include "utilities/text.h"

namespace tqr {

// ---------------------------------------------------------------- CardFile

bool CardFile::open(const std::string& path) {
  close();
  std::ifstream f(native_path(path), std::ios::binary);
  if (!f) return false;
  // Lines end at LF, CR LF or a lone CR.
  std::string l;
  while (std::getline(f, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    size_t from = 0;
    for (size_t cr = l.find('\r'); cr != std::string::npos; cr = l.find('\r', from)) {
      lines_.push_back(l.substr(from, cr - from));
      from = cr + 1;
    }
    lines_.push_back(from == 0 ? l : l.substr(from));
  }
  // A card file saved as UTF-8 by some editors starts with a byte-order mark; it is not part of
  // the first card's name.
  if (!lines_.empty() && lines_[0].starts_with("\xEF\xBB\xBF")) lines_[0].erase(0, 3);
  name_ = path;
  open_ = true;
  return true;
}

void CardFile::attach(std::istream& in, const std::string& name) {
  close();
  in_ = &in;
  name_ = name;
  open_ = true;
}

void CardFile::assign(std::vector<std::string> lines, const std::string& name) {
  close();
  lines_ = std::move(lines);
  name_ = name;
  open_ = true;
}

void CardFile::close() {
  // The text is released, not only emptied: a grid file's lines are as many as its cells.
  std::vector<std::string>().swap(lines_);
  pos_ = 0;
  in_ = nullptr;
  open_ = false;
  name_.clear();
}

bool CardFile::fetch() {
  if (!in_) return false;
  std::string l;
  if (!std::getline(*in_, l)) return false;
  if (!l.empty() && l.back() == '\r') l.pop_back();
  lines_.push_back(l);
  return true;
}

bool CardFile::read_line(std::string& line) {
  if (pos_ >= lines_.size() && !fetch()) return false;
  line = lines_[pos_++];
  return true;
}

bool CardFile::read_card_name(std::string& name) {
  // A free-format read passes over empty lines to the first line holding a token.
  std::string line;
  for (;;) {
    if (!read_line(line)) return false;
    if (!trim(line).empty()) break;
  }
  std::string tok;
  ListReader r{std::string_view(line)};
  if (!r.text(tok, 37)) tok = std::string(37, ' ');
  name = tok;
  return true;
}

void CardFile::backspace() {
  if (pos_ > 0) --pos_;
}

bool CardFile::at_end() { return pos_ >= lines_.size() && !fetch(); }

CardFile& card_unit(int unit) {
  static std::map<int, CardFile> units;
  CardFile& f = units[unit];
  if (unit == 5 && !f.is_open()) f.attach(std::cin, "console");
  return f;
}

// ---------------------------------------------------------------- numbers

bool parse_real(std::string_view tok, double& out) {
  std::string s(tok);
  if (s.empty()) return false;
  for (char& c : s)
    if (c == 'd' || c == 'D' || c == 'q' || c == 'Q') c = 'e';
  // Shape check: [sign] digits [. digits] [e [sign] digits], at least one digit in the mantissa.
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t mant = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++mant;
  const long intdigits = static_cast<long>(mant);
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++mant;
  }
  if (mant == 0) return false;
  long ex = 0;  // decimal exponent, saturated
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool neg = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t ed = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      if (ex < 100000) ex = ex * 10 + (s[i] - '0');
      ++i, ++ed;
    }
    if (ed == 0) return false;
    if (neg) ex = -ex;
  }
  if (i != s.size()) return false;
  // strtod raises the overflow flag on a number beyond double range; with floating-point traps
  // on that would end the program instead of rejecting the token. A number that may be that
  // large (below 10^(integer digits + exponent)) is converted with traps held.
  const bool may_overflow = intdigits + ex > 300;
  fenv_t env;
  if (may_overflow) feholdexcept(&env);
  errno = 0;
  double v = std::strtod(s.c_str(), nullptr);
  if (may_overflow) fesetenv(&env);
  if (std::isinf(v)) return false;  // overflow is a bad number, not infinity
  out = v;
  return true;
}

bool parse_int(std::string_view tok, long& out) {
  std::string s(tok);
  size_t i = 0;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) ++i;
  if (i >= s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
  errno = 0;
  out = std::strtol(s.c_str(), nullptr, 10);
  return errno == 0;
}

// ---------------------------------------------------------------- ListReader

ListReader::ListReader(std::string_view line) : buf_(line) {}

ListReader::ListReader(CardFile& file) : file_(&file) {
  if (!file_->read_line(buf_)) state_ = State::End;
}

bool ListReader::more_input() {
  if (!file_) return false;
  std::string l;
  if (!file_->read_line(l)) return false;
  buf_ = l;
  p_ = 0;
  after_value_ = false;
  return true;
}

static bool sep_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool ListReader::next(std::string& tok, bool& null) {
  null = false;
  last_null_ = false;
  if (state_ != State::Ok) return false;
  for (;;) {
    while (p_ < buf_.size() && sep_blank(buf_[p_])) ++p_;
    if (p_ >= buf_.size()) {
      if (!more_input()) {
        state_ = State::End;
        return false;
      }
      continue;
    }
    char c = buf_[p_];
    if (c == ',') {
      ++p_;
      if (!after_value_) {  // ",," or a leading comma: a null value
        null = true;
        last_null_ = true;
        return true;
      }
      after_value_ = false;
      continue;
    }
    if (c == '/') {
      state_ = State::End;
      slash_ = true;
      return false;
    }
    tok.clear();
    if (c == '"' || c == '\'') {
      char q = c;
      ++p_;
      for (;;) {
        if (p_ >= buf_.size()) break;  // unterminated: the token runs to the end of the line
        if (buf_[p_] == q) {
          if (p_ + 1 < buf_.size() && buf_[p_ + 1] == q) {
            tok += q;
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        tok += buf_[p_++];
      }
    } else {
      while (p_ < buf_.size() && !sep_blank(buf_[p_]) && buf_[p_] != ',') {
        if (buf_[p_] == '/') {
          const bool inner = inner_slash_ && !tok.empty() && p_ + 1 < buf_.size() && !sep_blank(buf_[p_ + 1]) &&
                             buf_[p_ + 1] != ',' && buf_[p_ + 1] != '/' && buf_[p_ + 1] != '!' && buf_[p_ + 1] != '#';
          if (!inner) break;
        }
        tok += buf_[p_++];
      }
    }
    after_value_ = true;
    return true;
  }
}

bool ListReader::text(std::string& out, size_t width) {
  std::string tok;
  bool null = false;
  if (!next(tok, null)) return false;
  if (null) return true;
  out = width ? fixed(tok, width) : tok;
  return true;
}

bool ListReader::unit_word(std::string& out, size_t width) {
  inner_slash_ = true;
  const bool got = text(out, width);
  inner_slash_ = false;
  return got;
}

bool ListReader::real(double& out) {
  std::string tok;
  bool null = false;
  if (!next(tok, null)) return false;
  if (null) return true;
  double v;
  if (!parse_real(tok, v)) {
    state_ = State::Error;
    return false;
  }
  out = v;
  return true;
}

bool ListReader::real(float& out) {
  double v = out;
  if (!real(v)) return false;
  if (std::fabs(v) > FLT_MAX) {  // out of single-precision range: a bad number, not infinity
    state_ = State::Error;
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

bool ListReader::integer(long& out) {
  std::string tok;
  bool null = false;
  if (!next(tok, null)) return false;
  if (null) return true;
  long v;
  if (!parse_int(tok, v)) {
    state_ = State::Error;
    return false;
  }
  out = v;
  return true;
}

bool ListReader::integer(int& out) {
  long v = out;
  if (!integer(v)) return false;
  if (v < INT_MIN || v > INT_MAX) {  // too large for the item: a bad number, not a wrapped one
    state_ = State::Error;
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

bool ListReader::logical(bool& out) {
  std::string tok;
  bool null = false;
  if (!next(tok, null)) return false;
  if (null) return true;
  std::string t = upper(tok);
  if (!t.empty() && t[0] == '.') t = t.substr(1);
  if (!t.empty() && t[0] == 'T') {
    out = true;
    return true;
  }
  if (!t.empty() && t[0] == 'F') {
    out = false;
    return true;
  }
  state_ = State::Error;
  return false;
}

bool ListReader::skip() {
  std::string t;
  return text(t);
}

}  // namespace tqr
