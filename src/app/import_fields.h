// import_fields.h: the structure of an imported table (given in a text or worked out from
// the data) and the values of CSV text for its fields.
//
// Structure text: "NAME C(20), BALANCE N(10,2), SINCE D, ACTIVE L, NOTES M" (types C N D L M;
// C and N need a width, N may have decimals; names and types in any case).
// Worked out from a column's values (blank values say nothing):
//   | Every value is                                   | Field                           |
//   |--------------------------------------------------|---------------------------------|
//   | T or F (any case, with or without dots)          | L                               |
//   | a date YYYY-MM-DD                                | D                               |
//   | a number: sign, digits, point (no leading zero   | N, widest integer part plus the |
//   | before a digit, at most 19 wide, 15 significant) | most decimals seen              |
//   | anything else, at most 254 bytes                 | C, width of the longest value   |
//   | anything else, longer                            | M                               |
// Values (text already in the table's code page):
//   C: trailing blanks dropped; longer than the width: does not fit.
//   N: blanks around dropped; a number whose digits the field keeps exactly, else does not fit.
//   D: YYYY-MM-DD or YYYYMMDD, a real day.  L: T F Y N (any case, dots allowed), '?'.
//   M: any text without the byte 0x1A (the memo's end mark).  Blank (or empty): the field is
//   left blank.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "date.h"
#include "dbf_header.h"
#include "value.h"

namespace qv {

// The fields of a structure text; a Fault naming the part that is wrong.
std::vector<FieldInfo> parse_field_list(std::string_view text);

// A CSV heading as a field name (upper case), or nullopt when it is not one: letters,
// digits and '_', at most 10, beginning with a letter.
std::optional<std::string> field_name_of(std::string_view heading);

// The field names of a header row: each heading that is a field name as it stands
// (field_name_of), and each other one made into one: blanks around it dropped, letters in
// upper case, every other character (a blank, a '-', a letter outside ASCII) a '_', an 'F'
// before a first character that is not a letter ("F" and the column's number for an empty
// heading), cut to 10, and made unique by a number at its end (a second "order date" is
// "ORDER_DAT2"). `renamed` gets a line for each heading made into a name: "line 1, column
// 2: \"first name\" is the field FIRST_NAME". A name that stands twice as it is is a Fault
// ("line 1, column 3: the column NAME twice").
std::vector<std::string> field_names_of_headings(const std::vector<std::string>& headings,
                                                 std::vector<std::string>& renamed);

// The day of "YYYY-MM-DD" or "YYYYMMDD"; the empty Date for any other text or no real day.
Date date_of_text(std::string_view text);

// "C(20)", "N(10,2)", "N(5)", "D".
std::string type_text(const FieldInfo& field);

// What one column's values allow, seen one value at a time.
class FieldGuess {
 public:
  void see(std::string_view value);
  FieldInfo field(const std::string& name) const;

 private:
  bool logical_ = true, date_ = true, number_ = true;
  std::size_t longest_ = 0;
  int integer_digits_ = 1, decimals_ = 0;
};

// The value of `text` for `field` into `out` (undefined: leave the field blank); returns ""
// or what is wrong ("\"12.345\" does not fit N(10,2)").
// `field_bytes` (when given) is set to the bytes a C, N, D or L field then holds, the value
// as the table writes it (a number right-aligned in the field's width, a text without its
// trailing blanks, the rest of the field blank; "" for a blank value), so that they need not
// be worked out again from the value; `out` is then left undefined for C, D and L.
std::string import_value(const FieldInfo& field, std::string_view text, Value& out,
                         std::string* field_bytes = nullptr);

}  // namespace qv
