// browse_control.cpp: the record browse control.
#include "browse_control.h"

#include <algorithm>
#include <cstdint>

#include "browse_layout.h"
#include "control_keys.h"
#include "expression.h"
#include "picture.h"
#include "screen_code_page.h"
#include "table_code_page.h"

namespace qv {
namespace {

constexpr const char* kMemoMarker[] = {"memo", "MEMO"};

}  // namespace

std::string browse_cell_text(const Value& value, const std::string& picture) {
  if (value.is_memo()) return kMemoMarker[!value.text().empty()];  // notes at a glance
  if (!picture.empty() && !value.is_undefined()) return format_with_picture(value, picture);
  return value.display_text();
}

int browse_column_width(const Value& value, const std::string& picture,
                        const std::string& heading) {
  const int w = static_cast<int>(browse_cell_text(value, picture).size());
  return std::max({1, w, static_cast<int>(heading.size())});
}

namespace {

// A numeric field wider than a number's own display (more than 19 places or 15 decimals,
// as other writers store real numbers) is shown as its bytes stand in the record: its
// value as a double would show other digits. -1 for any other column.
int stored_numeric_field(const DbfTable& table, const std::string& column) {
  const int i = table.field_index(column);
  if (i < 0) return -1;
  const FieldInfo& f = table.fields()[static_cast<std::size_t>(i)];
  return (f.type == 'N' || f.type == 'F') && (f.width > 19 || f.decimals > 15) ? i : -1;
}

// The memo field that the column text names on its own in `table`, or -1.
int bare_memo_field(const std::string& column, DbfTable& table) {
  const std::size_t first = column.find_first_not_of(' ');
  const std::size_t last = column.find_last_not_of(' ');
  if (first == std::string::npos) return -1;
  const int i = table.field_index(std::string_view(column).substr(first, last - first + 1));
  return i >= 0 && table.fields()[static_cast<std::size_t>(i)].type == 'M' ? i : -1;
}

struct Row {
  std::uint32_t recno = 0;  // 0: an empty row
  std::vector<std::string> cells;
};

class BrowseRun {
 public:
  BrowseRun(Console& console, WorkArea& area, const ExpressionEnv& env, const BrowseSetup& setup,
            const BrowseUserFunction& user, const WaitContext& where);
  void run();

 private:
  // Records.
  Row read_current();
  void fill_around(int want_row);
  void position_at_start();
  int skip_within(int n);
  void move_down();
  void move_up();
  void page(int direction);
  void to_end(bool last);
  bool handle_movement(int key);
  std::size_t screen_read_ahead() const;
  bool obey(BrowseResult result);  // false: the browse ends
  // Screen.
  void draw();
  void draw_line(int y, const std::string& separator);
  void place_cursor();
  int data_row(int i) const { return data_top_ + i; }
  std::string cell_text(std::size_t i);

  Console& console_;
  WorkArea& area_;
  const BrowseSetup& setup_;
  const BrowseUserFunction& user_;
  WaitContext where_;
  std::vector<Expression> columns_;
  std::vector<int> memo_fields_;  // per column: the memo field it shows alone, or -1
  std::vector<std::string> pictures_;
  std::vector<std::string> headings_;
  std::vector<bool> numeric_;
  std::vector<int> stored_;  // stored_numeric_field of each column
  int code_page_;  // the table's text is drawn in it, cell by cell
  BrowseLayout layout_{0, 1, 1, {}};
  int width_ = 1;
  int data_top_ = 0;
  int nrows_ = 1;
  std::vector<Row> rows_;
  int cur_row_ = 0;
  int hit_ = kBrowseIdle;  // a tried move past the top or bottom, reported at the next idle
  bool empty_ = false;
};

BrowseRun::BrowseRun(Console& console, WorkArea& area, const ExpressionEnv& env,
                     const BrowseSetup& setup, const BrowseUserFunction& user,
                     const WaitContext& where)
    : console_(console),
      area_(area),
      setup_(setup),
      user_(user),
      where_(where),
      code_page_(screen_code_page(area.table()).code_page()) {
  const int right = std::min(setup.right, 79);
  const int bottom = std::min(setup.bottom, 24);
  width_ = std::max(1, right - setup.left + 1);
  data_top_ = setup.top + 1 + (setup.heading_separator.empty() ? 0 : 1);
  const int data_bottom = bottom - (setup.footing_separator.empty() ? 0 : 1);
  nrows_ = std::max(1, data_bottom - data_top_ + 1);
  rows_.assign(nrows_, Row{});

  position_at_start();
  std::vector<int> widths;
  for (std::size_t i = 0; i < setup.columns.size(); ++i) {
    if (setup.columns[i].find_first_not_of(' ') == std::string::npos) break;
    columns_.push_back(
        Expression::compile(setup.columns[i], *env.data, env.variables, env.functions));
    memo_fields_.push_back(bare_memo_field(setup.columns[i], area.table()));
    pictures_.push_back(i < setup.pictures.size() ? setup.pictures[i] : "");
    stored_.push_back(
        pictures_.back().empty() ? stored_numeric_field(area.table(), setup.columns[i]) : -1);
    headings_.push_back(i < setup.headings.size() ? setup.headings[i] : setup.columns[i]);
    // The value on the record current now (a blank record at the end of the file) sets
    // the column's width.
    numeric_.push_back(memo_fields_.back() < 0 && columns_.back().evaluate().is_number());
    const int w = static_cast<int>(cell_text(columns_.size() - 1).size());
    widths.push_back(std::max({1, w, static_cast<int>(headings_.back().size())}));
  }
  layout_ = BrowseLayout(setup.left, width_, static_cast<int>(setup.column_separator.size()),
                         std::move(widths));
}

// ---- records

Row BrowseRun::read_current() {
  Row r;
  r.recno = area_.recno();
  r.cells.reserve(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) r.cells.push_back(cell_text(i));
  return r;
}

// A memo field on its own shows its marker from the memo's first byte: a memo of megabytes
// costs a row no more than an empty one.
// A wide numeric field shows its stored bytes; every cell holds the table's bytes as they
// are and is drawn in the table's code page (draw()).
std::string BrowseRun::cell_text(std::size_t i) {
  if (memo_fields_[i] >= 0) return kMemoMarker[area_.table().memo_has_text(memo_fields_[i])];
  if (stored_[i] >= 0) return std::string(area_.table().field_bytes(stored_[i]));
  return browse_cell_text(columns_[i].evaluate(), pictures_[i]);
}

void BrowseRun::position_at_start() {
  if (!area_.eof()) return;
  area_.go_top();
}

// Reads the rows around the current record, which goes to row `want_row` when records
// above it allow, and further down when too few records follow it to fill the window.
void BrowseRun::fill_around(int want_row) {
  if (area_.eof()) area_.go_bottom();
  if (area_.eof()) {
    empty_ = true;
    rows_.assign(nrows_, Row{});
    cur_row_ = 0;
    return;
  }
  empty_ = false;
  area_.skip(0);  // read the current record again
  const std::uint32_t current = area_.recno();
  Row here = read_current();
  std::vector<Row> below;
  for (int i = 1; i < nrows_; ++i) {
    area_.skip(1);
    if (area_.eof()) break;
    below.push_back(read_current());
  }
  if (!below.empty() || area_.eof()) area_.go_to(current);
  const int want_above =
      std::clamp(std::max(want_row, nrows_ - 1 - static_cast<int>(below.size())), 0, nrows_ - 1);
  std::vector<Row> above;
  for (int i = 0; i < want_above; ++i) {
    area_.skip(-1);
    if (area_.bof()) break;
    above.push_back(read_current());
  }
  if (!above.empty() || area_.bof()) area_.go_to(current);
  rows_.clear();
  rows_.insert(rows_.end(), std::make_move_iterator(above.rbegin()),
               std::make_move_iterator(above.rend()));
  cur_row_ = static_cast<int>(rows_.size());
  rows_.push_back(std::move(here));
  for (auto& r : below) {
    if (static_cast<int>(rows_.size()) >= nrows_) break;
    rows_.push_back(std::move(r));
  }
  rows_.resize(nrows_);
}

// Moves up to |n| records, staying on a record; returns how many it moved.
int BrowseRun::skip_within(int n) {
  int moved = 0;
  if (n > 0) {
    for (; moved < n; ++moved) {
      const std::uint32_t from = area_.recno();
      area_.skip(1);
      if (area_.eof()) {
        area_.go_to(from);
        break;
      }
    }
  } else {
    for (; moved < -n; ++moved) {
      area_.skip(-1);
      if (area_.bof()) break;
    }
  }
  return moved;
}

void BrowseRun::move_down() {
  if (skip_within(1) == 0) {
    hit_ = kBrowseBottom;
    return;
  }
  Row next = read_current();
  if (cur_row_ + 1 < nrows_) {
    if (rows_[cur_row_ + 1].recno != next.recno) {  // the table changed under the rows
      fill_around(cur_row_ + 1);
      return;
    }
    rows_[++cur_row_] = std::move(next);
    return;
  }
  rows_.erase(rows_.begin());
  rows_.push_back(std::move(next));
}

void BrowseRun::move_up() {
  if (skip_within(-1) == 0) {
    hit_ = kBrowseTop;
    return;
  }
  Row prev = read_current();
  if (cur_row_ > 0) {
    if (rows_[cur_row_ - 1].recno != prev.recno) {
      fill_around(cur_row_ - 1);
      return;
    }
    rows_[--cur_row_] = std::move(prev);
    return;
  }
  rows_.pop_back();
  rows_.insert(rows_.begin(), std::move(prev));
}

void BrowseRun::page(int direction) {
  if (skip_within(direction * nrows_) == 0) {
    hit_ = direction > 0 ? kBrowseBottom : kBrowseTop;
    return;
  }
  fill_around(cur_row_);
}

void BrowseRun::to_end(bool last) {
  if (last)
    area_.go_bottom();
  else
    area_.go_top();
  fill_around(last ? nrows_ - 1 : 0);
}

// A screen's records are read as one short scan: in shared use the file is asked for its
// size once and for the records a few reads at a time, not once for each record; the next
// screen asks again.
std::size_t BrowseRun::screen_read_ahead() const {
  return std::max<std::size_t>(
      4096, 2 * static_cast<std::size_t>(nrows_) * area_.table().header().record_length);
}

bool BrowseRun::handle_movement(int key) {
  const WorkArea::Scan screen(area_, screen_read_ahead());
  const bool vertical = key == K_UP || key == K_DOWN || key == K_PGUP || key == K_PGDN ||
                        key == K_CTRL_PGUP || key == K_CTRL_PGDN;
  if (vertical && empty_) {  // another station may have added records since
    area_.go_top();
    fill_around(0);
    return true;
  }
  switch (key) {
    case K_DOWN: move_down(); break;
    case K_UP: move_up(); break;
    case K_PGDN: page(1); break;
    case K_PGUP: page(-1); break;
    case K_CTRL_PGUP: to_end(false); break;
    case K_CTRL_PGDN: to_end(true); break;
    case K_RIGHT: layout_.right(); break;
    case K_LEFT: layout_.left(); break;
    case K_HOME: layout_.home(); break;
    case K_END: layout_.end(); break;
    case K_CTRL_RIGHT: layout_.pan_right(); break;
    case K_CTRL_LEFT: layout_.pan_left(); break;
    case K_CTRL_HOME: layout_.first_column(); break;
    case K_CTRL_END: layout_.last_column(); break;
    default: return false;
  }
  return true;
}

bool BrowseRun::obey(BrowseResult result) {
  if (result == BrowseResult::End) return false;
  const WorkArea::Scan screen(area_, screen_read_ahead());
  const bool at_end = area_.eof();
  const std::uint32_t current = area_.recno();
  int shown = -1;
  for (int i = 0; i < nrows_ && !at_end; ++i)
    if (rows_[i].recno != 0 && rows_[i].recno == current) shown = i;
  if (result == BrowseResult::Redraw || shown < 0 || empty_) {
    fill_around(shown >= 0 ? shown : cur_row_);
  } else {
    area_.skip(0);
    cur_row_ = shown;
    rows_[shown] = read_current();
  }
  return true;
}

// ---- screen

void BrowseRun::draw_line(int y, const std::string& separator) {
  std::string line;
  while (static_cast<int>(line.size()) < width_) line += separator;
  line.resize(width_);
  console_.write(y, setup_.left, line);
}

void BrowseRun::draw() {
  const auto cols = layout_.visible();
  const std::string& sep = setup_.column_separator;
  const auto std_attr = console_.standard_attr();
  // The cells of a data row are the table's text, drawn in its code page; the separators
  // between them are frame glyphs of 437.
  std::vector<std::uint16_t> pages(static_cast<std::size_t>(width_), 437);
  for (const auto& c : cols)
    for (int x = c.x - setup_.left; x < c.x - setup_.left + c.width && x < width_; ++x)
      pages[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(code_page_);
  auto line_of = [&](bool align_numbers, auto cell_of) {
    std::string line(width_, ' ');
    for (std::size_t k = 0; k < cols.size(); ++k) {
      const auto& c = cols[k];
      const int at = c.x - setup_.left;
      std::string text = cell_of(c.column);
      if (align_numbers && numeric_[c.column] && static_cast<int>(text.size()) < c.width)
        text.insert(0, c.width - text.size(), ' ');
      text.resize(c.width, ' ');
      line.replace(at, std::min<int>(c.width, width_ - at), text.substr(0, width_ - at));
      if (k + 1 < cols.size())
        for (std::size_t j = 0; j < sep.size() && at + c.width + static_cast<int>(j) < width_; ++j)
          line[at + c.width + j] = sep[j];
    }
    return line;
  };
  console_.write(setup_.top, setup_.left, line_of(false, [&](int col) { return headings_[col]; }),
                 std_attr);
  if (!setup_.heading_separator.empty()) draw_line(setup_.top + 1, setup_.heading_separator);
  for (int i = 0; i < nrows_; ++i) {
    const Row& r = rows_[i];
    if (r.recno == 0) {  // past the last record: only the separators
      console_.write(data_row(i), setup_.left, line_of(false, [](int) { return std::string(); }),
                     std_attr);
      continue;
    }
    console_.write(data_row(i), setup_.left, line_of(true, [&](int col) { return r.cells[col]; }),
                   std_attr);
    console_.adapter().set_pages(data_row(i), setup_.left, pages);
  }
  if (!setup_.footing_separator.empty()) draw_line(data_top_ + nrows_, setup_.footing_separator);
  // The highlighted cell.
  if (rows_[cur_row_].recno != 0) {
    for (const auto& c : cols) {
      if (c.column != layout_.current()) continue;
      const int y = data_row(cur_row_);
      const int w = std::min(c.width, setup_.left + width_ - c.x);
      std::string cell(w, ' ');
      for (int x = 0; x < w; ++x)
        cell[x] = static_cast<char>(console_.adapter().char_at(y, c.x + x));
      console_.write(y, c.x, cell, console_.enhanced_attr(), console_.adapter().page_at(y, c.x));
    }
  }
}

void BrowseRun::place_cursor() { console_.set_cursor(data_row(cur_row_), layout_.x_of_current()); }

void BrowseRun::run() {
  fill_around(0);
  bool idle_due = true;
  bool starting = true;
  for (;;) {
    draw();
    place_cursor();
    if (idle_due && (starting || console_.next_key() == 0)) {
      starting = false;
      idle_due = false;
      const int mode = empty_ ? kBrowseEmpty : hit_;
      hit_ = kBrowseIdle;
      if (!obey(user_(mode, layout_.current() + 1))) return;
      continue;
    }
    const int key = console_.wait_state_key(where_);
    idle_due = true;
    if (handle_movement(key)) continue;
    place_cursor();
    if (!obey(user_(kBrowseKey, layout_.current() + 1))) return;
  }
}

}  // namespace

void dbedit(Console& console, WorkArea& area, const ExpressionEnv& env, const BrowseSetup& setup,
            const BrowseUserFunction& user, const WaitContext& where) {
  BrowseRun(console, area, env, setup, user, where).run();
}

}  // namespace qv
