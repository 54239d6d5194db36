// entry_editor.cpp: the editing model of one entry field.
#include "entry_editor.h"

#include <algorithm>
#include <cctype>

#include "control_keys.h"
#include "number_format.h"

namespace qv {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
// ASCII only, as UPPER() and index keys: a table's byte from 80h up is no letter of the locale.
char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The width counts the point: width 8 with 2 decimals gives "99999.99". When the decimals leave no
// room, the integer part is empty, so width 2 with 2 decimals gives ".99".
std::string default_number_mask(int width, int decimals) {
  if (decimals <= 0) return std::string(width, '9');
  return std::string(std::max(0, width - decimals - 1), '9') + "." + std::string(decimals, '9');
}

}  // namespace

// The order matters: the mask depends on type_, filling the buffer needs both the mask and upper_,
// and the cursor needs the mask's slots. An undefined value is edited as empty text, so its length
// comes from the picture alone.
EntryEditor::EntryEditor(const Value& initial, std::string_view picture)
    : initial_(initial), type_(initial.type()) {
  if (type_ == ValueType::Undefined) {
    initial_ = Value::character("");
    type_ = ValueType::Character;
  }
  const EntryPicture pic = EntryPicture::parse(picture);
  upper_ = pic.upper;
  build_mask(pic.mask);
  fill_from_value();
  const int len = static_cast<int>(buffer_.size());
  window_ = len;
  if (type_ == ValueType::Character && pic.scroll_width > 0 && pic.scroll_width < len)
    window_ = pic.scroll_width;
  cursor_ = first_slot();
}

void EntryEditor::build_mask(std::string_view template_mask) {
  switch (type_) {
    case ValueType::Date: mask_ = "99/99/99"; break;
    case ValueType::Logical:
      // The letter kept here also decides whether fill_from_value() shows Y/N or T/F.
      mask_ = !template_mask.empty() && to_upper(template_mask[0]) == 'Y' ? "Y" : "L";
      break;
    case ValueType::Numeric: {
      number_width_ = initial_.width();
      number_decimals_ = initial_.decimals();
      if (template_mask.empty()) {
        mask_ = default_number_mask(number_width_, number_decimals_);
        break;
      }
      // A template of its own gives the number the template's width and decimals.
      mask_ = std::string(template_mask);
      const auto point = mask_.find('.');
      // Commas are display only and take no part in the width, while the point does: "999,999.99"
      // gives width 9 and 2 decimals.
      number_width_ = static_cast<int>(mask_.size() - std::count(mask_.begin(), mask_.end(), ','));
      number_decimals_ =
          point == std::string::npos
              ? 0
              : static_cast<int>(std::count_if(mask_.begin() + point, mask_.end(), is_edit_slot));
      break;
    }
    case ValueType::Memo: mask_ = "----"; break;  // shown, never edited
    default: {
      const std::string& text = initial_.text();
      mask_ = template_mask.empty() ? std::string(text.size(), 'X') : std::string(template_mask);
      // Text beyond the mask can't be edited, but value() appends it again: "ABCDEFG" under "XXX"
      // keeps "DEFG" through an edit.
      if (text.size() > mask_.size()) tail_ = text.substr(mask_.size());
      break;
    }
  }
}

// Returns -1 when there is no point, which callers must test before comparing positions with it.
int EntryEditor::point_position() const {
  if (type_ != ValueType::Numeric) return -1;
  const auto p = mask_.find('.');
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

// Rebuilds the whole buffer from initial_, literals first and then the slots. reformat() relies on
// it reading nothing but initial_ and the mask settings.
void EntryEditor::fill_from_value() {
  const int len = static_cast<int>(mask_.size());
  buffer_.assign(len, ' ');
  for (int i = 0; i < len; ++i)
    if (!is_slot(i)) buffer_[i] = mask_[i];
  switch (type_) {
    case ValueType::Date: buffer_ = initial_.date_value().to_mdy(); return;
    case ValueType::Logical: {
      const bool yes = initial_.logical_value();
      buffer_ = mask_ == "Y" ? (yes ? "Y" : "N") : (yes ? "T" : "F");
      return;
    }
    case ValueType::Memo: buffer_ = "Memo"; return;
    case ValueType::Numeric: break;
    default:
      for (int i = 0; i < len && i < static_cast<int>(initial_.text().size()); ++i)
        if (is_slot(i)) buffer_[i] = shaped(i, initial_.text()[i]);
      return;
  }
  // A number: its digits right-aligned in the places before the point, decimals after it.
  const int point = point_position();
  int int_slots = 0, dec_slots = 0;
  for (int i = 0; i < len; ++i)
    if (is_slot(i)) ++(point >= 0 && i > point ? dec_slots : int_slots);
  // With mask "99999.99" there are 5 integer and 2 decimal slots, so the width is 8. The value
  // 12.5 becomes "   12.50", split into "   12" and "50". A number that doesn't fit fills its
  // slots with asterisks.
  const int width = int_slots + (dec_slots > 0 ? dec_slots + 1 : 0);
  if (width == 0) return;
  std::string text =
      fit_number(initial_.number(), width, dec_slots).value_or(std::string(width, '*'));
  const std::string int_part = text.substr(0, int_slots);
  const std::string dec_part = dec_slots > 0 ? text.substr(int_slots + 1) : "";
  int k = static_cast<int>(int_part.size()) - 1;
  // Filling from the right lets the digits step over commas, which are not slots: 1234 in
  // "999,999" becomes "  1,234".
  for (int i = point >= 0 ? point - 1 : len - 1; i >= 0 && k >= 0; --i)
    if (is_slot(i)) buffer_[i] = int_part[k--];
  k = 0;
  for (int i = point + 1; point >= 0 && i < len && k < static_cast<int>(dec_part.size()); ++i)
    if (is_slot(i)) buffer_[i] = dec_part[k++];
}

// A memo has no slots at all, whatever its mask holds, and positions outside the mask are answered
// with false, so callers may probe one past the end.
bool EntryEditor::is_slot(int pos) const {
  return type_ != ValueType::Memo && pos >= 0 && pos < static_cast<int>(mask_.size()) &&
         is_edit_slot(mask_[pos]);
}

int EntryEditor::first_slot() const {
  const int n = next_slot(-1);
  return n < 0 ? 0 : n;
}

int EntryEditor::last_slot() const {
  const int p = prev_slot(static_cast<int>(mask_.size()));
  return p < 0 ? 0 : p;
}

int EntryEditor::next_slot(int pos) const {
  for (int i = pos + 1; i < static_cast<int>(mask_.size()); ++i)
    if (is_slot(i)) return i;
  return -1;
}

int EntryEditor::prev_slot(int pos) const {
  for (int i = pos - 1; i >= 0; --i)
    if (is_slot(i)) return i;
  return -1;
}

bool EntryEditor::accepts(int pos, char c) const {
  if (!is_slot(pos)) return false;
  switch (to_upper(mask_[pos])) {
    case '9': return is_digit(c);
    case '#': return is_digit(c) || c == ' ' || c == '-' || c == '+';
    case 'A': return is_alpha(c);
    case 'N': return is_alpha(c) || is_digit(c);
    case 'L': return std::string_view("TFYNtfyn").find(c) != std::string_view::npos;
    case 'Y': return std::string_view("YNyn").find(c) != std::string_view::npos;
    default: return true;  // X and !
  }
}

// Logical slots are always folded to upper case because value() compares the buffer with "T" and
// "Y" only.
char EntryEditor::shaped(int pos, char c) const {
  const char m = to_upper(mask_[pos]);
  return (upper_ || m == '!' || m == 'L' || m == 'Y') ? to_upper(c) : c;
}

// Comparing the buffer before and after means that cursor moves, refused characters and a
// character typed over itself don't count as edits. Once set, edited_ stays set here even if the
// old text is typed back.
EntryOutcome EntryEditor::key(int code, bool& insert) {
  const std::string before = buffer_;
  const EntryOutcome out = apply(code, insert);
  if (buffer_ != before) edited_ = true;
  return out;
}

EntryOutcome EntryEditor::apply(int code, bool& insert) {
  switch (code) {
    case K_ESC: return EntryOutcome::Esc;
    case K_ENTER: return EntryOutcome::Enter;
    case K_UP: return EntryOutcome::Up;
    case K_DOWN: return EntryOutcome::Down;
    case K_PGUP: return EntryOutcome::PgUp;
    case K_PGDN: return EntryOutcome::PgDn;
    case K_CTRL_END: return EntryOutcome::CtrlEnd;
    default: break;
  }
  // The keys above leave the field and so work on a memo too; every other key is turned away here.
  if (type_ == ValueType::Memo) return EntryOutcome::NotMine;
  const bool logical = type_ == ValueType::Logical;
  switch (code) {
    case K_INS: insert = !insert; return EntryOutcome::Edited;
    case K_LEFT: {
      fresh_ = false;
      // After the last slot is filled the cursor stays on it, with typed_out_ marking that it
      // logically stands behind it. The first Left then only drops the flag, and the next one
      // moves.
      const int p = typed_out_ ? cursor_ : prev_slot(cursor_);
      if (p < 0) return EntryOutcome::PastStart;
      typed_out_ = false;
      cursor_ = p;
      break;
    }
    case K_RIGHT: {
      fresh_ = false;
      const int n = next_slot(cursor_);
      if (n < 0 || typed_out_) return EntryOutcome::PastEnd;
      cursor_ = n;
      break;
    }
    case K_HOME:
      fresh_ = typed_out_ = false;
      cursor_ = first_slot();
      break;
    case K_END: {
      fresh_ = typed_out_ = false;
      // End goes to the slot after the last non-blank one: "AB   " puts the cursor on position 2.
      // A full field leaves it on the last slot.
      int last = -1;
      for (int i = 0; i < static_cast<int>(buffer_.size()); ++i)
        if (is_slot(i) && buffer_[i] != ' ') last = i;
      const int after = last < 0 ? first_slot() : next_slot(last);
      cursor_ = after < 0 ? last_slot() : after;
      break;
    }
    case K_BS:
      fresh_ = false;
      if (logical) break;
      // Behind a full field the character to remove is the one under the cursor, not the one
      // before it.
      if (typed_out_) {
        typed_out_ = false;
        delete_at(cursor_);
      } else if (const int p = prev_slot(cursor_); p >= 0) {
        cursor_ = p;
        delete_at(p);
      }
      break;
    case K_DEL:
      fresh_ = typed_out_ = false;
      if (!logical) delete_at(cursor_);
      break;
    case ctl::kCtrlY:
      fresh_ = typed_out_ = false;
      if (!logical) clear_from(cursor_);
      break;
    default:
      if (!ctl::is_printable(code)) return EntryOutcome::NotMine;
      if (type_ == ValueType::Numeric)
        type_number_char(static_cast<char>(code), insert);
      else
        type_char(static_cast<char>(code), insert && !logical);
      break;
  }
  scroll_to_cursor();
  return EntryOutcome::Edited;
}

void EntryEditor::type_char(char c, bool insert) {
  if (mask_.empty()) return;
  // A logical is never marked typed out, so a second letter simply replaces the first.
  const bool one_slot = type_ == ValueType::Logical;
  if (typed_out_ && !one_slot) return;  // confirm on: the field is full, nothing more fits
  if (!accepts(cursor_, c)) return;
  if (insert) {
    // Insertion shifts only the unbroken run of slots around the cursor; a literal such as the
    // slash in a date ends it. The run's last slot must be blank to take the shift: "AB " with X
    // inserted at 0 becomes "XAB".
    int end = cursor_;
    while (next_slot(end) == end + 1) ++end;
    if (buffer_[end] != ' ') return;  // would push a character out of the field
    // Copying from the end backwards keeps a character from being overwritten before it has moved.
    for (int i = end; i > cursor_; --i) buffer_[i] = buffer_[i - 1];
  }
  buffer_[cursor_] = shaped(cursor_, c);
  fresh_ = false;
  // The next slot may lie beyond a literal: in "99/99/99" a digit typed at position 1 moves the
  // cursor to 3.
  const int n = next_slot(cursor_);
  if (n < 0)
    typed_out_ = !one_slot;
  else
    cursor_ = n;
}

void EntryEditor::type_number_char(char c, bool insert) {
  const bool starts = is_digit(c) || c == '-' || c == '.' || c == '+';
  if (!starts && !accepts(cursor_, c)) return;  // refused: not an edit, the field stays fresh
  // The first digit, sign or point in an untouched number replaces the old value instead of
  // overtyping its digits. Any move or edit clears fresh_ and so keeps the old digits.
  if (fresh_ && starts && cursor_ == first_slot()) {
    for (int i = 0; i < static_cast<int>(buffer_.size()); ++i)
      if (is_slot(i)) buffer_[i] = ' ';
  }
  fresh_ = false;
  if (c == '.') {
    decimal_point();
    return;
  }
  if (c == '-' || c == '+') {
    const int point = point_position();
    if (typed_out_ || (point >= 0 && cursor_ > point)) return;
    for (int i = 0; i < cursor_; ++i)
      if (is_slot(i) && buffer_[i] != ' ') return;  // a sign only where blanks precede it
    // A plus is not stored, but by now it has already blanked a fresh field.
    if (c == '+') return;
    // Written directly rather than through type_char(), because a '9' slot accepts digits only.
    buffer_[cursor_] = '-';
    const int n = next_slot(cursor_);
    if (n < 0)
      typed_out_ = true;
    else
      cursor_ = n;
    return;
  }
  type_char(c, insert);
}

// Right-aligns what stands before the point and moves to the first decimal: "12   .  " becomes "
// 12.  ". The digits are gathered first because the second loop overwrites the slots they came
// from. With no point in the mask nothing moves.
void EntryEditor::decimal_point() {
  const int point = point_position();
  if (point < 0) return;
  std::string typed;
  for (int i = 0; i < point; ++i)
    if (is_slot(i) && buffer_[i] != ' ') typed += buffer_[i];
  int k = static_cast<int>(typed.size()) - 1;
  for (int i = point - 1; i >= 0; --i) {
    if (!is_slot(i)) continue;
    buffer_[i] = k >= 0 ? typed[k--] : ' ';
  }
  const int n = next_slot(point);
  if (n >= 0) cursor_ = n;
  typed_out_ = false;
}

// Closes the gap only within the run of adjacent slots, so literals and what follows them stay
// put: deleting at 0 in "12/34/56" gives "2 /34/56".
void EntryEditor::delete_at(int pos) {
  if (!is_slot(pos)) return;
  int end = pos;
  while (next_slot(end) == end + 1) ++end;
  for (int i = pos; i < end; ++i) buffer_[i] = buffer_[i + 1];
  buffer_[end] = ' ';
}

void EntryEditor::clear_from(int pos) {
  for (int i = pos; i < static_cast<int>(buffer_.size()); ++i)
    if (is_slot(i)) buffer_[i] = ' ';
}

// Scrolls by the least amount that shows the cursor: with a window of 5 and offset 0, cursor 7
// gives offset 3.
void EntryEditor::scroll_to_cursor() {
  if (window_ >= static_cast<int>(buffer_.size())) {
    offset_ = 0;
    return;
  }
  if (cursor_ < offset_) offset_ = cursor_;
  if (cursor_ >= offset_ + window_) offset_ = cursor_ - window_ + 1;
}

// Blanks the commas before the first digit in the returned copy only, so 12 under "999,999" shows
// no stray comma. The buffer keeps its literals.
std::string EntryEditor::display() const {
  std::string out = buffer_.substr(offset_, window_);
  if (type_ == ValueType::Numeric) {
    bool digit_seen = false;
    for (int i = 0; i < static_cast<int>(buffer_.size()); ++i) {
      if (is_digit(buffer_[i])) digit_seen = true;
      if (mask_[i] == ',' && !digit_seen && i >= offset_ && i < offset_ + window_)
        out[i - offset_] = ' ';
    }
  }
  return out;
}

// Can only narrow the window; a width below 1 or not smaller than the present one is ignored.
void EntryEditor::limit_window(int width) {
  if (width >= 1 && width < window_) window_ = width;
  scroll_to_cursor();
}

int EntryEditor::display_width() const { return window_; }

int EntryEditor::cursor_column() const { return cursor_ - offset_; }

// Leading and trailing blanks are allowed in each part, so a left-aligned "12   .5 " reads as
// 12.5. Commas drop out because they are not slots, and a wholly blank field counts as zero.
std::optional<double> EntryEditor::parse_buffer_number() const {
  const int point = point_position();
  std::string int_part, dec_part;
  bool blank_after_digit = false;  // within the current part
  for (int i = 0; i < static_cast<int>(buffer_.size()); ++i) {
    if (i == point) blank_after_digit = false;
    if (!is_slot(i)) continue;
    std::string& part = point >= 0 && i > point ? dec_part : int_part;
    if (buffer_[i] == ' ') {
      blank_after_digit = !part.empty();
      continue;
    }
    if (blank_after_digit) return std::nullopt;  // "9 7": a blank between digits is no number
    part += buffer_[i];
  }
  if (int_part.empty() && dec_part.empty()) return 0.0;
  const std::string text =
      (int_part.empty() ? "0" : int_part) + (dec_part.empty() ? "" : "." + dec_part);
  if (text == "-") return 0.0;
  const ParsedNumber n = parse_number(text);
  // The decimals are checked on their own as well, which also refuses asterisks left there by a
  // number that didn't fit.
  if (!n.ok || dec_part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return n.value;
}

// The century window for the two digits of the year: the stored date's own century while the
// user leaves those digits as they were (editing the day of 1924-05-03 keeps 1924), the
// sliding window of today once they are typed.
int EntryEditor::year_window() const {
  const Date was = initial_.date_value();
  if (!was.empty()) {
    const std::string shown = was.to_mdy();
    // Positions 6 and 7 hold the year digits of "mm/dd/yy". If they match, the start of the stored
    // century is returned, such as 1900 for 1924.
    if (buffer_.size() == shown.size() && buffer_.compare(6, 2, shown, 6, 2) == 0)
      return was.ymd().year - was.ymd().year % 100;
  }
  return century_window_start();
}

std::optional<Value> EntryEditor::value() const {
  // An unchanged field gives back the stored value itself, not the buffer read again, so a number
  // shown as asterisks or rounded to the mask loses nothing. Below this, an empty optional means
  // the typed text is no valid value.
  if (!changed()) return initial_;
  switch (type_) {
    case ValueType::Numeric: {
      const auto n = parse_buffer_number();
      if (!n) return std::nullopt;
      return Value::number(*n, number_width_, number_decimals_);
    }
    case ValueType::Date: {
      // A date with all its digits blank is a valid empty date, and must be told apart here
      // because from_mdy() reports failure as an empty date too.
      if (buffer_.find_first_not_of(" /") == std::string::npos) return Value::date(Date{});
      const Date d = Date::from_mdy(buffer_, year_window());
      if (d.empty()) return std::nullopt;
      return Value::date(d);
    }
    case ValueType::Logical: return Value::logical(buffer_ == "T" || buffer_ == "Y");
    case ValueType::Memo: return initial_;
    default: return Value::character(buffer_ + tail_);
  }
}

void EntryEditor::reformat() {
  if (type_ != ValueType::Numeric) return;
  const auto v = value();
  if (!v) return;
  // fill_from_value() reads initial_, so the typed value takes its place for the one call and the
  // stored value is put back after it. With mask "99999.99", a typed "12   .  " becomes "
  // 12.00".
  const Value keep = initial_;
  initial_ = *v;
  fill_from_value();
  initial_ = keep;
  // Typing a digit on the first slot now starts a new number again.
  fresh_ = true;
  typed_out_ = false;
}

}  // namespace qv
