// file_close.cpp: item 2 of the file menu, closing one of the open files.
//
// Invariants:
//  1. The list has one entry per work area 1..5 in area order; a free area is a blank entry,
//     and picking it changes nothing.
//  2. The closed file's name goes back to FILES1 right after its head entry; its index name,
//     if any, goes back to INDEXES, and the slot is free again with no index, so that a file
//     opened into that area later is not taken for indexed.
//  3. Closing the current file makes the lowest open area current (DIFF_FILE true). Closing
//     the last open file leaves it open with NUMFILES 0: the session ends and the next pass
//     closes every table.
#include "file_menu_items.h"
#include "files_texts.h"
#include "list_chooser.h"
#include "screen_functions.h"

namespace qv {

using namespace files_texts;

namespace {

int lowest_open_slot(const SessionState& S) {
  for (int slot = 1; slot <= kSlots; ++slot)
    if (!S.slot_free(slot)) return slot;
  return 0;
}

void forget_slot(SessionState& S, int slot) {
  S.FILES1.insert(2);
  S.FILES1[2] = Value::character(S.file_pick(slot));
  if (S.has_index(slot)) give_back_index(S, S.index_pick(slot));
  S.slot(slot) = FileSlot{};
}

}  // namespace

void close_database_file(Program& p, DispatchVars& d) {
  ProcFrame frame(p, "FILEMENU");
  SessionState& S = p.S;
  p.draw_box(S.FRAME, kCloseBox, S.YELLOWBLAC, true);
  p.say(kCloseTitle);
  p.draw_box(S.FRAME, kCloseListBox, S.YELLOWBLUE, false);
  const Box& list = kCloseList;
  const int CLOSECHOIC = achoice(p.console, list.top, list.left, list.bottom, list.right,
                                 S.file_pick_list(), {"FILEMENU", 0, "CLOSECHOIC"});
  if (CLOSECHOIC == 0 || S.slot_free(CLOSECHOIC)) return;
  --S.NUMFILES;
  // Its record numbers may move while it is closed (another station's pack): U forgets them.
  if (WorkArea& closing = p.areas.area(CLOSECHOIC); closing.in_use())
    S.undo.forget(closing.table().path());
  forget_slot(S, CLOSECHOIC);
  frame.at();
  if (CLOSECHOIC == p.CURRENTFIL()) {
    const int NEWAREA = lowest_open_slot(S);
    if (NEWAREA == 0) return;
    p.areas.close();
    p.areas.select(NEWAREA);  // CURRENTFIL
    d.DIFF_FILE = true;
    return;
  }
  const int CURRENTARE = p.areas.selected();
  p.areas.select(CLOSECHOIC);
  p.areas.close();
  p.areas.select(CURRENTARE);
}

}  // namespace qv
