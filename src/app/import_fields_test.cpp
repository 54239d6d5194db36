// The values of CSV text for the fields of an import: the field bytes the check gives are
// the bytes the table would write for the value it gives (a text without its trailing
// blanks), for every type that has them, and
// a number is refused exactly when a double would not give its digits back.
#include "import_fields.h"

#include <gtest/gtest.h>

#include "number_format.h"

namespace qv {
namespace {

struct Case {
  FieldInfo field;
  const char* text;
  const char* problem;  // "" when the value is taken
};

TEST(ImportValue, FieldBytesAreTheBytesOfTheValue) {
  const FieldInfo amount{"AMOUNT", 'N', 10, 2, 0}, wide{"WIDE", 'N', 19, 2, 0},
      whole{"WHOLE", 'N', 17, 0, 0}, name{"NAME", 'C', 8, 0, 0}, day{"DAY", 'D', 8, 0, 0},
      flag{"FLAG", 'L', 1, 0, 0};
  const Case cases[] = {
      {amount, "12.5", ""},
      {amount, " -0.25 ", ""},
      {amount, "-0", ""},
      {amount, "1234567.89", ""},
      {amount, "12345678.9", "\"12345678.9\" does not fit N(10,2)"},
      {amount, "1.234", "\"1.234\" does not fit N(10,2)"},
      {wide, "1234567890123.45", ""},  // 15 digits
      {wide, "12345678901234.5", ""},  // 16 digits that a double still holds
      {wide, "1234567890123456.78",
       "\"1234567890123456.78\" has more digits than N(19,2) keeps"
       " exactly"},
      {whole, "9007199254740993", "\"9007199254740993\" has more digits than N(17) keeps exactly"},
      {whole, "9007199254740992", ""},
      {name, "Ann  ", ""},
      {name, "Annabelle", "\"Annabelle\" does not fit C(8)"},
      {day, "2024-02-29", ""},
      {day, "20240229", ""},
      {day, "2025-02-29", "\"2025-02-29\" is not a date (YYYY-MM-DD)"},
      {flag, ".t.", ""},
      {flag, "n", ""},
  };
  for (const Case& c : cases) {
    Value value, unused;
    std::string bytes;
    EXPECT_EQ(import_value(c.field, c.text, value), c.problem) << c.text;
    EXPECT_EQ(import_value(c.field, c.text, unused, &bytes), c.problem) << c.text;
    if (*c.problem) continue;
    // The bytes the table writes for the value (dbf_field.h's encode_field).
    const std::string field =
        c.field.type == 'N'
            ? fit_number(value.number(), c.field.width, c.field.decimals).value_or("")
        : c.field.type == 'D' ? value.date_value().to_dbf()
        : c.field.type == 'L' ? std::string(value.logical_value() ? "T" : "F")
                              : value.text();
    EXPECT_EQ(bytes, field) << c.text;
  }
}

TEST(ImportValue, BlankValuesHaveNoBytes) {
  for (const FieldInfo& f : {FieldInfo{"N", 'N', 5, 0, 0}, FieldInfo{"C", 'C', 5, 0, 0},
                             FieldInfo{"D", 'D', 8, 0, 0}, FieldInfo{"L", 'L', 1, 0, 0}}) {
    Value value;
    std::string bytes = "x";
    EXPECT_EQ(import_value(f, f.type == 'L' ? "?" : "   ", value, &bytes), "");
    EXPECT_EQ(bytes, "") << f.type;
    EXPECT_TRUE(value.is_undefined()) << f.type;
  }
}

}  // namespace
}  // namespace qv
