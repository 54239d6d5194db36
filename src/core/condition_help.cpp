// condition_help.cpp: CONDHELP, how to write a condition or an index key, for the file of
// the current work area.
#include "condition_help.h"

#include <algorithm>
#include <span>

#include "dbf_table.h"
#include "notice_box.h"
#include "screen_texts.h"

namespace qv {

using namespace condition_help;

namespace {

// The first field of each type the examples use (-1: none); c2 is a second character field.
struct FirstFields {
  // Positions count from 0, so the first field of a file is a valid find and callers must test for
  // >= 0, never for non-zero.
  int c = -1, c2 = -1, n = -1, d = -1, l = -1;
};

FirstFields first_fields(const DbfTable& table) {
  FirstFields f;
  for (int i = 0; i < table.field_count(); ++i) {
    const char type = table.fields()[static_cast<std::size_t>(i)].type;
    // This test stands before the one that sets c; the other way round, the first character field
    // would be taken as c2 as well. Fields of types C, N, C give c = 0, n = 1, c2 = 2.
    if (type == 'C' && f.c >= 0 && f.c2 < 0) f.c2 = i;
    if (type == 'C' && f.c < 0) f.c = i;
    if (type == 'N' && f.n < 0) f.n = i;
    if (type == 'D' && f.d < 0) f.d = i;
    if (type == 'L' && f.l < 0) f.l = i;
  }
  return f;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The current record's text in field i, fit to stand in quotes in a box of code page 437.
std::string sample_text(DbfTable& table, int i) {
  // The cut to 20 characters can leave a blank at the end, hence the second trim on return.
  std::string v = trimmed(table.field_value(i).text()).substr(0, 20);
  // A quote of either kind would end the literal early in the example, and bytes from 127 up may
  // look different in another code page. One such character makes the whole sample TEXT.
  const bool plain = std::all_of(v.begin(), v.end(), [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b >= 32 && b < 127 && ch != '\'' && ch != '"';
  });
  // all_of is true for an empty string, so a blank field needs its own test to get TEXT.
  return plain && !trimmed(v).empty() ? trimmed(v) : "TEXT";
}

// A blank date would give an example with nothing to compare, so a fixed one stands in.
std::string sample_date(DbfTable& table, int i) {
  const Value v = table.field_value(i);
  return v.date_value().empty() ? "01/01/90" : v.display_text();
}

std::string name_of(const DbfTable& table, int i) {
  return table.fields()[static_cast<std::size_t>(i)].name;
}

// Builds up to five examples, from the current record's values where it can. With NAME holding
// SMITH they begin NAME = 'SMITH' and 'SMI' $ NAME.
std::vector<std::string> condition_examples(DbfTable& t, const FirstFields& f) {
  std::vector<std::string> out;
  if (f.c >= 0) {
    const std::string text = sample_text(t, f.c);
    out.push_back(name_of(t, f.c) + " = '" + text + "'");
    out.push_back("'" + text.substr(0, 3) + "' $ " + name_of(t, f.c));
  }
  if (f.n >= 0) {
    const std::string number = trimmed(t.field_value(f.n).display_text());
    // A logical field is a condition by itself, so it can follow .AND. without a comparison.
    out.push_back(name_of(t, f.n) + " > " + number +
                  (f.l >= 0 ? " .AND. " + name_of(t, f.l) : std::string()));
  }
  if (f.d >= 0) out.push_back(name_of(t, f.d) + " >= CTOD('" + sample_date(t, f.d) + "')");
  if (f.l >= 0) out.push_back(".NOT. " + name_of(t, f.l));
  // With no C, N, D or L field, for instance only memos, the examples use functions that need no
  // field.
  if (out.empty()) out = {".NOT. DELETED()", "RECNO() > 10"};
  return out;
}

std::vector<std::string> key_examples(const DbfTable& t, const FirstFields& f) {
  std::vector<std::string> out;
  const std::string c = f.c >= 0 ? name_of(t, f.c) : "";
  // Parts joined by + must all be character, so numbers pass through STR and dates through DTOS
  // before this is added. AMOUNT N(8,2) and NAME give STR(AMOUNT, 8, 2) + NAME.
  const std::string then_c = c.empty() ? "" : " + " + c;
  if (f.c >= 0) {
    out.push_back(c);
    out.push_back("UPPER(" + c + ")");
  }
  if (f.c2 >= 0) out.push_back(name_of(t, f.c2) + then_c);
  if (f.n >= 0) {
    const FieldInfo& n = t.fields()[static_cast<std::size_t>(f.n)];
    out.push_back("STR(" + n.name + ", " + std::to_string(n.width) +
                  (n.decimals > 0 ? ", " + std::to_string(n.decimals) : std::string()) + ")" +
                  then_c);
  }
  // DTOS writes year, month, day, so the text sorts in date order.
  if (f.d >= 0) out.push_back("DTOS(" + name_of(t, f.d) + ")" + then_c);
  if (out.empty()) out.push_back("STR(RECNO(), 7)");
  return out;
}

// The fields as "NAME C(12)", three a row; the last place of a full box says how many more.
std::vector<std::string> field_entries(const DbfTable& t) {
  std::vector<std::string> out;
  const int places = kFieldRows * kFieldsPerRow;
  const int count = t.field_count();
  for (int i = 0; i < count; ++i) {
    // The last place is given up only when the fields do not all fit. With 18 places and 20
    // fields, 17 are listed and the last place counts 20 - 17 = 3 more; exactly 18 fields are all
    // listed.
    if (count > places && static_cast<int>(out.size()) == places - 1) {
      out.push_back(std::string(kMoreFields) + std::to_string(count - i) + " more");
      break;
    }
    const FieldInfo& f = t.fields()[static_cast<std::size_t>(i)];
    out.push_back(f.name + " " + field_definition(f));
  }
  return out;
}

std::string file_name_of(const DbfTable& t) {
  const std::string& path = t.path();
  const std::size_t slash = path.find_last_of('/');
  // A path without a slash is already the bare name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<std::string> help_examples(Program& p, HelpFor what) {
  DbfTable& t = p.area().table();
  const FirstFields f = first_fields(t);
  std::vector<std::string> out =
      what == HelpFor::Condition ? condition_examples(t, f) : key_examples(t, f);
  // The cut falls on the end, so the examples built first survive.
  if (out.size() > static_cast<std::size_t>(kMaxExamples)) out.resize(kMaxExamples);
  return out;
}

void CONDHELP(Program& p, HelpFor what) {
  DbfTable& t = p.area().table();
  const PlacedText& title = what == HelpFor::Condition ? kConditionTitle : kKeyTitle;
  std::vector<std::string> texts;  // the owned texts the lines point into
  // The lines hold views into these strings, and a short string keeps its characters inside the
  // object. Growing past the reserve would move them and leave the views dangling, so the count of
  // added texts must stay within 64.
  texts.reserve(64);
  std::vector<PlacedText> lines;
  auto line = [&](int row, int col, std::string text) {
    texts.push_back(std::move(text));
    lines.push_back({row, col, texts.back()});
  };
  line(title.row, title.col, std::string(title.text) + file_name_of(t));
  lines.push_back(kFieldsHead);
  const std::vector<std::string> fields = field_entries(t);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int k = static_cast<int>(i);
    // Fills row by row: with three a row, k = 4 lands in the second row, second column.
    line(kFieldsRow + k / kFieldsPerRow, kFieldsCol + (k % kFieldsPerRow) * kFieldColumns,
         fields[i]);
  }
  for (const PlacedText& fixed :
       what == HelpFor::Condition ? std::span(kConditionLines) : std::span(kKeyLines))
    lines.push_back(fixed);
  lines.push_back(kExamplesHead);
  const std::vector<std::string> examples = help_examples(p, what);
  for (std::size_t i = 0; i < examples.size(); ++i)
    line(kExamplesRow + static_cast<int>(i), kExamplesCol, examples[i]);
  lines.push_back(kResume);
  show_notice(p, {.frame = p.S.FRAME, .box = kBox, .lines = lines});
}

}  // namespace qv
