// file_selection.cpp: the directory scan, the file-selection screen, and the opening of the
// picked files with the index question.
//
// Invariants:
//  1. FILES1 holds "EDIT MODE", "EXIT TO DOS", then the names not yet picked in ascending
//     order; a picked name leaves it for the rest of the pass.
//  2. INDEXES holds at most 50 names; an index chosen for one file leaves it, so no other
//     file of the pass can take it. An index that cannot order the file (index_fit.h) is
//     refused with a box saying why and stays in the list, which is offered again.
//  3. A picked file that cannot be opened (in use elsewhere, or a fault declined at the
//     retry question, a missing memo file among them) frees its slot; the others go on.
#include <algorithm>

#include "error_screen.h"
#include "index_fit.h"
#include "index_order.h"
#include "list_chooser.h"
#include "notice_box.h"
#include "quorvel.h"
#include "screen_functions.h"
#include "session_texts.h"
#include "table_files.h"
#include "table_open.h"

namespace qv {

using namespace session_texts;

namespace {

constexpr int kIndexListRoom = 50;

// The file and index lists of the pass.
int scan_directory(Program& p) {
  SessionState& S = p.S;
  const std::vector<DirEntry> tables = list_files("*.DBF");
  const int DBF_COUNT = static_cast<int>(tables.size());
  S.FILES1 = ValueArray(std::min(DBF_COUNT + 2, ValueArray::kMaxSize));
  const std::vector<DirEntry> indexes = list_files("*.NTX");
  int INDEX_COUN = static_cast<int>(indexes.size());
  if (INDEX_COUN != 0)
    INDEX_COUN = 2000 - INDEX_COUN > kIndexListRoom ? kIndexListRoom : 2000 - INDEX_COUN;
  S.INDEXES = ValueArray(std::max(INDEX_COUN, 1));
  for (int i = 0; i < DBF_COUNT && i < S.FILES1.size(); ++i)
    S.FILES1[i + 1] = Value::character(tables[static_cast<std::size_t>(i)].name);
  const int listed = std::min(S.INDEXES.size(), static_cast<int>(indexes.size()));
  for (int i = 0; i < listed; ++i)
    S.INDEXES[i + 1] = Value::character(indexes[static_cast<std::size_t>(i)].name);
  // The list has room for 50 names however few were found: only the names are sorted, so
  // the empty room stays behind them where the list chooser stops.
  if (listed > 0) S.INDEXES.sort(1, listed);
  S.FILES1.insert(1);
  S.FILES1[1] = Value::character("EDIT MODE");
  S.FILES1.insert(2);
  S.FILES1[2] = Value::character("EXIT TO DOS");
  if (S.FILES1.size() >= 3) S.FILES1.sort(3);  // no names: nothing to sort
  return INDEX_COUN;
}

}  // namespace

bool choose_files(Program& p) {
  ProcFrame frame(p, "QUORVEL");
  SessionState& S = p.S;
  S.INDEX_COUN = scan_directory(p);
  for (int i = 0; i < kSlots; ++i)
    p.say(kArea.row + 2 * i, kArea.col,
          std::string(kArea.text) + std::to_string(i + 1) + std::string(kAreaColon));
  p.say(kWhichFiles);
  p.draw_box(S.FRAME, kFileListBox, S.YELLOWBLUE, true);
  const WaitContext where{"QUORVEL", 0, "MC"};
  const Box& list = kFileList;
  frame.at();
  int MC = achoice(p.console, list.top, list.left, list.bottom, list.right, S.FILES1, where);
  while ((MC != 1 || S.NUMFILES == 0) && MC != 2 && S.NUMFILES < kSlots && MC != 0) {
    if (MC != 1) {
      ++S.NUMFILES;
      S.slot(S.NUMFILES).FILE_PICK = S.FILES1[MC].text();
      p.colour(S.WHITEBLUE);
      p.say(kPicked.row + 2 * (S.NUMFILES - 1), kPicked.col, S.file_pick(S.NUMFILES));
      p.colour(S.YELLOWBLUE);
      S.FILES1.remove(MC);
      p.console.clear_rect(list.top, list.left, list.bottom, list.right);
    }
    frame.at();
    MC = achoice(p.console, list.top, list.left, list.bottom, list.right, S.FILES1, where);
  }
  if (MC == 0 || S.FILES1[MC].text() == "EXIT TO DOS") return false;
  S.FILES1.remove(1);
  const Box& area = kSelectionArea;
  p.console.clear_rect(area.top, area.left, area.bottom, area.right);
  return true;
}

namespace {

enum class Opened { Yes, InUse, Declined };

// Opens `name` shared in the current area; a fault that is not another station's use asks
// whether to try again, and N declines the table.
Opened open_table(Program& p, ProcFrame& frame, const std::string& name) {
  for (;;) {
    try {
      frame.at();
      return use_table(p, name) ? Opened::Yes : Opened::InUse;
    } catch (const Fault& fault) {
      if (!ask_retry(p, fault, frame.place())) return Opened::Declined;
    }
  }
}

// Checks the index against the current table and opens it; returns why it was refused, ""
// when it is open. A fault reading it asks whether to try again; N ends the program.
std::string open_index_asking(Program& p, ProcFrame& frame, const std::string& name) {
  for (;;) {
    try {
      frame.at();
      std::string why = index_misfit(p.area().table(), name, &p.functions);
      if (why.empty()) open_index(p.area(), name, &p.functions);
      return why;
    } catch (const Fault& fault) {
      if (!ask_retry(p, fault, frame.place()))
        throw ProgramEnd{1, error_line(frame.place(), fault.message())};
    }
  }
}

// The box stays: the next question or the browse screen covers it.
void no_index_notice(Program& p) {
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = kNoIndexBox,
                  .lines = kNoIndexLines,
                  .seconds = 20,
                  .bell = true,
                  .restore = false});
}

void ask_for_index(Program& p, ProcFrame& frame, int I, const std::string& FILETOUSE) {
  SessionState& S = p.S;
  const Box& line = kQuestionLine;
  p.console.clear_rect(line.top, line.left, line.bottom, line.right);
  p.say(kUseIndex.row, kUseIndex.col, std::string(kUseIndex.text) + FILETOUSE);
  p.prompt(kUseIndexYes);
  p.prompt(kUseIndexNo);
  const int ANS = p.controls.menu_to(1, {"QUORVEL", 0, "ANS"});
  if (ANS == 1 && S.INDEX_COUN > 0) {
    p.say(kChooseIndex);
    p.draw_box(S.FRAME, kIndexListBox, S.YELLOWBLUE, true);
    const Box& list = kIndexList;
    // A refused index stays in the list (another table may be its own); Esc: no index.
    for (;;) {
      const int I_FILE = achoice(p.console, list.top, list.left, list.bottom, list.right, S.INDEXES,
                                 {"QUORVEL", 0, "I_FILE"});
      if (I_FILE == 0) return;
      const std::string INDEXTOUSE = S.INDEXES[I_FILE].text();
      const std::string why = open_index_asking(p, frame, INDEXTOUSE);
      if (why.empty()) {
        S.slot(I).INDEX_PICK = INDEXTOUSE;
        S.INDEXES.remove(I_FILE);
        return;
      }
      index_refusal(p, why);
    }
  } else if (ANS == 1) {
    no_index_notice(p);
  }
}

}  // namespace

void open_picked_files(Program& p) {
  ProcFrame frame(p, "QUORVEL");
  SessionState& S = p.S;
  const int picked = S.NUMFILES;
  for (int I = 1; I <= picked; ++I) {
    p.areas.select(I);
    const std::string FILETOUSE = S.file_pick(I);
    const Opened opened = open_table(p, frame, FILETOUSE);
    if (opened != Opened::Yes) {  // the slot is freed; the other picks go on
      if (opened == Opened::InUse) in_use_notice(p, FILETOUSE, S.FRAME, S.YELLOWBLUE);
      S.slot(I) = FileSlot{};
      --S.NUMFILES;
      continue;
    }
    ask_for_index(p, frame, I, FILETOUSE);
    S.slot(I).NUMFIELDS = p.area().table().field_count();
    S.slot(I).POSITION = p.area().recno();
  }
}

}  // namespace qv
