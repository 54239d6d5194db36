// table_code_page.cpp: the driver byte, or the setting for an unmarked table.
#include "table_code_page.h"

#include <cstdlib>
#include <string>

#include "code_page.h"
#include "dbf_table.h"
#include "fault.h"

namespace qv {
namespace {

int setting() {
  const char* text = std::getenv(kCodePageVariable);
  if (!text || !*text) return 437;
  const std::string s(text);
  int n = 0;
  // Five characters at most keep n within 99999, so the int cannot overflow. Once false, `digits`
  // stays false: " 850" fails at its blank, while "12520" parses and is refused by the driver
  // lookup.
  bool digits = s.size() <= 5;
  for (char c : s) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) n = n * 10 + (c - '0');
  }
  if (!digits || driver_of_code_page(n) == 0)
    throw Fault(std::string(kCodePageVariable) + "=" + s +
                ": not a code page this program reads (437, 850, 852, 860, 863, 865, 866, 1252)");
  return n;
}

}  // namespace

// A known byte returns before the variable is read, so a bad setting raises its Fault only for
// unmarked or unknown bytes.
int table_code_page(std::uint8_t driver) {
  if (driver != 0)
    if (const int cp = code_page_of_driver(driver); cp != 0) return cp;
  return setting();
}

const ScreenCodePage& screen_code_page(const DbfTable& table) {
  return ScreenCodePage::of(table_code_page(table.header().language));
}

}  // namespace qv
