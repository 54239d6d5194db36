// memo_box.cpp: the memo field under the highlight edited in the memo box (memo_text_box.h)
// and written back under the record lock like any field.
//
// For a memo longer than kMemoBoxLimit a notice (browse_texts.h) takes the box's place
// until a key: it names the record and the field, the limit, and that the memo is left as
// it is.
// Invariants:
//  1. Nothing is written unless the text changed and the user saved it, and the memo still
//     holds the text the box was opened on (write_under_lock).
//  2. A memo of any length up to kMemoBoxLimit bytes is edited whole; a longer one is never
//     read into memory, and the notice names the record and the field.
#include <cstdint>

#include "browse_commands.h"
#include "browse_texts.h"
#include "memo_text_box.h"
#include "notice_box.h"
#include "record_lock.h"
#include "screen_functions.h"

namespace qv {

using namespace browse_texts;

namespace {

// Texts of several megabytes edit at a key's pace; the editor holds a few copies of one.
constexpr std::uint64_t kMemoBoxLimit = 16 << 20;

void too_long_notice(Program& p, const std::string& name, std::uint64_t length) {
  const std::string what = std::string(kMemoRecord.text) + std::to_string(p.area().recno()) +
                           std::string(kMemoField) + name + std::string(kMemoOf) +
                           std::to_string(length) + std::string(kMemoBytes);
  const std::string limit =
      std::string(kMemoLimit.text) + std::to_string(kMemoBoxLimit) + std::string(kMemoLimitTail);
  const PlacedText lines[] = {{kMemoRecord.row, kMemoRecord.col, what},
                              {kMemoLimit.row, kMemoLimit.col, limit},
                              kMemoContinue};
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = kMemoTooLongBox,
                  .lines = lines,
                  .bell = true,
                  .then_colour = p.S.WHITEBLUE});
}

}  // namespace

void edit_memo(Program& p, const std::string& name) {
  ProcFrame frame(p, "EDITREC");
  SessionState& S = p.S;
  frame.at();
  WorkArea& area = p.area();
  if (const std::uint64_t length = area.table().memo_length(area.field_index(name));
      length > kMemoBoxLimit) {
    too_long_notice(p, name, length);
    CURSOR(p.console, "OFF");
    return;
  }
  const Value shown = area.field(name);
  const std::optional<std::string> saved = memo_text_box(p, name, shown.text(), "EDITREC");
  if (saved) {
    if (!write_under_lock(p, name, Value::memo(*saved), shown)) return;
    journal_edit(p, name, shown);
    p.colour(S.WHITEBLUE);
    p.say(kLockedMark.row, kLockedMark.col, std::string(kLockedMark.text.size(), ' '));
  }
  p.colour(S.WHITEBLUE);
  CURSOR(p.console, "OFF");
}

}  // namespace qv
