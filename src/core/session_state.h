// session_state.h: the shared variables of the program, one struct with the names the
// procedures use, the five files of the session one struct each, and the small record that
// the dispatcher makes for one key.
//
// Invariants:
//  1. A pass starts from a default-constructed SessionState (every variable released, every
//     file slot free) and then sets what the pass sets; nothing survives from one pass to
//     the next.
//  2. The file slots are 1-based: slot(1) .. slot(5) (FILE_PICK[1] .. FILE_PICK[5]) describe
//     work areas 1 to 5; any other number is a Fault. A slot is free exactly when its
//     FILE_PICK is empty, and has an index exactly when its INDEX_PICK is not.
//  3. The current file (CURRENTFIL) is the work areas' selected area, held there alone
//     (Program::CURRENTFIL); the session keeps no copy of it.
//  4. FILES1 and INDEXES are lists for the list chooser: it shows them up to their first
//     empty element.
//  5. Variables that expressions may name (TRUE, TRUEVALUE, and the working variables that
//     later procedures create by name) are reached through SessionScope, without regard to
//     case.
//  6. A slot's locate condition was compiled against the table open in its area now: it is
//     dropped whenever that table closes or is opened again (the slot freed or filled, pack
//     and zap).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "expr_context.h"
#include "expression.h"
#include "undo_journal.h"
#include "value.h"
#include "value_array.h"

namespace qv {

inline constexpr int kSlots = 5;  // work areas 1..5 hold the user's files

// The locate condition of a file (F3), kept for Continue (C).
struct LocateCondition {
  std::string text;  // the typed text followed by " .AND.NUMRECS(14,35,true)", as stored
  Expression typed;  // the typed text, compiled once; the locate adds the counter itself
};

// One of the five files of the session, in the work area of its number.
struct FileSlot {
  std::string FILE_PICK;  // the table's name as picked; empty: the slot is free
  std::string INDEX_PICK;  // the index in use; empty: none
  int NUMFIELDS = 0;  // the table's field count, read when it was opened
  std::uint32_t POSITION = 0;  // the record the browse comes back to (SWITCH)
  std::optional<LocateCondition> locate;  // none until a locate (invariant 6)
  std::string filter_text;  // the filter's condition as typed, while the area has one (F9)

  bool free() const { return FILE_PICK.empty(); }
  bool indexed() const { return !INDEX_PICK.empty(); }
};

struct SessionState {
  // Colour scheme.
  std::string YELLOWBLUE, WHITEBLUE, YELLOWBLAC, YELLOWRED, DEFAULTCOL;
  bool COLOR = false;
  // Frame texts (eight characters, clockwise from the top-left corner).
  std::string FRAME, SINGLEBOX, TEMPFRAME;

  // The files of the session (invariants 2 and 3).
  FileSlot& slot(int n);
  const FileSlot& slot(int n) const;
  int NUMFILES = 0;

  // File lists, and the number of index names found by the scan of this pass.
  ValueArray FILES1{1}, INDEXES{1};
  int INDEX_COUN = 0;

  // Browse view.
  ValueArray COLHEAD{1}, FIELDLEN{1};
  std::optional<ValueArray> NEWFIELDS;  // only while the rearranged view runs
  int CURRENTVIE = 1;
  std::string CURRENTPRO;
  bool LEAVE = false;
  bool SEARCHED = false;
  // The key that ended the last run of the rearranged view (0: none ran). Esc goes back to
  // the full browse; any other key (W, F8 or F7 that changed the file) ends that one too.
  int VIEWENDKEY = 0;

  // Other shared variables. TRUE holds the text "truevalue", the always-true condition that
  // expressions name as `true`; evaluating it reads TRUEVALUE.
  Value TRUE;
  Value TRUEVALUE;
  std::uint64_t RECCOUNT = 0;
  std::uint32_t ATREC = 0;

  // The browse's own: the changes U takes back, and the text "/" last looked for (in the
  // current table's code page).
  UndoJournal undo;
  std::string FINDTEXT;
  bool FINDNOTE = false;  // the find's word on row 0 is up, until the next key

  // Variables created by name at run time (the working variables of later procedures).
  std::map<std::string, Value, std::less<>> named;

  // Convenience readers of the file slots.
  const std::string& file_pick(int n) const { return slot(n).FILE_PICK; }
  const std::string& index_pick(int n) const { return slot(n).INDEX_PICK; }
  bool slot_free(int n) const { return slot(n).free(); }
  bool has_index(int n) const { return slot(n).indexed(); }
  // FILE_PICK[1..5] as the list chooser shows it: a free slot is the blank entry " ".
  ValueArray file_pick_list() const;

 private:
  std::array<FileSlot, kSlots> slots_;
};

// The per-dispatch variables of USERFUNC, alive for one dispatched key.
struct DispatchVars {
  int KEYSTROKE = 0;
  std::string EDITFIELD;
  bool PACKED = false;
  bool DIFF_FILE = false;
};

// The session's variables as the expression language sees them.
class SessionScope final : public VariableScope {
 public:
  explicit SessionScope(SessionState& state) : state_(&state) {}
  void rebind(SessionState& state) { state_ = &state; }
  Value* find(std::string_view name) override;

 private:
  SessionState* state_;
};

}  // namespace qv
