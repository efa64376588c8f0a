// Builds GCTP's binary state-plane zone file from its text table (see data/gctp/README.md).
// Usage: gctp_zone_file <text table> <binary file>. Exit status 1, with the file and line named,
// when the table is malformed or a file cannot be read or written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Reads the whole table into memory, turns each group of four lines (one zone line, three lines of
// three numbers) into one fixed-size record, and collects the records in table order. Output
// starts only after every zone has parsed, so a malformed table leaves an existing binary file
// untouched. Any error goes through fail(), which ends the process.
constexpr std::size_t kRecord = 432;
constexpr std::size_t kNameWidth = 32;

// Lines count from 1; passing 0 leaves the line number out, for errors about a file as a whole.
[[noreturn]] void fail(const std::string& file, std::size_t line, const std::string& what) {
  std::cerr << "gctp_zone_file: " << file;
  if (line > 0) std::cerr << ", line " << line;
  std::cerr << ": " << what << '\n';
  std::exit(1);
}

// Three numbers written with a D (or E) exponent.
bool parse_numbers(std::string text, double* out) {
  // strtod does not accept a D exponent, so 1.5D+02 becomes 1.5E+02 first.
  for (char& c : text)
    if (c == 'D' || c == 'd') c = 'E';
  const char* p = text.c_str();
  for (int k = 0; k < 3; ++k) {
    char* end = nullptr;
    out[k] = std::strtod(p, &end);
    if (end == p) return false;
    p = end;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gctp_zone_file <text table> <binary file>\n";
    return 1;
  }
  const std::string in_name = argv[1], out_name = argv[2];
  std::ifstream in(in_name);
  if (!in) fail(in_name, 0, "cannot open the table");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  // Trailing blank lines would upset the multiple-of-four check; blank lines elsewhere still
  // count.
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos)
    lines.pop_back();
  if (lines.empty()) fail(in_name, 0, "the table is empty");
  if (lines.size() % 4 != 0) fail(in_name, lines.size(), "the table ends inside a zone (4 lines per zone)");

  std::vector<unsigned char> data;
  for (std::size_t k = 0; k < lines.size(); k += 4) {
    const std::string& head = lines[k];
    if (head.size() < 75 || head[39] < '0' || head[39] > '9')
      fail(in_name, k + 1, "zone line without projection id in column 40 and code in columns 72-75");
    const std::int32_t id = head[39] - '0';
    double values[9];
    for (int j = 0; j < 3; ++j)
      if (!parse_numbers(lines[k + 1 + j], values + 3 * j))
        fail(in_name, k + 2 + j, "expected three numbers");
    // Name, id and nine doubles fill 32 + 4 + 72 = 108 bytes; the other 324 stay zero. Numbers
    // keep the byte order of the machine running the tool.
    unsigned char rec[kRecord] = {};
    std::memcpy(rec, head.data(), kNameWidth);
    std::memcpy(rec + kNameWidth, &id, sizeof id);
    std::memcpy(rec + kNameWidth + sizeof id, values, sizeof values);
    data.insert(data.end(), rec, rec + kRecord);
  }

  const std::string tmp = out_name + ".tmp";
  {
    // The enclosing block closes the stream, flushing it before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) fail(tmp, 0, "cannot create the file");
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) fail(tmp, 0, "cannot write the file");
  }
  if (std::rename(tmp.c_str(), out_name.c_str()) != 0) fail(out_name, 0, "cannot replace the file");
  return 0;
}
