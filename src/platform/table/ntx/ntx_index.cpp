// ntx_index.cpp: cursor, seek and changes over one open index.
#include "ntx_index.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

#include "fault.h"
#include "ntx_block_insert.h"
#include "ntx_edit.h"

namespace qv {

using ntx::compare_keys;
using ntx::EntryOrder;
using ntx::Item;
using ntx::Path;

namespace {

// How long a reader waits for another station's change to end before it takes what it reads.
constexpr int kReadPatienceMs = 2000;
// Entries a step reads ahead in shared use while read-ahead is on: about two screens of the
// browse, and for a scan one header check for this many steps.
constexpr std::size_t kReadAhead = 64;
// The path epoch of a cursor that stands on an entry found without a path (seek).
constexpr std::uint64_t kNoPath = ~std::uint64_t{0};
// A long scan's read-ahead grows with its run of steps up to this many entries.
constexpr std::size_t kLongReadAhead = 1024;
// Lookups of seek_records read as one tree: a change committed meanwhile makes only these
// few read again.
constexpr std::size_t kLookupRun = 4096;
// Lookups of seek_records read the index pages ahead when there is one for at most this many
// pages of the file.
constexpr std::uint64_t kLookupGap = 4;

EntryOrder by_entry(std::string_view key, std::uint32_t recno) {
  return [key, recno](const Item& it) {
    const int c = compare_keys(it.key, key);
    if (c) return c;
    return it.recno < recno ? -1 : (it.recno > recno ? 1 : 0);
  };
}

// Compares a key with a seek text over the text's length (at most the key's); a text
// longer than the key sorts after a key equal to its beginning.
EntryOrder by_prefix(std::string_view text, std::size_t key_size) {
  return [text, key_size](const Item& it) {
    const std::size_t n = std::min(text.size(), key_size);
    const int c = compare_keys(std::string_view(it.key).substr(0, n), text.substr(0, n));
    if (c) return c;
    return text.size() > key_size ? -1 : 0;
  };
}

// The positions of `texts` in byte order of the texts: sorted on their first eight bytes as
// one number, then, among equal ones, on the whole text.
std::vector<std::uint32_t> key_order(const std::vector<std::string_view>& texts) {
  struct Ref {
    std::uint64_t head;
    std::uint32_t at;
  };
  std::vector<Ref> refs(texts.size());
  for (std::uint32_t i = 0; i < refs.size(); ++i) {
    std::uint64_t head = 0;
    for (std::size_t b = 0; b < 8; ++b)
      head = head << 8 | (b < texts[i].size() ? static_cast<unsigned char>(texts[i][b]) : 0u);
    refs[i] = {head, i};
  }
  std::sort(refs.begin(), refs.end(), [&](const Ref& a, const Ref& b) {
    if (a.head != b.head) return a.head < b.head;
    return texts[a.at] < texts[b.at];
  });
  std::vector<std::uint32_t> order(refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i) order[i] = refs[i].at;
  return order;
}

}  // namespace

class NtxIndex::Editor : public NtxEditor {
 public:
  explicit Editor(NtxIndex& index) : index_(index), tree_(*index.file_) {}
  bool insert(std::string_view key, std::uint32_t recno) override {
    after_block();
    return tree_.insert(index_.fit_key(key), recno);
  }
  bool erase(std::string_view key, std::uint32_t recno) override {
    after_block();
    Path path;
    if (!index_.locate(index_.fit_key(key), recno, path)) return false;
    tree_.erase_at(std::move(path));
    return true;
  }
  std::size_t insert_block(const Entries& entries) override;

 private:
  // The pages a block insert wrote are not in the file's staged pages: nothing can follow it.
  void after_block() const {
    if (block_done_) throw Fault(index_.path() + ": internal: an edit after a block insert");
  }

  NtxIndex& index_;
  ntx::TreeEditor tree_;
  bool block_done_ = false;
};

std::size_t NtxIndex::Editor::insert_block(const Entries& entries) {
  if (!index_.file_->untouched()) return NtxEditor::insert_block(entries);
  after_block();
  const std::size_t size = index_.key_size();
  std::string keys(entries.size() * size, ' ');
  std::vector<ntx::BlockEntry> block;
  block.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& key = entries[i].first;
    std::memcpy(keys.data() + i * size, key.data(), std::min(key.size(), size));
    block.push_back(
        {reinterpret_cast<const unsigned char*>(keys.data() + i * size), entries[i].second});
  }
  const auto less = [size](const ntx::BlockEntry& a, const ntx::BlockEntry& b) {
    const int c = std::memcmp(a.key, b.key, size);
    return c != 0 ? c < 0 : a.recno < b.recno;
  };
  if (!std::is_sorted(block.begin(), block.end(), less))
    std::sort(block.begin(), block.end(), less);
  block_done_ = true;
  return ntx::BlockInsert(*index_.file_).insert(block);
}

NtxIndex::NtxIndex(const std::string& path, NtxUse use, bool writable, OsClock& clock)
    : file_(std::make_unique<ntx::File>(path, use, writable)), walker_(*file_), clock_(clock) {}

NtxIndex::~NtxIndex() = default;

std::string NtxIndex::fit_key(std::string_view key) const {
  std::string k(key.substr(0, key_size()));
  k.resize(key_size(), ' ');
  return k;
}

void NtxIndex::restore(const CursorState& s) {
  at_ = s.at;
  path_ = s.path;
  path_epoch_ = s.epoch;
  key_ = s.key;
  recno_ = s.recno;
  run_direction_ = s.run_direction;
  run_length_ = s.run_length;
}

// Runs a reading operation. In shared use, a header that stayed the same from before the
// operation to after it means every page it read belonged to one committed tree (changes
// are written elsewhere and committed by the header), so the result stands. A header that
// moved meanwhile runs the operation again from fresh pages. Damage with the header
// unchanged is a Fault at once, unless another station holds the index lock: a writer that
// changes pages in place (another program) may be half way, so it is read again, for up to
// kReadPatienceMs on the index's clock. When the patience runs out, damage is a Fault and a
// clean result is taken as it stands (every page of it passed its checks).
template <class F>
auto NtxIndex::reading(F&& op) {
  if (!file_->shared()) {
    fresh_path();
    return op();
  }
  const std::int64_t began_ms = clock_.now_ms();  // the patience runs from here
  const CursorState start = save();
  std::optional<decltype(op())> result;
  std::exception_ptr damage;
  bool first = true;
  const auto attempt = [&] {
    const bool again = !first;
    first = false;
    if (again) restore(start);
    result.reset();
    damage = nullptr;
    try {
      if (again)
        file_->reread();
      else
        file_->refresh();
      const std::uint64_t reads = file_->page_reads();
      fresh_path();
      result = op();
      // Every page from the cache of the header just read: pages of that tree, which no
      // change writes while the header holds it (ntx_file.h).
      if (file_->page_reads() == reads) return true;
    } catch (const Fault&) { damage = std::current_exception(); }
    if (file_->version_moved()) return false;
    return !damage || !file_->writer_active();
  };
  // The first attempt as it is; a std::function and its pauses only when it did not stand.
  if (!attempt())
    retry_until(
        clock_,
        static_cast<int>(std::max<std::int64_t>(0, kReadPatienceMs - (clock_.now_ms() - began_ms))),
        attempt);
  if (damage) std::rethrow_exception(damage);
  return *result;
}

// Finds the cursor's place again when the pages it went through may have changed (or it
// has no path yet: kNoPath).
void NtxIndex::fresh_path() {
  if (at_ == At::End || path_epoch_ == file_->epoch()) return;
  const bool exact = locate(key_, recno_, path_);
  at_ = exact ? At::Entry : At::Before;
  path_epoch_ = file_->epoch();
}

bool NtxIndex::locate(std::string_view key, std::uint32_t recno, Path& path) {
  if (walker_.lower_bound(path, by_entry(key, recno), true)) {
    const Item e = walker_.entry(path);
    if (e.recno == recno && e.key == key) return true;
  }
  // Some writers do not keep equal keys in record-number order: look through the run.
  Path scan;
  std::uint64_t steps = 0;
  if (walker_.lower_bound(scan, by_prefix(key, key.size()), false)) {
    do {
      const Item e = walker_.entry(scan);
      if (e.key != key) break;
      if (e.recno == recno) {
        path = scan;
        return true;
      }
      if (++steps > file_->entry_limit())
        ntx::damaged(file_->path(), "walk longer than the file holds (a page reached twice)", 0);
    } while (walker_.next(scan));
  }
  return false;
}

void NtxIndex::count_step(int direction) {
  if (run_direction_ != direction) {
    run_direction_ = direction;
    run_length_ = 0;
  }
  if (++run_length_ > file_->entry_limit())
    ntx::damaged(path(), "walk longer than the file holds (a page reached twice)", 0);
}

bool NtxIndex::stand(bool ok) {
  path_epoch_ = file_->epoch();
  if (!ok) {
    at_ = At::End;
    path_.clear();
    return false;
  }
  const Item e = walker_.entry(path_);
  at_ = At::Entry;
  key_ = e.key;
  recno_ = e.recno;
  return true;
}

void NtxIndex::check_order(bool forward, const std::string& before) {
  const int c = compare_keys(key_, before);
  if (forward ? c < 0 : c > 0)
    ntx::damaged(path(), "keys out of order", path_.empty() ? 0 : path_.back().page);
}

bool NtxIndex::first() {
  drop_ahead();
  run_direction_ = 0;
  return reading([&] { return stand(walker_.first(path_)); });
}

bool NtxIndex::last() {
  drop_ahead();
  run_direction_ = 0;
  return reading([&] { return stand(walker_.last(path_)); });
}

bool NtxIndex::next() { return step(1); }

bool NtxIndex::prev() { return step(-1); }

void NtxIndex::set_read_ahead(bool on, bool long_scan) {
  file_->set_page_read_ahead(on);
  read_ahead_ = on && file_->shared();
  long_scan_ = read_ahead_ && long_scan;
  if (!read_ahead_) drop_ahead();
}

// One step; in shared use with read-ahead on, served from the entries read ahead while they
// last (invariant 5), else read with the next ones of its direction.
bool NtxIndex::step(int direction) {
  if (!read_ahead_) {
    drop_ahead();
    return reading([&] { return step_once(direction); });
  }
  if (ahead_direction_ == direction && ahead_at_ < ahead_count_) {
    Ahead& a = ahead_[ahead_at_++];
    at_ = At::Entry;
    key_.swap(a.key);
    recno_ = a.recno;
    path_.swap(a.path);
    path_epoch_ = ahead_epoch_;
    count_step(direction);
    return true;
  }
  drop_ahead();
  return reading([&] {
    drop_ahead();
    if (!step_once(direction)) return false;
    fill_ahead(direction);
    return true;
  });
}

bool NtxIndex::step_once(int direction) {
  if (direction > 0) {
    if (at_ == At::End) return false;
    if (at_ == At::Before) return stand(!path_.empty());
    const std::string before = key_;
    if (!walker_.next(path_)) return stand(false);
    stand(true);
    check_order(true, before);
    count_step(1);
    return true;
  }
  if (at_ == At::End || (at_ == At::Before && path_.empty())) return stand(walker_.last(path_));
  if (at_ == At::Before) {
    const std::string bound = key_;
    const bool moved = walker_.prev(path_);
    stand(true);
    if (moved) check_order(false, bound);
    return moved;
  }
  const std::string before = key_;
  if (!walker_.prev(path_)) return false;
  stand(true);
  check_order(false, before);
  count_step(-1);
  return true;
}

// The entries after the cursor in `direction`, read under the step's own header check.
// Their order is checked as the steps check it; the walk's length is counted as they are
// served.
void NtxIndex::fill_ahead(int direction) {
  ahead_direction_ = direction;
  ahead_epoch_ = path_epoch_;
  ntx::Path p = path_;
  const std::size_t want =
      long_scan_ ? std::clamp<std::size_t>(run_length_, kReadAhead, kLongReadAhead) : kReadAhead;
  if (ahead_.size() < want) ahead_.resize(want);
  const std::string* before = &key_;
  while (ahead_count_ < want && (direction > 0 ? walker_.next(p) : walker_.prev(p))) {
    const std::shared_ptr<const ntx::Node> node = file_->node(p.back().page);
    const Item& e = node->items[static_cast<std::size_t>(p.back().index)];
    const int c = compare_keys(e.key, *before);
    if (direction > 0 ? c < 0 : c > 0)
      ntx::damaged(path(), "keys out of order", p.empty() ? 0 : p.back().page);
    Ahead& a = ahead_[ahead_count_++];
    a.key.assign(e.key);
    a.recno = e.recno;
    a.path.assign(p.begin(), p.end());
    before = &a.key;
  }
}

void NtxIndex::records_from_here(std::size_t count, std::vector<std::uint32_t>& out) {
  out.clear();
  if (at_ != At::Entry || count == 0) return;
  reading([&] {
    out.clear();
    if (at_ != At::Entry) return true;
    out.push_back(recno_);
    walker_.records_after(path_, count - 1, out);
    return true;
  });
}

bool NtxIndex::go_to(std::string_view key, std::uint32_t recno, bool same_walk) {
  const std::string k = fit_key(key);
  drop_ahead();
  if (!same_walk) run_direction_ = 0;
  return reading([&] {
    const bool exact = locate(k, recno, path_);
    if (exact) return stand(true);
    at_ = At::Before;
    key_ = k;
    recno_ = recno;
    path_epoch_ = file_->epoch();
    return false;
  });
}

SeekResult NtxIndex::seek(std::string_view text, bool soft) {
  const bool blank = text.find_first_not_of(' ') == std::string_view::npos;
  drop_ahead();
  run_direction_ = 0;
  at_ = At::End;  // the place before is not looked for again
  return reading([&] {
    // The entry found over the pages' bytes; its path is found when the cursor next moves.
    bool prefixed = false;
    if (!walker_.first_from(blank ? std::string_view() : text, recno_, &key_, prefixed) ||
        (!prefixed && !soft))
      return stand(false), SeekResult::NotFound;
    at_ = At::Entry;
    path_.clear();
    path_epoch_ = kNoPath;
    return prefixed ? SeekResult::Found : SeekResult::NextGreater;
  });
}

std::vector<std::uint32_t> NtxIndex::seek_records(const std::vector<std::string>& texts) {
  // An all-blank text looks for the first key.
  std::vector<std::string_view> looked_for(texts.begin(), texts.end());
  for (std::string_view& text : looked_for)
    if (text.find_first_not_of(' ') == std::string_view::npos) text = {};
  // In key order, so that neighbouring lookups pass the same pages, and the leaves, which
  // lie in about key order in the file, are read many at a time.
  std::vector<std::uint32_t> order = key_order(looked_for);
  std::vector<std::uint32_t> found(texts.size());
  // Pages read ahead pay only when most of them are wanted: with a lookup every few pages.
  const bool ahead = file_->page_read_ahead();
  file_->set_page_read_ahead(ahead || texts.size() * kLookupGap >= file_->pages());
  try {
    for (std::size_t start = 0; start < order.size(); start += kLookupRun) {
      const std::size_t end = std::min(order.size(), start + kLookupRun);
      reading([&] {
        for (std::size_t k = start; k < end; ++k)
          found[order[k]] = walker_.first_with_prefix(looked_for[order[k]]);
        return true;
      });
    }
  } catch (...) {
    file_->set_page_read_ahead(ahead);
    throw;
  }
  file_->set_page_read_ahead(ahead);
  return found;
}

ChangeResult NtxIndex::change(const std::function<void(NtxEditor&)>& edit) {
  drop_ahead();
  const bool reserved_before = file_->locked();
  if (!file_->lock()) return ChangeResult::Busy;
  try {
    file_->begin_change();
    Editor editor(*this);
    edit(editor);
    file_->commit();
  } catch (...) {
    if (reserved_before)
      file_->abort();
    else
      file_->unlock();
    throw;
  }
  if (!reserved_before) file_->unlock();
  return ChangeResult::Done;
}

ChangeResult NtxIndex::reserve() { return file_->lock() ? ChangeResult::Done : ChangeResult::Busy; }

void NtxIndex::cancel_reservation() { file_->unlock(); }

void NtxIndex::undo_last_change() {
  drop_ahead();
  file_->undo_commit();
}

void NtxIndex::set_intent(std::uint32_t recno, std::string_view key) {
  file_->set_intent(recno, key_hash(fit_key(key)));
}

void NtxIndex::set_intent_list(const std::vector<std::pair<std::uint32_t, std::string>>& list) {
  if (list.size() == 1) return set_intent(list.front().first, list.front().second);
  std::vector<ntx::ListedRecord> fitted;
  fitted.reserve(list.size());
  for (const auto& [recno, key] : list) fitted.push_back({recno, fit_key(key)});
  file_->set_intent_list(std::move(fitted));
}

void NtxIndex::undo_unfinished_change() {
  drop_ahead();
  file_->undo_unfinished();
}

std::uint64_t NtxIndex::key_hash(std::string_view key) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

ChangeResult NtxIndex::insert(std::string_view key, std::uint32_t recno) {
  return change([&](NtxEditor& e) { e.insert(key, recno); });
}

ChangeResult NtxIndex::erase(std::string_view key, std::uint32_t recno) {
  return change([&](NtxEditor& e) { e.erase(key, recno); });
}

ChangeResult NtxIndex::replace(std::string_view old_key, std::string_view new_key,
                               std::uint32_t recno) {
  return change([&](NtxEditor& e) {
    if (!e.erase(old_key, recno))
      throw Fault(FaultKind::OutOfDate,
                  path() + ": record " + std::to_string(recno) +
                      " is not in the index under the key it had: the index is out of date; " +
                      "build it again");
    e.insert(new_key, recno);
  });
}

}  // namespace qv
