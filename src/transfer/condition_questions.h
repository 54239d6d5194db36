// condition_questions.h: the questions every command that works on a set of records asks in
// the same way: which records (the scope menu), under what condition (the condition entry),
// how many (the count entry); the checks of a typed condition (NUMQUOTE, BADCOND) and the
// two rules that refuse a file name with an extension (the inline rule, NOEXT).
//
// Use, from a command (copy, append, delete, recall):
//
//   RecordQuestions q;
//   q.menu = {"COPYREC", 11, 28, "Condition: (Choose one)",
//             {{29, "FOR", Scope::For}, {34, "WHILE", Scope::While},
//              {41, "NEXT", Scope::Next}, {47, "ALL", Scope::All}}};
//   q.prompt = "Enter condition:";
//   q.after_menu = [&] { p.say(22, 37, "Records copied"); };   // optional
//   RecordAnswer a = ask_records(p, q);
//   if (a.cancelled()) { ...restore the screen, return... }
//   a.scope: For / While (a.condition holds the compiled condition), Next (a.count), All.
//
// Or the three steps one by one: ask_scope, then ask_condition or ask_count.
//
//   | Question       | Where                                    | Esc gives              |
//   |----------------|------------------------------------------|------------------------|
//   | scope menu     | title at the caller's place, items on    | Scope::Cancelled       |
//   |                | row 12 at the caller's columns           |                        |
//   | condition      | prompt at (14,32), 254 characters at     | nullopt (cancelled)    |
//   |                | (15,20) through a 40-column window       |                        |
//   | count          | "How many records? " at (14,27), seven   | nullopt (cancelled)    |
//   |                | digits at (14,46)                        |                        |
//
// Invariants:
//  1. A condition comes back only when it is not blank, passes NUMQUOTE, compiles in the work
//     area selected when ask_condition is called (select the table whose fields it names
//     first) and does not give a value other than a logical on the current record. Every
//     other entry shows the BADCOND box with the reason and is asked again, with the field
//     blank.
//  2. Esc in the condition or count entry cancels the command that asked: the caller does
//     nothing more than put its screen back.
//  3. The cursor is on (standard shape) only while the user types a condition; it is off
//     when ask_condition returns. The colour is the caller's (YELLOWBLAC) on return.
//  4. The condition is compiled once here; callers evaluate `Condition::holds` per record and
//     never parse it again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entry_read.h"
#include "expression.h"
#include "quorvel_program.h"

namespace qv {

// The scope codes: the position of the item in the four-item menus; the two-item menu of
// the append maps its items onto For and All.
enum class Scope { Cancelled = 0, For = 1, While = 2, Next = 3, All = 4 };

struct ScopeItem {
  int col;  // on the scope row (transfer_texts.h)
  std::string text;
  Scope scope;
};

struct ScopeMenu {
  std::string procedure;  // the caller's name, for the help binding (F1)
  int title_row = 11;
  int title_col = 28;
  std::string title;
  std::vector<ScopeItem> items;
};

// A condition typed and accepted: its text as typed (254 characters, blank-padded) and its
// compiled form.
struct Condition {
  std::string text;
  Expression compiled;
  bool holds() const { return compiled.evaluate_condition(); }
};

// True when the quote characters (apostrophes and double quotes together) are even in
// number and the parentheses are as many "(" as ")". Blank text passes.
bool NUMQUOTE(std::string_view CON_STRING);
// The " Invalid entry " box, bell, at most 15 seconds, then the screen as it was. Leaves the
// colour at YELLOWRED. A `reason` goes on lines of its own under the box's text (broken
// between words), the box deepened and widened about its middle to hold them.
void BADCOND(Program& p, std::string_view reason = {});
// True when FILE_NAME holds no period; otherwise the "Do not include the extension in " box
// stays on the screen (no wait, colour left at YELLOWRED) and the result is false.
bool NOEXT(Program& p, const std::string& FILE_NAME);
// The inline rule of the copy and append name fields, "(AT('.',COPYFILE)=0)": the field
// cannot be left while the name holds a period; no message.
EntryCheck no_extension_rule();

// A typed condition checked: compiled when it is accepted, else the reason in words that
// say what to write instead ("KIEL: no field or variable of this name; text goes in quotes:
// CITY = 'KIEL'").
struct CheckedCondition {
  std::optional<Expression> compiled;
  std::string reason;
};

// The check of the condition entry, NUMQUOTE included (invariant 1), for dialogs that read
// the text themselves (the locate); the text is not blank.
CheckedCondition check_condition(Program& p, const std::string& text);

// The menu of `title` (its place and text) and `items`, the i-th standing for scopes[i].
ScopeMenu scope_menu(std::string procedure, const PlacedText& title,
                     std::span<const PlacedText> items, std::span<const Scope> scopes);
// The scope menu: the title, the items (current colour), the light bar; Esc gives Cancelled.
Scope ask_scope(Program& p, const ScopeMenu& menu);
// The condition entry under `prompt` (invariant 1); nullopt after Esc.
std::optional<Condition> ask_condition(Program& p, std::string_view prompt,
                                       const std::string& procedure = {});
// The count entry; nullopt after Esc. A count of 0 or less processes no record.
std::optional<std::int64_t> ask_count(Program& p, const std::string& procedure = {});

struct RecordQuestions {
  ScopeMenu menu;
  std::string prompt;  // the condition prompt
  std::function<void()> after_menu;  // runs right after the menu, whatever was chosen
  // Runs before the condition is asked (after a For or While choice), e.g. to select the
  // work area whose fields the condition names; the caller selects back afterwards.
  std::function<void()> before_condition;
};

struct RecordAnswer {
  Scope scope = Scope::Cancelled;
  std::optional<Condition> condition;  // For and While
  std::int64_t count = 0;  // Next
  bool cancelled() const { return scope == Scope::Cancelled; }
};

// The scope menu, then the condition (For, While) or the count (Next); cancelled when any of
// them was left with Esc.
RecordAnswer ask_records(Program& p, const RecordQuestions& q);

}  // namespace qv
