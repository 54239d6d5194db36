// index_create.cpp: item 6 of the file menu, building a new index from a typed name and key.
//
// A refusal of the name or the key says why on the row under its entry; the key entry shows
// 30 of the key's 250 characters, the progress lines its first 48. "Indexing complete" waits
// at most 10 seconds.
// Invariants:
//  1. Esc in the name or the key entry ends the dialog with nothing built and nothing changed.
//  2. Nothing is written unless the name is not blank, the index file is open in no other
//     area and at no other station, and the key compiles against the table with a character,
//     numeric or date value. A refusal says why in the box and asks again.
//  3. A build that fails leaves the index that was in use open again, on the same record, with
//     the lists as they were; the fault then shows on the error line.
//  4. After a build the new index is the file's only one and the first record in its order is
//     current; the index given up returns to the free list (unless it is the file rebuilt).
#include <optional>

#include "dialog_variable.h"
#include "entry_checks.h"
#include "expression.h"
#include "fault.h"
#include "file_menu_items.h"
#include "files_texts.h"
#include "index_order.h"
#include "keys.h"
#include "record_context.h"
#include "screen_functions.h"
#include "table_files.h"

namespace qv {

using namespace files_texts;

namespace {

constexpr int kKeyWidth = 250;

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

ExpressionEnv env_of(Program& p) { return {&p.data, &p.scope, &p.functions}; }

void refusal(Program& p, int row, std::string_view text) {
  const int left = kNameQuestion.col, right = kCreateIndexBox.right - 1;
  p.console.bell();
  p.console.clear_rect(row, left, row, right);
  p.say(row, left, text);
}

bool same_file(const std::string& a, const std::string& b) {
  return resolve_path(a) == resolve_path(b);
}

// True when an area other than this one's index, or another station, has the file open.
// The area's own index is closed for the test and opened again on the same record.
bool open_elsewhere(Program& p, const std::string& INDEXFILE) {
  const std::string path = resolve_path(index_file_name(INDEXFILE));
  if (!file_exists(path)) return false;
  WorkArea& area = p.area();
  const IndexOrder* own = index_order(area);
  const bool ours = own != nullptr && same_file(own->path(), path);
  const std::uint32_t recno = area.recno();
  if (ours) close_indexes(area);
  bool free = false;
  {
    const OpenMark mark(path, true);
    free = mark.held();
  }
  if (ours) reopen_index(p, p.current_file().INDEX_PICK, recno);
  return !free;
}

// "Yes" to the overwrite question, asked when a file of the name exists.
bool may_overwrite(Program& p, const std::string& INDEXFILE) {
  if (!file_exists(INDEXFILE)) return true;
  p.console.bell();
  p.say(kOverwrite.row, kOverwrite.col, INDEXFILE + std::string(kOverwrite.text));
  p.prompt(kOverwriteYes);
  p.prompt(kOverwriteNo);
  const int OVERWRITE = p.controls.menu_to(1, {"FILEMENU", 0, "OVERWRITE"});
  if (OVERWRITE == 1) return true;
  p.console.clear_rect(5, 23, 8, 59);
  p.console.clear_rect(8, 11, 8, 22);  // the rest of the question, left of the cleared part
  return false;
}

// The name of the new index with ".ntx", or nothing after Esc.
std::optional<std::string> ask_name(Program& p) {
  for (;;) {
    DialogVariable INDEXFILE(p.S, "INDEXFILE", Value::character(std::string(8, ' ')));
    CURSOR(p.console, "STD");
    add_entry(p.controls.fields(), kNameEntry.row, kNameEntry.col, INDEXFILE.name(), env_of(p), "",
              "(AT('.',INDEXFILE)=0)");
    p.say(kNoExtension);
    if (p.controls.read({"FILEMENU", 0, "INDEXFILE"}) == K_ESC) return std::nullopt;
    const std::string name = trimmed(INDEXFILE.value().text());
    p.console.clear_rect(7, 11, 7, 59);
    if (name.empty()) {
      refusal(p, kNameRefusalRow, kNoName);
      continue;
    }
    const std::string file = name + ".ntx";
    if (!may_overwrite(p, file)) continue;
    if (open_elsewhere(p, file)) {
      p.console.clear_rect(8, 11, 8, 59);
      refusal(p, kNameRefusalRow, file + std::string(kOpenElsewhere));
      continue;
    }
    return file;
  }
}

// Why `key` cannot be an index key of the current table, or "" when it can.
std::string key_refusal(Program& p, const std::string& key) {
  if (trimmed(key).empty()) return std::string(kNoKey);
  RecordContext context(p.area().table());
  try {
    const Expression compiled = Expression::compile(key, context, nullptr, &p.functions);
    const char type = compiled.result_type();
    if (type == 'C' || type == 'N' || type == 'D') return {};
    if (type != 'U') return std::string(kKeyType);
  } catch (const Fault&) {}
  return std::string(kKeyNotExpression);
}

// The key expression typed, or nothing after Esc.
std::optional<std::string> ask_key(Program& p) {
  p.say(kKeyQuestion);
  p.say(kIndexOn);
  DialogVariable INDEXKEY(p.S, "INDEXKEY", Value::character(std::string(kKeyWidth, ' ')));
  for (;;) {
    CURSOR(p.console, "STD");
    add_entry(p.controls.fields(), kKeyEntry.row, kKeyEntry.col, INDEXKEY.name(), env_of(p),
              "@S30");
    if (p.controls.read({"FILEMENU", 0, "INDEXKEY"}) == K_ESC) return std::nullopt;
    const std::string key = INDEXKEY.value().text();
    const std::string why = key_refusal(p, key);
    p.console.clear_rect(11, 11, 11, 59);
    if (why.empty()) return key;
    refusal(p, kKeyRefusalRow, why);
  }
}

void show_progress(Program& p, const std::string& INDEXKEY, const std::string& INDEXFILE) {
  CURSOR(p.console, "OFF");
  p.say(kIndexing.row, kIndexing.col,
        std::string(kIndexing.text) + p.current_file().FILE_PICK + std::string(kIndexingOn));
  p.say(kIndexingKey.row, kIndexingKey.col, INDEXKEY.substr(0, 48));
  p.say(kIndexingTo.row, kIndexingTo.col, std::string(kIndexingTo.text) + INDEXFILE);
  p.console.refresh();
}

}  // namespace

void create_index(Program& p) {
  ProcFrame frame(p, "FILEMENU");
  SessionState& S = p.S;
  p.draw_box(S.FRAME, kCreateIndexBox, S.YELLOWBLAC, true);
  p.say(kNameQuestion);
  frame.at();
  const std::optional<std::string> INDEXFILE = ask_name(p);
  if (!INDEXFILE) return;
  frame.at();
  const std::optional<std::string> INDEXKEY = ask_key(p);
  if (!INDEXKEY) return;
  show_progress(p, *INDEXKEY, *INDEXFILE);
  const std::string old = p.current_file().INDEX_PICK;
  const std::uint32_t ATREC = p.area().recno();
  try {
    frame.at();
    build_index(p.area(), *INDEXKEY, *INDEXFILE, &p.functions);
  } catch (const Fault&) {
    reopen_index(p, old, ATREC);
    throw;
  }
  if (!old.empty() && !same_file(old, *INDEXFILE)) give_back_index(S, old);
  p.current_file().INDEX_PICK = *INDEXFILE;
  p.console.bell();
  p.say(kIndexingDone);
  p.console.inkey(10);
}

}  // namespace qv
