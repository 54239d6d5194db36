// browse_view.cpp: the browse run of the session screen and the index text below it.
#include "browse_view.h"

#include <stdexcept>

#include "browse_control.h"
#include "index_order.h"
#include "sort_order.h"

namespace qv {

// Sets up and runs the browse, and writes on row 23 which order and filter are in force.
// browse_run turns the column list into texts, ending at the first element that is not character,
// and passes dbedit a callback that forwards to p.dispatch, which must be set beforehand.
// draw_index_text reads the area's state afresh, so it is called after a change of sort, index or
// filter; it leaves YELLOWBLUE current.
std::vector<std::string> column_texts(const ValueArray& list) {
  std::vector<std::string> out;
  for (int i = 1; i <= list.size() && list[i].is_character(); ++i) out.push_back(list[i].text());
  return out;
}

void browse_run(Program& p, const ValueArray& columns) {
  if (!p.dispatch) throw std::logic_error("browse_run: no dispatcher set");
  BrowseSetup setup;
  setup.top = 3;
  setup.left = 1;
  setup.bottom = 22;
  setup.right = 79;
  setup.columns = column_texts(columns);
  setup.headings = setup.columns;
  setup.heading_separator = "\xCD";
  setup.column_separator = "\xBA";
  setup.footing_separator = "\xCD";
  const ExpressionEnv env{&p.data, &p.scope, &p.functions};
  dbedit(p.console, p.area(), env, setup,
         [&p](int mode, int column) { return p.dispatch(p, mode, column); }, {"USERFUNC", 0, ""});
}

void draw_index_text(Program& p) {
  SessionState& S = p.S;
  p.colour(S.YELLOWBLUE);
  p.console.clear_rect(23, 20, 23, 68);
  // The rearranged view shows the whole key, the full browse its first 30 characters.
  const bool whole = S.CURRENTVIE == 2;
  if (whole) p.console.clear_rect(23, 69, 23, 79);
  WorkArea& area = p.area();
  // The sort is tested first because an index can stay open beneath it; the cast gives null when
  // no sort is set.
  if (const auto* sort = dynamic_cast<const SortOrder*>(area.view_order()))
    p.say(kSortedOn.row, kSortedOn.col,
          std::string(kSortedOn.text) +
              area.table().fields()[static_cast<std::size_t>(sort->field())].name +
              (sort->descending() ? std::string(kSortedDescending) : std::string()));
  else if (p.current_file().indexed())
    p.say(kIndexedOn.row, kIndexedOn.col,
          std::string(kIndexedOn.text) +
              index_key(p.area()).substr(0, whole ? std::string::npos : 30));
  else
    p.say(kNoActiveIndex);
  // Separate from the choice above, since a filter can hold under any order.
  if (area.filtered()) p.say(kFilterMark);
}

}  // namespace qv
