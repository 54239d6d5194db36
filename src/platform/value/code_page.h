// code_page.h: the code page of a table's character data, and its text to and from UTF-8.
//
// The language driver byte (offset 29 of a .DBF header) names the code page of the bytes in
// the table's character and memo fields (the table of language drivers other DBF readers use):
//   | Driver byte                                                 | Code page          |
//   |-------------------------------------------------------------|--------------------|
//   | 0x00 (unmarked)                                             | 437                |
//   | 0x01 0x09 0x0B 0x0D 0x0F 0x11 0x15 0x18 0x19 0x1B           | 437                |
//   | 0x02 0x0A 0x0E 0x10 0x12 0x14 0x16 0x1A 0x1D 0x25 0x37      | 850                |
//   | 0x03 0x57 (current ANSI page, taken as Western) 0x58 0x59   | 1252               |
//   | 0x04                                                        | 10000 (Mac Roman)  |
//   | 0x08 0x17 0x66                                              | 865                |
//   | 0x13 0x7B                                                   | 932 (double-byte)  |
//   | 0x1C                                                        | 863                |
//   | 0x1F 0x22 0x23 0x40 0x64                                    | 852                |
//   | 0x24                                                        | 860                |
//   | 0x26 0x65                                                   | 866                |
//   | 0x4D 0x7A                                                   | 936 (double-byte)  |
//   | 0x4E 0x79                                                   | 949 (double-byte)  |
//   | 0x4F 0x78                                                   | 950 (double-byte)  |
//   | 0x50 0x7C                                                   | 874                |
//   | 0x67 / 0x6A / 0x6B                                          | 861 / 737 / 857    |
//   | 0x7D / 0x7E                                                 | 1255 / 1256        |
//   | 0xC8 / 0xC9                                                 | 1250 / 1251        |
//   | 0xCA / 0xCB                                                 | 1254 / 1253        |
//   | 0x96 (Mac Cyrillic)                                         | 10007              |
//   | 0x97 (Mac Central European)                                 | 10029              |
//   | 0x98 (Mac Greek)                                            | 10006              |
// Pages without a driver byte, named only by a .cpg file or the setting: ISO-8859-1 to -9,
// -13 and -15 (28591-28599, 28603, 28605) and UTF-8 (65001).
// Invariants:
//  1. code_page_of_driver and driver_of_code_page agree: for every code page with a driver
//     byte, code_page_of_driver(driver_of_code_page(cp)) == cp.
//  2. Conversion goes through iconv; nothing here holds a character table of its own. A page
//     this machine's iconv lacks (Mac Greek under glibc) is a Fault when opened, never a guess.
//  3. to_utf8 never fails: a byte the code page leaves undefined becomes U+FFFD; a character
//     cut short (a double-byte or UTF-8 character whose field ends inside it) is left out.
//     from_utf8 converts all or nothing: a character the code page cannot hold, or bytes
//     that are not UTF-8, give no text and the offset of the first such character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int kUtf8CodePage = 65001;

// The code page of a driver byte; 0 for a byte this table does not list.
int code_page_of_driver(std::uint8_t driver);
// The driver byte written for a code page (the first of its row above); 0 when it has none.
std::uint8_t driver_of_code_page(int code_page);
// True for every page of the table above, those without a driver byte included.
bool known_code_page(int code_page);
// The page an encoding name stands for, as a .cpg file holds it ("UTF-8", "ISO-8859-1",
// "88591", "1252", "CP1251", "ANSI 1251", "windows-1250", "IBM866"; any case); 0 for a name
// of no page of the table above.
int code_page_of_name(std::string_view name);
// "437, 737, 850, ...": the pages a table can be marked with, for messages.
std::string code_pages_with_drivers();
// "code page 850", "unmarked, taken as code page 437", "unknown": for reports.
std::string describe_driver(std::uint8_t driver);

// One code page, opened in iconv for both directions. Not for use by two threads at once.
class CodePage {
 public:
  // A Fault when iconv does not know the code page.
  explicit CodePage(int code_page);
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  int number() const { return number_; }
  // True when to_utf8(bytes) is `bytes` as they stand: ASCII text, in a code page that
  // holds ASCII as ASCII (a writer may then skip the conversion and its copy).
  bool unchanged_in_utf8(std::string_view bytes) const;
  std::string to_utf8(std::string_view bytes) const;
  // The text in this code page, or nullopt with *bad_at (when given) set to the offset in
  // `utf8` of the first character that cannot be converted.
  std::optional<std::string> from_utf8(std::string_view utf8, std::size_t* bad_at = nullptr) const;

 private:
  int number_;
  void* to_utf8_;  // iconv_t, kept opaque so that <iconv.h> stays out of this header
  void* from_utf8_;
  bool ascii_kept_ = false;  // the code page holds ASCII as ASCII: such text needs no iconv
};

}  // namespace qv
