// index_use.cpp: items 4 and 5 of the file menu, putting another free index in use and
// setting the index off, and the free list's give-back.
//
// Invariants:
//  1. Both items leave the browse on the record that was current before, in the new order.
//     An index that cannot order the file (its key does not compile against it, or it names
//     records the file does not have) is refused with a box saying why, and the list comes
//     again.
//  2. The lists change only once the engine has the new order: an index that fails to open
//     is a fault with the index that was in use opened again and the lists as they were.
//  3. Taking a name from the list when another index was in use puts the old name in the
//     taken one's place (the list is not sorted again); setting an index off puts its name at
//     the head and sorts the names.
#include "fault.h"
#include "file_menu_items.h"
#include "files_texts.h"
#include "index_fit.h"
#include "index_order.h"
#include "list_chooser.h"
#include "screen_functions.h"

namespace qv {

using namespace files_texts;

namespace {

int leading_count(const ValueArray& list) { return static_cast<int>(leading_texts(list).size()); }

}  // namespace

void reopen_index(Program& p, const std::string& name, std::uint32_t recno) {
  close_indexes(p.area());
  if (!name.empty()) open_index(p.area(), name, &p.functions);
  p.area().go_to(recno);
}

void give_back_index(SessionState& S, const std::string& name) {
  S.INDEXES.insert(1);
  S.INDEXES[1] = Value::character(name);
  const int names = leading_count(S.INDEXES);
  if (names > 1) S.INDEXES.sort(1, names);
}

void change_index(Program& p) {
  ProcFrame frame(p, "FILEMENU");
  SessionState& S = p.S;
  p.draw_box(S.FRAME, kIndexBox, S.YELLOWBLAC, true);
  p.say(kIndexTitle);
  p.draw_box(S.FRAME, kIndexListBox, S.YELLOWBLUE, false);
  S.ATREC = p.area().recno();
  const std::uint32_t ATREC = S.ATREC;
  int NEWINDEX = 0;
  for (;;) {  // an index that cannot order this file is refused and the list offered again
    const Box& list = kIndexList;
    NEWINDEX = achoice(p.console, list.top, list.left, list.bottom, list.right, S.INDEXES,
                       {"FILEMENU", 0, "NEWINDEX"});
    if (NEWINDEX == 0) break;
    frame.at();
    const std::string why =
        index_misfit(p.area().table(), S.INDEXES[NEWINDEX].text(), &p.functions);
    p.area().go_to(ATREC);  // the check reads the file's first record
    if (why.empty()) break;
    index_refusal(p, why);
    p.colour(S.YELLOWBLAC);
  }
  if (NEWINDEX == 0) return;
  const std::string INDEXTOUSE = S.INDEXES[NEWINDEX].text();
  const std::string old = p.current_file().INDEX_PICK;
  try {
    frame.at();
    open_index(p.area(), INDEXTOUSE, &p.functions);
  } catch (const Fault&) {
    reopen_index(p, old, ATREC);
    throw;
  }
  if (old.empty())
    S.INDEXES.remove(NEWINDEX);
  else
    S.INDEXES[NEWINDEX] = Value::character(old);
  p.current_file().INDEX_PICK = INDEXTOUSE;
  frame.at();
  p.area().go_to(ATREC);
}

void set_index_off(Program& p) {
  ProcFrame frame(p, "FILEMENU");
  SessionState& S = p.S;
  if (index_order(p.area()) == nullptr) return;
  FileSlot& file = p.current_file();
  if (file.indexed()) give_back_index(S, file.INDEX_PICK);
  file.INDEX_PICK.clear();
  S.ATREC = p.area().recno();
  close_indexes(p.area());
  frame.at();
  p.area().go_to(S.ATREC);
}

}  // namespace qv
