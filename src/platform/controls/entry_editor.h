// entry_editor.h: the editing model of one entry field, fed key codes.
//
// An EntryEditor holds the text being typed for one value (character, number, date,
// logical) and the cursor, and answers each key with what it did. It draws nothing: the
// read (entry_read.h) shows display() at the field's place and puts the cursor at
// cursor_column().
//
// Forms without a picture: a character value as long as the value, a number in its width
// with its decimals, a date as MM/DD/YY, a logical in one position (T F Y N, either case).
// A memo is shown as a marker and cannot be edited here.
//
// Invariants:
//  1. The buffer keeps the length of the template; typing never makes it longer or
//     shorter. With confirm on, typing past the last position does not leave the field: the
//     extra characters are refused.
//  2. The cursor is always on an edit position (never on a fixed character such as the
//     decimal point or the slashes of a date), or 0 when the template has none.
//  3. A number is typed as a number: the first digit, sign or point typed before any other
//     edit clears the field; the point moves the digits typed so far in front of it and
//     the cursor to the decimals; a minus sign is taken only where nothing but blanks
//     stand before it.
//  4. value() gives back the initial value itself while the text has not changed, so an
//     entry left unchanged never alters what it was given (a date of another century, a
//     number with more decimals than shown, a text longer than its template).
//  5. A date keeps the century it had while its two year digits are left as they were; only a
//     year the user types is read in the sliding century window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "entry_picture.h"
#include "value.h"

namespace qv {

enum class EntryOutcome {
  Edited,  // the text or the cursor changed (or nothing happened): stay in the field
  Enter,  // Enter
  Up,  // Up arrow
  Down,  // Down arrow
  PastStart,  // Left on the first position
  PastEnd,  // Right on the last position
  PgUp,
  PgDn,
  Esc,
  CtrlEnd,  // Ctrl-End / Ctrl-W: end the whole read, keeping what was typed
  NotMine,  // a key the field does not use
};

class EntryEditor {
 public:
  EntryEditor(const Value& initial, std::string_view picture);

  // Handles one key. `insert` is the insert mode shared by every field of the program; the
  // Ins key toggles it.
  EntryOutcome key(int code, bool& insert);

  // The text to show: the whole field, or with "@S n" the window of n columns around the
  // cursor. Fixed commas of a number are blank until a digit stands to their left.
  std::string display() const;
  int display_width() const;
  int cursor_column() const;  // the cursor's offset within display()

  // The value typed, of the initial value's type (numbers keep its width and decimals);
  // nullopt when the text is not a value of that type (a date such as 02/30/24).
  std::optional<Value> value() const;
  bool changed() const { return edited_; }

  const std::string& buffer() const { return buffer_; }
  int cursor() const { return cursor_; }

  // Shows at most `width` columns, scrolling sideways like "@S": for a field that would run
  // past the screen's right edge.
  void limit_window(int width);

  // After a refused leave: the text is shown again as it stands, cursor unchanged.
  // After an accepted leave of a number: the text shows the number as it will be kept.
  void reformat();

 private:
  EntryOutcome apply(int code, bool& insert);
  void build_mask(std::string_view template_mask);
  void fill_from_value();
  bool is_slot(int pos) const;
  int first_slot() const;
  int last_slot() const;
  int next_slot(int pos) const;  // -1 when none
  int prev_slot(int pos) const;  // -1 when none
  bool accepts(int pos, char c) const;
  char shaped(int pos, char c) const;
  void type_char(char c, bool insert);
  void type_number_char(char c, bool insert);
  void decimal_point();
  void delete_at(int pos);
  void clear_from(int pos);
  void scroll_to_cursor();
  int point_position() const;  // the decimal point of a number's template, -1 when none
  std::optional<double> parse_buffer_number() const;
  int year_window() const;  // the first year of the century a typed MM/DD/YY lands in

  Value initial_;
  ValueType type_;
  std::string mask_;
  std::string buffer_;
  std::string tail_;  // a character value's part beyond its template, kept unchanged
  bool upper_ = false;
  int window_ = 0;  // display width; the whole field unless scrolling
  int offset_ = 0;  // first buffer position shown
  int cursor_ = 0;
  bool fresh_ = true;  // no key has edited the field yet
  bool typed_out_ = false;  // the last position was just typed
  bool edited_ = false;  // a key has changed the text
  int number_width_ = 0;  // a number's width and decimals as it will be kept
  int number_decimals_ = 0;
};

}  // namespace qv
