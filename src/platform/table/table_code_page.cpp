// table_code_page.cpp: the driver byte, the .cpg beside the table, or the setting.
#include "table_code_page.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "code_page.h"
#include "dbf_table.h"
#include "fault.h"
#include "new_file.h"
#include "os_replace.h"
#include "os_files.h"
#include "os_path.h"
#include "table_files.h"

namespace qv {
namespace {

// Settles the code page in which a table's text is read, and carries that choice over to a table
// made from another. table_encoding asks the driver byte, then the .cpg text, then the environment
// variable; table_code_page and screen_code_page pass its answer on, and describe_table_encoding
// words it. The .cpg texts stay in one static map keyed by table path, shared by table_encoding
// and carry_cpg, so a path must be spelled the same way to meet its entry.
int setting() {
  const char* text = std::getenv(kCodePageVariable);
  if (!text || !*text) return 0;
  const std::string s(text);
  int n = 0;
  // Five digits at most keep n within 99999, so it cannot overflow. After the first character that
  // is no digit the flag stays false and n stops growing: " 850" fails here, while "12520" passes
  // and is refused by known_code_page.
  bool digits = s.size() <= 5;
  for (char c : s) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) n = n * 10 + (c - '0');
  }
  if (!digits || !known_code_page(n))
    throw Fault(std::string(kCodePageVariable) + "=" + s +
                ": not a code page this program reads (" + code_pages_with_drivers() +
                ", 28591-28599, 28603, 28605, 65001)");
  return n;
}

constexpr std::uint64_t kCpgMostBytes = 256;  // a longer file names no encoding

// The .cpg texts read so far, by table path: a table's .cpg is read once, since the program
// reads many fields of one table; carry_cpg forgets the table it writes one for.
std::map<std::string, std::string>& cpg_read() {
  static std::map<std::string, std::string> read;
  return read;
}

// The .cpg beside a table: its base name and ".cpg", in whatever case the folder holds it.
std::string cpg_path_of(const std::string& table_path) {
  const std::string leaf = file_name_of(table_path);
  const auto dot = leaf.rfind('.');
  // The dot is sought in the last part only, so a dot in a folder name cuts nothing. For
  // "dir/T.DBF" the length is 9 - 5 + 1 = 5, which leaves "dir/T"; without a dot the whole path
  // stays.
  const std::string base = table_path.substr(
      0, table_path.size() - leaf.size() + (dot == std::string::npos ? leaf.size() : dot));
  return resolve_path(base + ".cpg");
}

// The .cpg's text (first line, blanks trimmed), or "" when the table has none.
std::string cpg_text(const std::string& table_path) {
  std::map<std::string, std::string>& read = cpg_read();
  // An empty text is kept too, so a table without a .cpg is looked up on the disk once.
  if (const auto it = read.find(table_path); it != read.end()) return it->second;
  const std::string cpg = cpg_path_of(table_path);
  std::string text;
  if (is_regular_file(cpg) && file_size(cpg) <= kCpgMostBytes)
    if (const auto whole = read_whole_file(cpg))
      text = whole->substr(0, whole->find_first_of("\r\n"));
  const auto first = text.find_first_not_of(" \t");
  // An empty or all-blank line must not reach substr with npos. " KOI8-R " has first = 1 and last
  // = 6, so 6 characters are kept.
  text = first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(" \t") - first + 1);
  return read[table_path] = text;
}

std::string page_name(int code_page) {
  if (code_page == kUtf8CodePage) return "UTF-8";
  if (code_page > 28590 && code_page < 28606)
    return "ISO-8859-" + std::to_string(code_page - 28590);
  return std::to_string(code_page);
}

}  // namespace

TableEncoding table_encoding(const std::string& table_path, std::uint8_t driver) {
  TableEncoding e;
  // An empty path skips the disk, for a caller that has only a driver byte. Otherwise the .cpg is
  // read even when the byte will win, since describe_table_encoding reports a disagreement.
  e.cpg_text = table_path.empty() ? "" : cpg_text(table_path);
  e.cpg_code_page = e.cpg_text.empty() ? 0 : code_page_of_name(e.cpg_text);
  if (driver != 0)
    if (const int cp = code_page_of_driver(driver); cp != 0) {
      e.code_page = cp;
      e.source = CodePageSource::Driver;
      return e;
    }
  if (e.cpg_code_page != 0) {
    e.code_page = e.cpg_code_page;
    // setting() runs only when neither byte nor .cpg gave a page, so a bad value of the variable
    // raises no Fault for a table that is already settled.
    e.source = CodePageSource::Cpg;
  } else if (const int cp = setting(); cp != 0) {
    e.code_page = cp;
    e.source = CodePageSource::Setting;
  }
  return e;
}

void carry_cpg(const DbfTable& source, const std::string& target) {
  const std::string text = cpg_text(source.path());
  const std::string cpg = cpg_path_of(target);
  // Forgets what was read for the target before, so that its next reading meets the file written
  // or removed below.
  cpg_read().erase(target);
  if (text.empty()) {
    if (name_info(cpg).kind != FileKind::Missing) remove_file(cpg);
    return;
  }
  NewFile made(cpg);
  made.file().write_at(0, text.data(), text.size());
  made.put_in_place();
}

int table_code_page(const DbfTable& table) {
  return table_encoding(table.path(), table.header().language).code_page;
}

std::string describe_table_encoding(std::uint8_t driver, const TableEncoding& e) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", driver);
  std::string text = std::string(hex) + ": ";
  if (e.source == CodePageSource::Driver) {
    text += describe_driver(driver);
    if (e.cpg_code_page != 0 && e.cpg_code_page != e.code_page)
      text += "; the .cpg says " + e.cpg_text + ", the driver byte wins";
    return text;
  }
  // A byte other than 0 that gave no page reads "unknown": 0xEE with the variable at 1252 starts
  // "0xEE: unknown, read as 1252".
  text += std::string(driver == 0 ? "unmarked" : "unknown") + ", read as " + page_name(e.code_page);
  if (e.source == CodePageSource::Cpg) text += ", as the .cpg says";
  if (e.source == CodePageSource::Setting)
    text += std::string(", as ") + kCodePageVariable + " gives it";
  if (!e.cpg_text.empty() && e.cpg_code_page == 0)
    text += " (the .cpg's \"" + e.cpg_text + "\" names no code page this program reads)";
  return text;
}

const ScreenCodePage& screen_code_page(const DbfTable& table) {
  return ScreenCodePage::of(table_code_page(table));
}

}  // namespace qv
