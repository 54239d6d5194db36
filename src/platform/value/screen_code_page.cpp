// screen_code_page.cpp: the byte maps between a table's code page and the screen's.
#include "screen_code_page.h"

#include <map>
#include <memory>

#include "code_page.h"

namespace qv {
namespace {

// The one byte of `to` for byte `b` of `from`, or -1 when `to` has no such character.
int convert_byte(const CodePage& from, const CodePage& to, unsigned char b) {
  // The conversion goes through UTF-8, the form both code pages share. The result is an int so
  // that -1 stays distinct from byte 255.
  const std::string utf8 = from.to_utf8(std::string(1, static_cast<char>(b)));
  const std::optional<std::string> out = to.from_utf8(utf8);
  if (!out || out->size() != 1) return -1;
  return static_cast<unsigned char>((*out)[0]);
}

}  // namespace

// Each code page's maps are built on first use and kept in the static map, so the returned
// reference stays valid for later calls. If the constructor throws, the slot stays null and the
// next call tries again.
const ScreenCodePage& ScreenCodePage::of(int code_page) {
  static std::map<int, std::unique_ptr<ScreenCodePage>> made;
  auto& slot = made[code_page];
  if (!slot) slot.reset(new ScreenCodePage(code_page));
  return *slot;
}

// The arrays start as one-to-one maps, which is all that an identity page needs.
ScreenCodePage::ScreenCodePage(int code_page) : code_page_(code_page) {
  for (int b = 0; b < 256; ++b) {
    to_screen_[b] = static_cast<unsigned char>(b);
    showable_[b] = true;
    to_table_[b] = b;
  }
  if (identity()) return;
  const CodePage table(code_page), screen(kScreen);
  // b plays two parts in this loop: a table byte for showable_ and to_screen_, and a screen byte
  // for to_table_.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const int shown = convert_byte(table, screen, byte);
    showable_[b] = shown >= 0;
    // Several table bytes may share kStandIn, so the screen text alone cannot tell them apart;
    // to_table recovers them from the stored text.
    to_screen_[b] = shown >= 0 ? static_cast<unsigned char>(shown) : kStandIn;
    to_table_[b] = convert_byte(screen, table, byte);
  }
}

std::string ScreenCodePage::to_screen(std::string_view table_text) const {
  std::string out(table_text);
  if (identity()) return out;
  for (char& c : out) c = static_cast<char>(to_screen_[static_cast<unsigned char>(c)]);
  return out;
}

// Only the part that differs from the stored text as shown is converted; the equal head and tail
// are copied from the stored bytes, which keeps bytes without a glyph there intact.
std::optional<std::string> ScreenCodePage::to_table(std::string_view screen,
                                                    std::string_view stored,
                                                    std::size_t* bad_at) const {
  const std::string shown = to_screen(stored);
  const std::size_t shorter = std::min(screen.size(), shown.size());
  std::size_t head = 0;
  while (head < shorter && screen[head] == shown[head]) ++head;
  // The tail stops at shorter - head so that it cannot overlap the head: with "aa" stored and "a"
  // on screen, head is 1 and tail 0.
  std::size_t tail = 0;
  while (tail < shorter - head &&
         screen[screen.size() - 1 - tail] == shown[shown.size() - 1 - tail])
    ++tail;

  std::string out(stored.substr(0, head));
  // The stored bytes without a glyph in the changed part, for the stand-ins there.
  std::string pending;
  for (const char c : stored.substr(head, stored.size() - head - tail))
    if (!showable(static_cast<unsigned char>(c))) pending += c;
  std::size_t next_pending = 0;
  for (std::size_t i = head; i < screen.size() - tail; ++i) {
    const auto c = static_cast<unsigned char>(screen[i]);
    if (c == kStandIn && next_pending < pending.size()) {
      out += pending[next_pending++];
      continue;
    }
    if (to_table_[c] < 0) {
      // The position counts in the screen text, and is written only on failure.
      if (bad_at) *bad_at = i;
      return std::nullopt;
    }
    out += static_cast<char>(to_table_[c]);
  }
  out += stored.substr(stored.size() - tail);
  return out;
}

}  // namespace qv
