// expression_test.cpp: expressions and their results on the first record of the fixture.
//
// Each case gives the type letter and the index key text of the result, which shows a
// number in its width and decimals (STR form) and a date as YYYYMMDD.
#include <gtest/gtest.h>

#include "expr_test_fixture.h"
#include "fault.h"

namespace qv::test {
namespace {

// Tables of expression texts run against the fixture's table, and each result is compared by type
// letter and by index key text, so a wrong width or a lost decimal fails as surely as a wrong
// value. run_cases serves the tables that expect a result, and fault_of serves the one that
// expects an error message. The remaining tests move the table between evaluations: one reuses a
// compiled expression on several records, another checks two routes to the same comparison. The
// last builds texts far longer than a typed condition.
struct Case {
  const char* text;
  char type;
  const char* key;
};

// A Fault is caught inside the loop, so one failing expression is reported with its text and the
// cases after it still run.
void run_cases(const std::vector<Case>& cases) {
  // One fixture serves the whole list, so a case must not move the table or change a variable that
  // a later case reads.
  ExprFixture fx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      const Value v = fx.eval(c.text);
      EXPECT_EQ(v.type_letter(), c.type);
      EXPECT_EQ(index_key_text(v), c.key);
    } catch (const Fault& f) { ADD_FAILURE() << "fault: " << f.message(); }
  }
}

// The ordering cases show that comparison stops when the right side runs out. 'ABCD' > 'ABC' is
// false and 'ABCD' >= 'ABC' is true, because the first three characters match and the rest is
// ignored. A shorter left side does sort first, so 'ABC' < 'ABCD' is true. The operands therefore
// cannot be swapped freely.
TEST(Expression, TextComparisonAsDbaseDoes) {
  run_cases({
      {"NAME = 'SMITH'", 'L', "T"},  // the left side begins with the right side
      {"NAME == 'SMITH'", 'L', "F"},  // exact: the field's trailing blanks count
      {"TRIM(NAME) == 'SMITH'", 'L', "T"},
      {"'SMI' = 'SMITH'", 'L', "F"},
      {"'SMITH' = ''", 'L', "T"},
      {"'' = 'A'", 'L', "F"},
      {"NAME <> 'SMITH'", 'L', "F"},
      {"NAME # 'JONES'", 'L', "T"},
      {"NAME != 'SMITH'", 'L', "F"},
      {"'ABC' < 'ABD'", 'L', "T"},
      {"'ABC' < 'ABCD'", 'L', "T"},
      {"'ABCD' > 'ABC'", 'L', "F"},
      {"'ABCD' >= 'ABC'", 'L', "T"},
      {"'abc' > 'ABC'", 'L', "T"},
      {"'MIT' $ NAME", 'L', "T"},
      {"'X' $ NAME", 'L', "F"},
      {"'' $ 'ABC'", 'L', "F"},
      {"'memo' $ NOTES", 'L', "T"},
      {"name = 'SMITH' .and. balance > 100", 'L', "T"},
      {"CITY = \"Bos\" .AND. [ton] $ CITY", 'L', "T"},
  });
}

// Minus moves the left side's trailing blanks to the end instead of dropping them: 'AB  ' - 'CD  '
// keeps all eight characters. SUBSTR takes start 0 as 1, counts a negative start from the end, and
// gives an empty text for a start past the end or a negative length. CHR wraps at 256, so 321
// gives the same letter as 65. LEN(NAME) counts the padding: 20 plus the 9 characters of the memo
// make 29.
TEST(Expression, TextOperatorsAndFunctions) {
  run_cases({
      {"'AB  ' + 'CD'", 'C', "AB  CD"},
      {"'AB  ' - 'CD  '", 'C', "ABCD    "},
      {"'    ' - 'X'", 'C', "X    "},
      {"TRIM(NAME) + ', ' + TRIM(CITY)", 'C', "SMITH, Boston"},
      {"SUBSTR('HELLO', 2, 3)", 'C', "ELL"},
      {"SUBSTR('HELLO', 4)", 'C', "LO"},
      {"SUBSTR('HELLO', 9)", 'C', ""},
      {"SUBSTR('HELLO', 0, 2)", 'C', "HE"},
      {"SUBSTR('HELLO', -2)", 'C', "LO"},
      {"SUBSTR('HELLO', 2, -1)", 'C', ""},
      {"LEFT('HELLO', 2) + RIGHT('HELLO', 2)", 'C', "HELO"},
      {"LEFT('HI', 5) + RIGHT('HI', -1)", 'C', "HI"},
      {"UPPER('abc1') + LOWER('DEF')", 'C', "ABC1def"},
      {"LTRIM('  A ') + '|' + ALLTRIM('  B  ') + '|' + RTRIM('C  ') + '|'", 'C', "A |B|C|"},
      {"SPACE(3) + REPLICATE('ab', 3)", 'C', "   ababab"},
      {"PADR('ab', 4) + PADL('ab', 4, '*') + PADC('ab', 6)", 'C', "ab  **ab  ab  "},
      {"LEN(NAME) + LEN(NOTES)", 'N', "        29"},
      {"AT('IT', NAME)", 'N', "         3"},
      {"AT('', 'abc')", 'N', "         0"},
      {"CHR(65) + CHR(321)", 'C', "AA"},
      {"ASC('a') + ASC('')", 'N', "        97"},
      {"ISALPHA('a1') .AND. ISDIGIT('1a') .AND. ISLOWER('a') .AND. .NOT. ISUPPER('a')", 'L', "T"},
      {"EMPTY('   ') .AND. EMPTY(0) .AND. EMPTY(CTOD('')) .AND. EMPTY(.F.)", 'L', "T"},
      {"EMPTY(NAME) .OR. EMPTY(BALANCE)", 'L', "F"},
      {"IIF(BALANCE > 100, 'RICH', 'POOR')", 'C', "RICH"},
      {"IIF(.F., 1/0, 2)", 'N', "         2"},  // the branch not taken is not evaluated
  });
}

// Decimals follow the operator: a sum takes the larger count, while a product adds them, so
// BALANCE * 1.5 has 2 + 1 = 3. The % operator takes the sign of the dividend and MOD that of the
// divisor, which is why -7 and 3 give -1 and 2. Unary minus binds before the power, so -2 ** 2 is
// 4, and powers group from the left: 2 ** 3 ** 2 is 8 squared, 64, not 512. A number too wide for
// STR becomes asterisks.
TEST(Expression, NumbersKeepDbaseWidths) {
  run_cases({
      {"1 + 2", 'N', "         3"},
      {"1.5 + 1", 'N', "         2.5"},
      {"BALANCE", 'N', "    150.25"},  // a field keeps its width and decimals
      {"-BALANCE", 'N', "   -150.25"},
      {"BALANCE * 2", 'N', "       300.50"},
      {"BALANCE * 1.5", 'N', "       225.375"},
      {"10 / 4", 'N', "         2.50"},
      {"7 % 3", 'N', "         1"},
      {"-7 % 3", 'N', "        -1"},
      {"MOD(-7, 3)", 'N', "         2"},
      {"MOD(7, -3)", 'N', "        -2"},
      {"2 ** 3", 'N', "         8.00"},
      {"2 ^ 10", 'N', "      1024.00"},
      {"-2 ** 2", 'N', "         4.00"},
      {"2 ** 3 ** 2", 'N', "        64.00"},
      {"2 + 3 * 4", 'N', "        14"},
      {"(2 + 3) * 4", 'N', "        20"},
      {"10 - 4 - 3", 'N', "         3"},
      {".5 + 5.", 'N', "         5.5"},
      {"0.1 + 0.2 = 0.3", 'L', "T"},
      {"STR(7)", 'C', "         7"},
      {"STR(BALANCE)", 'C', "    150.25"},
      {"STR(BALANCE, 8)", 'C', "     150"},
      {"STR(3.14159, 6, 2)", 'C', "  3.14"},
      {"STR(123456, 3)", 'C', "***"},
      {"STR(-1.5, 5, 1)", 'C', " -1.5"},
      {"STR(AMOUNT)", 'C', "      12.5"},  // a variable keeps its width too
      {"STRZERO(42, 5) + STRZERO(-42, 5)", 'C', "00042-0042"},
      {"VAL('12.50')", 'N', "        12.50"},
      {"VAL('12abc') + VAL('abc') + VAL('  -3')", 'N', "         9"},
      {"INT(-3.7)", 'N', "        -3"},
      {"ROUND(2.675, 2)", 'N', "         2.68"},
      {"ROUND(1250, -2)", 'N', "      1300"},
      {"ABS(-5)", 'N', "         5"},
      {"MAX(3, 7) + MIN(3, 7)", 'N', "        10"},
      {"SQRT(16)", 'N', "         4.00"},
      {"LOG(EXP(1))", 'N', "         1.00"},
  });
}

// An impossible date such as February 30 becomes the blank date, and adding days to a blank date
// leaves it blank. SINCE + 30 crosses the month: 16 days finish January and the other 14 reach
// February 14. In "1987 115" the gap is the padding of month 1 to two places. DOW counts from
// Sunday as 1, so Thursday is 5.
TEST(Expression, DatesAndDateArithmetic) {
  run_cases({
      {"SINCE", 'D', "19870115"},
      {"SINCE + 30", 'D', "19870214"},
      {"30 + SINCE", 'D', "19870214"},
      {"SINCE - 15", 'D', "19861231"},
      {"SINCE - CTOD('01/01/1987')", 'N', "        14"},
      {"CTOD('02/30/1987')", 'D', "        "},
      {"CTOD('') + 5", 'D', "        "},
      {"CTOD('01/15/1987') = SINCE", 'L', "T"},
      {"SINCE < CTOD('01/01/1990') .AND. YEAR(SINCE) < 1990", 'L', "T"},
      {"DTOC(SINCE) + ' ' + DTOS(SINCE)", 'C', "01/15/87 19870115"},
      {"STR(YEAR(SINCE), 4) + STR(MONTH(SINCE), 2) + STR(DAY(SINCE), 2)", 'C', "1987 115"},
      {"DOW(SINCE)", 'N', "         5"},
      {"CDOW(SINCE) + ' ' + CMONTH(SINCE)", 'C', "Thursday January"},
      {"YEAR(CTOD('')) + DOW(CTOD(''))", 'N', "         0"},
      {"CDOW(CTOD('')) + DTOS(CTOD(''))", 'C', "        "},
      {"MIN(SINCE, CTOD('01/01/1990'))", 'D', "19870115"},
      {"DATE() > SINCE", 'L', "T"},
  });
}

// .NOT. binds looser than a comparison: .NOT. 1 = 2 negates the whole equality. The fixture has
// three records and stands on the first, so the record functions add up to 1 + 30 + 300 = 331.
TEST(Expression, LogicalsNamesAndRecordState) {
  run_cases({
      {".T. .AND. .F.", 'L', "F"},
      {".y. .or. .n.", 'L', "T"},
      {".NOT. .F.", 'L', "T"},
      {"!ACTIVE", 'L', "F"},
      {"ACTIVE = .T. .AND. .F. < .T.", 'L', "T"},
      {".NOT. 1 = 2", 'L', "T"},
      {"1 < 2 .AND. 3 > 4 .OR. .T.", 'L', "T"},
      {"NAME", 'C', "SMITH               "},  // a field comes before a variable
      {"M->NAME", 'C', "variable"},
      {"MEMVAR->name", 'C', "variable"},
      {"TEST->NAME = 'SMITH' .AND. FIELD->BALANCE > 150", 'L', "T"},
      {"truevalue", 'L', "T"},
      {"(GOTORECNO>0 .AND.GOTORECNO<=RECCOUNT())", 'L', "T"},
      {"(AT('.',COPYFILE)=0)", 'L', "T"},
      {"(AT('.',COPYDOT)=0)", 'L', "F"},
      {"CUSTOMERNAME", 'C', "cut to ten"},  // ten significant characters
      {"NOTES", 'M', "memo text"},
      {"RECNO() + RECCOUNT() * 10 + LASTREC() * 100", 'N', "       331"},
      {"DELETED() .OR. EOF() .OR. BOF() .OR. FOUND()", 'L', "F"},
  });
}

// TYPE evaluates the text it is given, since '1/0' parses but still yields U. Every fault inside
// becomes the letter U, as does an argument that is not text. A nested TYPE yields C, because its
// own answer is a text even when that answer is U.
TEST(Expression, TypeNeverFails) {
  run_cases({
      {"TYPE('NAME') + TYPE('BALANCE') + TYPE('SINCE') + TYPE('ACTIVE') + TYPE('NOTES')", 'C',
       "CNDLM"},
      {"TYPE('truevalue') + TYPE('M->NAME') + TYPE('NOSUCH')", 'C', "LCU"},
      {"TYPE('1 +') + TYPE('(((') + TYPE('1/0') + TYPE(\"'a' + 1\") + TYPE('FOO()')", 'C', "UUUUU"},
      {"TYPE('') + TYPE(5) + TYPE('&') + TYPE(']') + TYPE('NOPE->X')", 'C', "UUUUU"},
      {"TYPE('TYPE(\"x\")') + TYPE('STR(1)+NAME')", 'C', "CC"},
  });
}

// The compiled expression holds no field values: each evaluate() reads the record the table stands
// on at that moment. STR with one decimal turns 150.25 into 150.3, and a blank date contributes
// eight blanks.
TEST(Expression, CompiledOnceEvaluatedPerRecord) {
  ExprFixture fx;
  const Expression e = fx.compile("TRIM(NAME) + '/' + STR(BALANCE, 7, 1) + '/' + DTOS(SINCE)");
  const char* expected[] = {"SMITH/  150.3/19870115", "JONES/   80.0/19950630",
                            "ALVAREZ/ 1000.0/        "};
  for (std::size_t r = 0; r < 3; ++r) {
    fx.table.go(r);
    EXPECT_EQ(e.evaluate().text(), expected[r]);
  }
  const Expression deleted = fx.compile("DELETED()");
  EXPECT_TRUE(deleted.evaluate_condition());  // still on the third record
  // Positions given to go() count from zero, so 3 is one past the last of the three records.
  // There, fields read as blank or zero instead of faulting.
  fx.table.go(3);
  const Expression at_end = fx.compile("EOF() .AND. NAME = '' .AND. BALANCE = 0");
  EXPECT_TRUE(at_end.evaluate_condition());
}

// A field compared with a constant takes a shortcut past the field's cell; it must agree with
// the general path, which a computed operand forces.
TEST(Expression, FieldAgainstConstantAgreesWithTheGeneralPath) {
  ExprFixture fx;
  const char* ops[] = {"=", "==", "<>", "#", "<", ">", "<=", ">="};
  // The operands cover a full match, a one-letter prefix, the empty text that every name begins
  // with under =, and a padded constant that can satisfy ==.
  const char* operands[][2] = {{"NAME", "'SMITH'"}, {"NAME", "'J'"},
                               {"NAME", "''"},      {"NAME", "'ALVAREZ             '"},
                               {"BALANCE", "80"},   {"BALANCE", "150.25"},
                               {"BALANCE", "-1"}};
  // The bound is inclusive on purpose: the last round stands past the end, where both routes must
  // also agree on blank fields.
  for (std::size_t r = 0; r <= fx.table.count(); ++r) {
    fx.table.go(r);
    for (const char* op : ops) {
      for (const auto& [field, constant] : operands) {
        const std::string direct = std::string(field) + " " + op + " " + constant;
        // IIF(.T., field, 0) has the field's value but is no longer a plain field, so the
        // comparison cannot take the shortcut.
        const std::string general =
            std::string("IIF(.T., ") + field + ", 0) " + op + " " + constant;
        SCOPED_TRACE(direct + " on record " + std::to_string(r + 1));
        EXPECT_EQ(index_key_text(fx.eval(direct)), index_key_text(fx.eval(general)));
      }
    }
  }
}

// The text is a std::string because one case contains a zero byte, which a C string would end at.
struct FaultCase {
  std::string text;
  const char* message;
};

// Syntax positions count from 1. An unfinished text points one past its end, so "1 +" gives 4,
// while an unclosed quote points at the opening quote, here 8.
TEST(Expression, FaultsCarryTheErrorLine) {
  ExprFixture fx;
  std::string long_sum = "1";  // a chain deeper than any tree may grow
  for (int i = 0; i < 1000; ++i) long_sum += "+1";
  const std::vector<FaultCase> cases = {
      {"1 +", "Syntax error at 4"},
      {"NAME = 'SMITH", "Syntax error at 8"},
      {"1 2", "Syntax error at 3"},
      {"(1 + 2", "Syntax error at 7"},
      {".X. = 1", "Syntax error at 1"},
      {"1 @ 2", "Syntax error at 3"},
      {"\x01", "Syntax error at 1"},
      {std::string("1 +\0 2", 6), "Syntax error at 4"},
      {"", "Empty expression"},
      {"   ", "Empty expression"},
      {"NOSUCH + 1", "Unknown variable NOSUCH"},
      {"FOO(1)", "Unknown function FOO"},
      {"NOPE->NAME", "Unknown field NOPE->NAME"},
      {"SUBSTR('a')", "Argument error: SUBSTR"},
      {"SUBSTR(1, 2)", "Argument error: SUBSTR"},
      {"LEFT('a', , )", "Argument error: LEFT"},
      {"STR(1, 0)", "Argument error: STR"},
      {"SQRT(-1)", "Argument error: SQRT"},
      {"LOG(0)", "Argument error: LOG"},
      {"'a' + 1", "Type mismatch"},
      {"SINCE + SINCE", "Type mismatch"},
      {"NAME = 1", "Type mismatch"},
      {"NAME = 'A' .AND. 5", "Type mismatch"},
      {"-'a'", "Type mismatch"},
      {"1/0", "Division by zero"},
      {"5 % 0", "Division by zero"},
      {"MOD(5, 0)", "Division by zero"},
      {"EXP(1000)", "Numeric overflow"},
      {"10 ** 400", "Numeric overflow"},
      {"SPACE(70000)", "String too long"},
      {"REPLICATE('xy', 40000)", "String too long"},
      {std::string(150, '(') + "1" + std::string(150, ')'), "Expression too complex"},
      {long_sum, "Expression too complex"},
      {std::string(500, '-') + "1", "Expression too complex"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fx.fault_of(c.text), c.message);
  }
  // Reaching ADD_FAILURE means no fault was thrown; without it the test would pass silently in
  // that case.
  try {
    fx.compile("BALANCE").evaluate_condition();
    ADD_FAILURE() << "a numeric condition was accepted";
  } catch (const Fault& f) { EXPECT_STREQ(f.message(), "Condition not logical"); }
}

TEST(Expression, LongTextsHaveNoFixedLimit) {
  ExprFixture fx;
  // A typed condition padded to 254 characters, then the counter call of the locate dialog.
  std::string cond = "NAME = 'SMITH'";
  // The padding puts a long run of blanks in the middle of the condition, and the appended call
  // brings the text to 269 characters.
  cond.resize(254, ' ');
  cond += " .AND.truevalue";
  EXPECT_TRUE(fx.compile(cond).evaluate_condition());
  // The first term is false for SMITH, so the result rests on the CITY terms. Each adds 21
  // characters: 10 + 150 * 21 = 3160. The chain of 150 operators must stay within the depth limit
  // that the sum of 1000 exceeds.
  std::string many = "NAME = 'X'";
  for (int i = 0; i < 150; ++i) many += " .OR. CITY = 'Boston'";
  ASSERT_GT(many.size(), 3000u);
  EXPECT_TRUE(fx.compile(many).evaluate_condition());
  const std::string long_text(3000, 'q');
  EXPECT_EQ(fx.eval("LEN('" + long_text + "')").number(), 3000);
}

}  // namespace
}  // namespace qv::test
