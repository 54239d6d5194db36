// file_open.cpp: item 1 of the file menu, opening another table into the lowest free area.
//
// Invariants:
//  1. The list is FILES1 without its "EXIT TO DOS" head, which names no table.
//  2. An open refused because another program holds the file puts every variable back as it
//     was; a file opened gets no index (its slot's INDEX_PICK is empty).
//  3. The new file does not become current: the area selected before is selected again.
#include <vector>

#include "error_screen.h"
#include "file_menu_items.h"
#include "files_texts.h"
#include "list_chooser.h"
#include "notice_box.h"
#include "screen_functions.h"
#include "table_open.h"

namespace qv {

using namespace files_texts;

namespace {

void five_files_notice(Program& p) {
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = kFiveFilesBox,
                  .lines = kFiveFilesLines,
                  .seconds = 10,
                  .bell = true});
}

// The names that can be opened, with their places in FILES1.
struct OpenList {
  std::vector<std::string> names;
  std::vector<int> places;
};

OpenList open_list(const SessionState& S) {
  OpenList list;
  for (int i = 1; i <= S.FILES1.size(); ++i) {
    const Value& v = S.FILES1[i];
    if (!v.is_character() || v.text().empty()) break;
    if (v.text() == "EXIT TO DOS") continue;
    list.names.push_back(v.text());
    list.places.push_back(i);
  }
  return list;
}

// Opens `name` shared in the selected area. A failure other than another program's use
// asks whether to try again; N ends the program. False when another program holds it.
bool use_asking(Program& p, ProcFrame& frame, const std::string& name) {
  for (;;) {
    try {
      frame.at();
      return use_table(p, name);  // a memo table without its memo file is a failed open
    } catch (const Fault& fault) {
      if (!ask_retry(p, fault, frame.place()))
        throw ProgramEnd{1, error_line(frame.place(), fault.message())};
    }
  }
}

int lowest_free_slot(const SessionState& S) {
  for (int slot = 1; slot <= kSlots; ++slot)
    if (S.slot_free(slot)) return slot;
  return 0;
}

}  // namespace

void open_database_file(Program& p) {
  ProcFrame frame(p, "FILEMENU");
  SessionState& S = p.S;
  if (S.NUMFILES >= kSlots) {
    five_files_notice(p);
    return;
  }
  p.draw_box(S.FRAME, kOpenBox, S.YELLOWBLAC, true);
  p.say(kOpenTitle);
  p.draw_box(S.FRAME, kOpenListBox, S.YELLOWBLUE, false);
  const OpenList list = open_list(S);
  const Box& w = kOpenList;
  const int choice =
      achoice(p.console, w.top, w.left, w.bottom, w.right, list.names, {"FILEMENU", 0, "OPENNEW"});
  const int NEWAREA = lowest_free_slot(S);
  if (choice == 0 || NEWAREA == 0) return;
  const int OPENNEW = list.places[static_cast<std::size_t>(choice - 1)];
  ++S.NUMFILES;
  const int CURRENTARE = p.areas.selected();
  p.areas.select(NEWAREA);
  const std::string NEWFILE = S.FILES1[OPENNEW].text();
  FileSlot& slot = S.slot(NEWAREA);
  slot = FileSlot{};
  slot.FILE_PICK = NEWFILE;
  if (!use_asking(p, frame, NEWFILE)) {
    in_use_notice(p, NEWFILE, S.SINGLEBOX);
    --S.NUMFILES;
    slot = FileSlot{};
  } else {
    S.FILES1.remove(OPENNEW);
    slot.NUMFIELDS = p.area().table().field_count();
    slot.POSITION = p.area().recno();
  }
  p.areas.select(CURRENTARE);
}

}  // namespace qv
