// condition_questions.cpp: the scope menu, the condition and count entries, NUMQUOTE,
// BADCOND, NOEXT and the inline file-name rule.
#include "condition_questions.h"

#include <algorithm>

#include "dbf_header.h"
#include "fault.h"
#include "keys.h"
#include "screen_functions.h"
#include "table_code_page.h"
#include "text_wrap.h"
#include "transfer_texts.h"

namespace qv {

using namespace transfer_texts;

namespace {

// Both the blank value the entry starts from and the length the typed text is brought back to, so
// the two must stay the same.
constexpr int kConditionWidth = 254;

bool all_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

namespace {

// Drops blanks only, at both ends; text made of blanks alone comes back empty.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The character field to show a quoted text with: the one whose value on the current record
// is that text, else the first; "" when the table has none.
std::string field_for_text(DbfTable& table, std::string_view text) {
  // Holds the first character field as the fallback while the loop goes on looking for one whose
  // value matches.
  std::string first;
  for (int i = 0; i < table.field_count(); ++i) {
    const FieldInfo& f = table.fields()[static_cast<std::size_t>(i)];
    if (f.type != 'C') continue;
    if (first.empty()) first = f.name;
    // Field values come padded to their width, so "Kiel      " must lose its blanks before it can
    // equal KIEL. A blank value is passed over and can never be the match.
    const std::string value = trimmed(table.field_value(i).text());
    if (!value.empty() && equal_ignoring_case(value, text)) return f.name;
  }
  return first;
}

// The reason depends on what the name was taken for. Only a bare name gets the advice about
// quotes, with a field of the selected area in front; a table without character fields gives just
// the quoted text. The area the condition was compiled in must therefore still be selected here.
std::string unknown_name_reason(Program& p, const UnknownNameFault& f) {
  if (f.taken_for() == "function") return f.name() + "(): no function of this name";
  if (f.taken_for() == "field") return f.name() + ": no field of this name";
  const std::string field = field_for_text(p.area().table(), f.name());
  return f.name() + ": no field or variable of this name; text goes in quotes: " +
         (field.empty() ? "" : field + " = ") + "'" + f.name() + "'";
}

// A logical has no case here because the caller asks only about values that are not logical.
std::string type_name(char type) {
  switch (type) {
    case 'C': return "a text";
    case 'N': return "a number";
    case 'D': return "a date";
    case 'M': return "a memo";
  }
  return "no value";
}

// The compile in the selected work area and a try on the current record: refused when it
// does not compile, names something that does not exist, mixes types or gives a value that
// is not logical. A fault that depends on the record (a division by a blank field) is left
// to the scan, where the engine reports it.
CheckedCondition compiled_and_tried(Program& p, const std::string& text) {
  try {
    // Declared outside the inner try, so the compiled form outlives a fault of the trial
    // evaluation and can still be returned.
    Expression e = Expression::compile(text, p.data, &p.scope, &p.functions);
    try {
      const Value v = e.evaluate();
      if (!v.is_logical())
        return {std::nullopt,
                "the condition gives " + type_name(v.type_letter()) + ", not true or false"};
    } catch (const UnknownNameFault& f) {
      return {std::nullopt, unknown_name_reason(p, f)};
    } catch (const Fault& f) {
      // Any other kind of fault leaves this handler without returning and reaches the return
      // below, which accepts the condition.
      if (f.kind() == FaultKind::Type)
        return {std::nullopt,
                std::string(f.what()) +
                    ": compare text with text, numbers with numbers, dates with dates"};
    }
    return {std::move(e), {}};
  } catch (const UnknownNameFault& f) {
    return {std::nullopt, unknown_name_reason(p, f)};
  } catch (const Fault& f) { return {std::nullopt, f.what()}; }
}

}  // namespace

// The pairing test comes first, so unpaired text gets this plain reason and is never compiled.
CheckedCondition check_condition(Program& p, const std::string& text) {
  if (!NUMQUOTE(text)) return {std::nullopt, "quotes or parentheses do not pair up"};
  return compiled_and_tried(p, text);
}

// Compares totals, not order or nesting: ")(" has one of each and passes, and is left to the
// compile that follows.
bool NUMQUOTE(std::string_view CON_STRING) {
  const int QUOTES = CHRCOUNT("'", CON_STRING);
  const int DOUBLEQUOT = CHRCOUNT("\"", CON_STRING);
  const int TOTQUOTES = QUOTES + DOUBLEQUOT;
  const int LEFTPAREN = CHRCOUNT("(", CON_STRING);
  const int RIGHTPAREN = CHRCOUNT(")", CON_STRING);
  return TOTQUOTES % 2 == 0 && LEFTPAREN == RIGHTPAREN;
}

namespace {

// The refusal box: kBadConditionBox, or with a reason as many rows deeper as its lines and
// as wide as they need, about the same middle.
Box bad_condition_box(const std::vector<std::string>& reason) {
  Box box = kBadConditionBox;
  if (reason.empty()) return box;
  box.bottom += static_cast<int>(reason.size());
  std::size_t longest = 0;
  for (const std::string& line : reason) longest = std::max(longest, line.size());
  const int inside = static_cast<int>(longest) + 2;  // a blank either side
  // Example: a box from column 25 to 54 has its middle at 39. A longest line of 40 needs 42
  // columns inside, so left becomes 39 - 21 = 18 and right 18 + 43 = 61. A line of 10 changes
  // neither side, because min and max only ever widen the box. The right side is worked out from
  // the new left, so the order matters.
  const int middle = (box.left + box.right) / 2;
  box.left = std::min(box.left, middle - (inside + 1) / 2);
  box.right = std::max(box.right, box.left + inside + 1);
  return box;
}

}  // namespace

// The screen is saved before the box is drawn, since the same image is put back at the end.
void BADCOND(Program& p, std::string_view reason) {
  SessionState& S = p.S;
  const std::string BADSCREEN = p.console.save_screen_image();
  std::vector<std::string> lines;
  if (!reason.empty()) lines = wrap_text(reason, kBadConditionReasonWidth);
  const Box box = bad_condition_box(lines);
  p.draw_box(S.SINGLEBOX, box, S.YELLOWRED, true);
  p.console.bell();
  for (const PlacedText& line : kBadConditionLines) p.say(line);
  for (std::size_t i = 0; i < lines.size(); ++i)
    p.say(kBadConditionReasonRow + static_cast<int>(i), box.left + 2, lines[i]);
  p.console.inkey(15);
  p.console.clear_screen();
  // ask_condition adds its entry again on every pass, each time bound to a new CONDSTRING, so the
  // old entry is dropped here.
  p.controls.fields().clear();
  p.console.restore_screen_image(BADSCREEN);
}

bool NOEXT(Program& p, const std::string& FILE_NAME) {
  // A period anywhere in the name refuses it, so "DATA." is refused as well as "DATA.DBF".
  if (FILE_NAME.find('.') == std::string::npos) return true;
  SessionState& S = p.S;
  p.draw_box(S.SINGLEBOX, kNoExtensionBox, S.YELLOWRED, true);
  p.console.bell();
  p.say(kNoExtension);
  p.say(kNoExtensionName.row, kNoExtensionName.col, FILE_NAME);
  return false;
}

// The rule captures nothing, so it may outlive this call. A blank entry passes.
EntryCheck no_extension_rule() {
  return [](const Value& typed) { return typed.text().find('.') == std::string::npos; };
}

ScopeMenu scope_menu(std::string procedure, const PlacedText& title,
                     std::span<const PlacedText> items, std::span<const Scope> scopes) {
  ScopeMenu menu{std::move(procedure), title.row, title.col, std::string(title.text), {}};
  // Stops at the shorter of the two lists, so no item is left without a scope. The row of each
  // item is not used: ask_scope puts them all on kScopeRow.
  for (std::size_t i = 0; i < items.size() && i < scopes.size(); ++i)
    menu.items.push_back({items[i].col, std::string(items[i].text), scopes[i]});
  return menu;
}

Scope ask_scope(Program& p, const ScopeMenu& menu) {
  p.say(menu.title_row, menu.title_col, menu.title);
  for (const ScopeItem& item : menu.items) p.controls.menu().prompt(kScopeRow, item.col, item.text);
  const int CONDITION = p.controls.menu_to(1, {menu.procedure, 0, "CONDITION"});
  // Choices count from 1, and any number outside the menu is taken as a cancel. In the append's
  // menu of For and All, choice 2 reads items[1] and gives All, not the While whose code is 2.
  if (CONDITION < 1 || CONDITION > static_cast<int>(menu.items.size())) return Scope::Cancelled;
  return menu.items[static_cast<std::size_t>(CONDITION - 1)].scope;
}

std::optional<Condition> ask_condition(Program& p, std::string_view prompt,
                                       const std::string& procedure) {
  p.say(kConditionPrompt.row, kConditionPrompt.col, prompt);
  for (;;) {
    CURSOR(p.console, "STD");
    Value CONDSTRING = Value::character(std::string(kConditionWidth, ' '));
    // Typed in the table's code page: its literals compare with the table's bytes.
    p.controls.fields().add(kConditionEntry.row, kConditionEntry.col, "CONDSTRING", &CONDSTRING,
                            "@s40", {}, screen_code_page(p.area().table()).code_page());
    const int key = p.controls.read({procedure, 0, "CONDSTRING"});
    // Turned off before the key is looked at, so that Esc and an accepted condition both leave
    // with the cursor off.
    CURSOR(p.console, "OFF");
    if (key == K_ESC) return std::nullopt;
    std::string typed = CONDSTRING.text();
    typed.resize(kConditionWidth, ' ');
    // This reason stands only when the entry is blank; otherwise the result of the check replaces
    // it.
    CheckedCondition checked{std::nullopt, "the condition is empty"};
    if (!all_blank(typed)) checked = check_condition(p, typed);
    if (checked.compiled) return Condition{std::move(typed), std::move(*checked.compiled)};
    BADCOND(p, checked.reason);
    // BADCOND leaves its own colour set, so the entry's colour is put back before asking again.
    p.colour(p.S.YELLOWBLAC);
  }
}

std::optional<std::int64_t> ask_count(Program& p, const std::string& procedure) {
  // Starts at 0, so leaving the entry untouched answers 0, which differs from the nullopt of Esc.
  Value HOWMANY = Value::number(0, 7, 0);
  p.say(kHowMany);
  p.controls.fields().add(kHowManyEntry.row, kHowManyEntry.col, "HOWMANY", &HOWMANY, "9999999");
  const int key = p.controls.read({procedure, 0, "HOWMANY"});
  if (key == K_ESC) return std::nullopt;
  return static_cast<std::int64_t>(HOWMANY.number());
}

RecordAnswer ask_records(Program& p, const RecordQuestions& q) {
  RecordAnswer a;
  const Scope scope = ask_scope(p, q.menu);
  // Runs before the cancel test, so the caller's text appears after Esc too.
  if (q.after_menu) q.after_menu();
  if (scope == Scope::Cancelled) return a;
  if (scope == Scope::For || scope == Scope::While) {
    if (q.before_condition) q.before_condition();
    a.condition = ask_condition(p, q.prompt, q.menu.procedure);
    if (!a.condition) return a;
  } else if (scope == Scope::Next) {
    const std::optional<std::int64_t> n = ask_count(p, q.menu.procedure);
    if (!n) return a;
    a.count = *n;
  }
  // Set last: until here the scope is still Cancelled, so each early return above hands back a
  // cancelled answer. All comes straight here, with no condition and a count of 0.
  a.scope = scope;
  return a;
}

}  // namespace qv
