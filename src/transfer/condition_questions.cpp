// condition_questions.cpp: the scope menu, the condition and count entries, NUMQUOTE,
// BADCOND, NOEXT and the inline file-name rule.
#include "condition_questions.h"

#include "fault.h"
#include "keys.h"
#include "screen_functions.h"
#include "table_code_page.h"
#include "transfer_texts.h"

namespace qv {

using namespace transfer_texts;

namespace {

constexpr int kConditionWidth = 254;

bool all_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

// Compiles a condition that passed NUMQUOTE in the selected work area and tries it on the
// current record; nullopt when it does not compile, names something that does not exist,
// mixes types or gives a value that is not logical. A fault that depends on the record (a
// division by a blank field) is left to the scan, where the engine reports it.
std::optional<Expression> compile_condition(Program& p, const std::string& text) {
  try {
    Expression e = Expression::compile(text, p.data, &p.scope, &p.functions);
    try {
      if (!e.evaluate().is_logical()) return std::nullopt;
    } catch (const Fault& f) {
      if (f.kind() == FaultKind::UnknownName || f.kind() == FaultKind::Type) return std::nullopt;
    }
    return e;
  } catch (const Fault&) { return std::nullopt; }
}

bool NUMQUOTE(std::string_view CON_STRING) {
  const int QUOTES = CHRCOUNT("'", CON_STRING);
  const int DOUBLEQUOT = CHRCOUNT("\"", CON_STRING);
  const int TOTQUOTES = QUOTES + DOUBLEQUOT;
  const int LEFTPAREN = CHRCOUNT("(", CON_STRING);
  const int RIGHTPAREN = CHRCOUNT(")", CON_STRING);
  return TOTQUOTES % 2 == 0 && LEFTPAREN == RIGHTPAREN;
}

void BADCOND(Program& p) {
  SessionState& S = p.S;
  const std::string BADSCREEN = p.console.save_screen_image();
  p.draw_box(S.SINGLEBOX, kBadConditionBox, S.YELLOWRED, true);
  p.console.bell();
  for (const PlacedText& line : kBadConditionLines) p.say(line);
  p.console.inkey(15);
  p.console.clear_screen();
  p.controls.fields().clear();
  p.console.restore_screen_image(BADSCREEN);
}

bool NOEXT(Program& p, const std::string& FILE_NAME) {
  if (FILE_NAME.find('.') == std::string::npos) return true;
  SessionState& S = p.S;
  p.draw_box(S.SINGLEBOX, kNoExtensionBox, S.YELLOWRED, true);
  p.console.bell();
  p.say(kNoExtension);
  p.say(kNoExtensionName.row, kNoExtensionName.col, FILE_NAME);
  return false;
}

EntryCheck no_extension_rule() {
  return [](const Value& typed) { return typed.text().find('.') == std::string::npos; };
}

ScopeMenu scope_menu(std::string procedure, const PlacedText& title,
                     std::span<const PlacedText> items, std::span<const Scope> scopes) {
  ScopeMenu menu{std::move(procedure), title.row, title.col, std::string(title.text), {}};
  for (std::size_t i = 0; i < items.size() && i < scopes.size(); ++i)
    menu.items.push_back({items[i].col, std::string(items[i].text), scopes[i]});
  return menu;
}

Scope ask_scope(Program& p, const ScopeMenu& menu) {
  p.say(menu.title_row, menu.title_col, menu.title);
  for (const ScopeItem& item : menu.items) p.controls.menu().prompt(kScopeRow, item.col, item.text);
  const int CONDITION = p.controls.menu_to(1, {menu.procedure, 0, "CONDITION"});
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
    CURSOR(p.console, "OFF");
    if (key == K_ESC) return std::nullopt;
    std::string typed = CONDSTRING.text();
    typed.resize(kConditionWidth, ' ');
    if (!all_blank(typed) && NUMQUOTE(typed)) {
      if (std::optional<Expression> compiled = compile_condition(p, typed))
        return Condition{std::move(typed), std::move(*compiled)};
    }
    BADCOND(p);
    p.colour(p.S.YELLOWBLAC);
  }
}

std::optional<std::int64_t> ask_count(Program& p, const std::string& procedure) {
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
  a.scope = scope;
  return a;
}

}  // namespace qv
