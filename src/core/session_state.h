// session_state.h: the shared variables of the program, one struct with the names the
// procedures use, and the small record that the dispatcher makes for one key.
//
// Invariants:
//  1. A pass starts from a default-constructed SessionState (every variable released) and
//     then sets what the pass sets; nothing survives from one pass to the next.
//  2. The work-area arrays are 1-based: FILE_PICK[1] .. FILE_PICK[5] describe work areas
//     1 to 5. A free slot holds the single blank " " in FILE_PICK and INDEX_PICK.
//  3. FILES1 and INDEXES are lists for the list chooser: it shows them up to their first
//     empty element.
//  4. Variables that expressions may name (TRUE, TRUEVALUE, and the working variables that
//     later procedures create by name) are reached through SessionScope, without regard to
//     case.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "expr_context.h"
#include "value.h"
#include "value_array.h"

namespace qv {

inline constexpr int kSlots = 5;  // work areas 1..5 hold the user's files

struct SessionState {
  // Colour scheme.
  std::string YELLOWBLUE, WHITEBLUE, YELLOWBLAC, YELLOWRED, DEFAULTCOL;
  bool COLOR = false;
  // Frame texts (eight characters, clockwise from the top-left corner).
  std::string FRAME, SINGLEBOX, TEMPFRAME;

  // Work-area table.
  ValueArray FILE_PICK{kSlots}, INDEX_PICK{kSlots}, NUMFIELDS{kSlots}, POSITION{kSlots};
  int NUMFILES = 0;
  int CURRENTFIL = 1;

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
  double RECCOUNT = 0;
  double ATREC = 0;

  // Variables created by name at run time (the working variables of later procedures).
  std::map<std::string, Value, std::less<>> named;

  // Convenience readers of the work-area table.
  std::string file_pick(int slot) const { return FILE_PICK[slot].text(); }
  std::string index_pick(int slot) const { return INDEX_PICK[slot].text(); }
  bool slot_free(int slot) const { return FILE_PICK[slot].text() == " "; }
  bool has_index(int slot) const { return INDEX_PICK[slot].text() != " "; }
};

// The per-dispatch variables of USERFUNC, alive for one dispatched key.
struct DispatchVars {
  int KEYSTROKE = 0;
  std::string EDITFIELD;
  bool PACKED = false;
  bool DIFF_FILE = false;
  double ATREC = 0;
  double RECCOUNT = 0;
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
