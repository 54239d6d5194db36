// table_pack.cpp: streaming pack and zap with a crash-safe replace.
#include "table_pack.h"

#include <cstring>
#include <vector>

#include "dbf_field.h"
#include "dbf_table.h"
#include "fault.h"
#include "new_file.h"
#include "ofd_lock.h"
#include "os_files.h"
#include "os_path.h"
#include "os_replace.h"
#include "table_files.h"

namespace qv {
namespace {

constexpr std::size_t kChunk = 4 << 20;
// How long an open waits for another station's recovery, or for a pack past its commit
// point to put the new pair in place: a few renames, far less than this.
constexpr int kRecoveryPatienceMs = 10000;
DbfTable::RewriteHook g_hook = nullptr;

void step(int n) {
  if (g_hook) g_hook(n);
}

bool exists(const std::string& p) { return file_info(p).kind != FileKind::Missing; }

// A file of the rewrite's own under its name: a link planted there is none (it is never put
// in place of the table or its memo file).
bool own_file(const std::string& p) { return holds_own_file(p); }

// Buffered writer for the new files: writes whole chunks at increasing offsets.
class ChunkWriter {
 public:
  ChunkWriter(TableFile& f, std::uint64_t start) : f_(f), pos_(start) {}
  void put(std::string_view bytes) {
    buf_.append(bytes);
    if (buf_.size() >= kChunk) flush();
  }
  // Bytes that are already a whole run of records: written without another copy.
  void write_direct(std::string_view bytes) {
    flush();
    f_.write_at(pos_, bytes);
    pos_ += bytes.size();
  }
  void flush() {
    f_.write_at(pos_, buf_);
    pos_ += buf_.size();
    buf_.clear();
  }

 private:
  TableFile& f_;
  std::uint64_t pos_;
  std::string buf_;
};

}  // namespace

std::string rewrite_temp_name(const std::string& path) { return path + ".qvtmp"; }
std::string rewrite_commit_name(const std::string& path) { return path + ".qvpack"; }
std::string rewrite_index_list_name(const std::string& path) { return path + ".qvidx"; }

void DbfTable::set_rewrite_hook(RewriteHook hook) { g_hook = hook; }

namespace {

// --- the list of the rewrite's indexes (NAME.DBF.qvidx) ----------------------------------
// Each index as a path relative to the table's folder (so that a station that mounts the
// folder elsewhere finds it), each ended by a NUL byte.

constexpr std::uint64_t kIndexListLimit = 1 << 20;

// Not a link, a folder or a device: one that another user planted under the name is never
// read or moved (it is only removed).
bool regular_file(const std::string& p) { return holds_own_file(p); }

std::string folder_of(const std::string& table) { return directory_of(absolute_path(table)); }

void write_index_list(const std::string& table, const std::vector<std::string>& indexes) {
  const std::string folder = folder_of(table);
  std::string bytes;
  for (const std::string& index : indexes) {
    bytes += relative_path(absolute_path(index), folder);
    bytes += '\0';
  }
  NewFile list(rewrite_index_list_name(table), {table});
  list.file().write_at(0, bytes);
  list.put_in_place();  // synced with its folder: on disk before any index of it is written
}

std::vector<std::string> read_index_list(const std::string& table) {
  const std::string list = rewrite_index_list_name(table);
  if (!regular_file(list)) return {};
  const TableFile f = TableFile::open_read_only(list);
  std::string bytes(static_cast<std::size_t>(std::min(f.size(), kIndexListLimit)), '\0');
  bytes.resize(f.read_at(0, bytes.data(), bytes.size()));
  const std::string folder = folder_of(table);
  std::vector<std::string> indexes;
  for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
       start = end + 1)
    if (end > start) indexes.push_back(path_in(folder, bytes.substr(start, end - start)));
  return indexes;
}

// Step 4: each new index over its old one (those already moved are passed over, anything
// else under the name is removed), their folders synced, then the list removed.
void put_indexes_in_place(const std::string& table, const std::vector<std::string>& indexes) {
  for (const std::string& index : indexes) {
    const std::string temp = rewrite_temp_name(index);
    if (regular_file(temp))
      rename_file(temp, index);
    else
      remove_file(temp);
  }
  for (const std::string& index : indexes) sync_directory_of(index);
  remove_file(rewrite_index_list_name(table));
}

void remove_index_temporaries(const std::string& table, const std::vector<std::string>& indexes) {
  for (const std::string& index : indexes) remove_file(rewrite_temp_name(index));
  remove_file(rewrite_index_list_name(table));
}

// What one look at a rewrite past its commit point found: none, one finished here, one that
// another holds (a pack putting its pair in place, another station's recovery), or one that
// another finished while this look was under way.
enum class Look { Clear, Finished, Busy, Moved };

bool names_file(const std::string& path, const TableFile& f) {
  try {
    return TableFile::open_read_only(path).identity() == f.identity();
  } catch (const Fault&) { return false; }
}

Look look_once(const std::string& path) {
  const std::string commit = rewrite_commit_name(path);
  if (!own_file(commit)) return Look::Clear;
  TableFile f;
  try {
    f = TableFile::open_existing(path, true);
  } catch (const Fault&) { return Look::Clear; }  // the open that follows reports it
  // The commit still there after the open: the name held the old table when it was
  // opened. Only then is its open mark taken, so that a table already put in place is
  // never held from the stations opening it.
  if (!own_file(commit)) return Look::Moved;
  if (!try_lock(f.fd(), kOpenMark, 1, LockKind::Exclusive, path)) return Look::Busy;
  if (!names_file(path, f)) return Look::Moved;  // finished meanwhile by another station
  put_indexes_in_place(path, read_index_list(path));
  for (MemoFormat format : kMemoExtensionFormats) {  // the table's header is not read here
    const std::string memo = memo_path_for(path, format), memo_temp = rewrite_temp_name(memo);
    if (own_file(memo_temp)) rename_file(memo_temp, memo);
  }
  rename_file(commit, path);  // right after the memo: the pair is mixed for one rename
  sync_directory_of(path);
  return Look::Finished;
}

}  // namespace

bool recover_interrupted_rewrite(const std::string& path, OsClock& clock) {
  bool clear = false;
  retry_until(clock, kRecoveryPatienceMs, [&] {
    Look look = Look::Moved;
    while (look == Look::Moved) look = look_once(path);
    clear = look != Look::Busy;
    return clear;
  });
  return clear;
}

bool rewrite_committed(const std::string& path) { return own_file(rewrite_commit_name(path)); }

void remove_rewrite_temporaries(const std::string& path) {
  if (exists(rewrite_temp_name(path))) remove_file(rewrite_temp_name(path));
  for (MemoFormat format : kMemoExtensionFormats)
    if (const std::string temp = rewrite_temp_name(memo_path_for(path, format)); exists(temp))
      remove_file(temp);
  sweep_work_files(path);
  if (exists(rewrite_index_list_name(path))) remove_index_temporaries(path, read_index_list(path));
}

void DbfTable::pack() { rewrite(true, {}); }
void DbfTable::pack_with_progress(const Progress& progress) { rewrite(true, progress); }
void DbfTable::zap() { rewrite(false, {}); }

// One pack or zap under way: the names it writes, its new files and the new header.
struct TableRewrite {
  bool keep_records = true;
  bool with_memo = false;
  std::string memo_path;  // "" without memo fields
  std::string commit;
  std::string memo_temp;
  std::vector<std::string> indexes;  // the observer's files, written anew with the table
  DbfHeader header;
  NewFile table;  // the new table, put in place under the commit name
  NewFile memo;  // the new memo file, put in place under memo_temp
  std::unique_ptr<MemoFile::Compaction> memos;  // writes `memo`
  std::uint32_t kept = 0;
};

namespace {

// The header of the new table: the fields as every new table writes them, today's date. A
// dBase III table gets its version byte from its fields; the other dialects keep theirs (the
// fields are the same), and Visual FoxPro its backlink area.
DbfHeader rewritten_header(const DbfHeader& old) {
  DbfHeader h = old;
  if (old.dialect == Dialect::DBase3)
    h.version = written_version(old.dialect, old.has_memo_fields());
  h.header_length = header_length_for(old.dialect, h.fields.size());
  for (FieldInfo& f : h.fields) f.name = upper_ascii(f.name);
  const Ymd today = Date::today().ymd();
  h.year = today.year;
  h.month = today.month;
  h.day = today.day;
  return h;
}

// The names and the header of a rewrite of `t`, with what an older program's rewrite left
// under those names removed.
void plan_rewrite(const DbfTable& t, bool keep_records, TableRewrite& r) {
  r.keep_records = keep_records;
  r.with_memo = t.header().has_memo_fields();
  r.memo_path = r.with_memo
                    ? (t.memo_path().empty() ? memo_path_for(t.path(), t.header().memo_format())
                                             : t.memo_path())
                    : "";
  r.commit = rewrite_commit_name(t.path());
  r.memo_temp = r.with_memo ? rewrite_temp_name(r.memo_path) : "";
  r.indexes = t.observer() ? t.observer()->rewritten_files() : std::vector<std::string>{};
  remove_file(rewrite_temp_name(t.path()));
  if (r.with_memo) remove_file(r.memo_temp);
  remove_index_temporaries(t.path(), r.indexes);
  r.header = rewritten_header(t.header());
}

// Both new files are written under names of their own (new_file.h) with the mode and group
// of the files they replace, `table` and `memo` (the open ones, also when a name is a link):
// the table's is renamed to the commit name, the memo file's to its temporary name just
// before, so that a recovery finds it.
void make_new_files(TableRewrite& r, const std::string& path, const TableFile& table,
                    const MemoFile& memo) {
  r.table = NewFile(r.commit, {path});
  r.table.take_mode_of(table);
  TableFile& out = r.table.file();
  if (!try_lock(out.fd(), kOpenMark, 1, LockKind::Exclusive, r.commit) ||
      !hold_convention_locks(out))
    throw Fault(FaultKind::InUse, r.commit + ": cannot lock the new table");
  if (!r.with_memo) return;
  r.memo = NewFile(r.memo_temp, {r.memo_path, r.table.work_name()});
  if (memo.is_open()) r.memo.take_mode_of(memo.file());
  r.memos = memo.compact_into(r.memo.file());
}

// Moves the live records of `chunk` (records of `rl` bytes) to its front a run at a time
// (the records between two deleted ones in one move), each with its flag made blank (any
// other, 0x00, 0x1A or 'D', is written blank) and given to `live` first. Returns the bytes
// kept.
template <class Live>
std::size_t keep_live_records(std::string& chunk, std::size_t rl, Live live) {
  const std::uint32_t n = static_cast<std::uint32_t>(chunk.size() / rl);
  std::size_t kept_bytes = 0;
  std::uint32_t run = 0;  // the first live record not moved yet
  auto move_run = [&](std::uint32_t end) {
    const std::size_t bytes = static_cast<std::size_t>(end - run) * rl;
    if (bytes != 0 && kept_bytes != run * rl)
      std::memmove(chunk.data() + kept_bytes, chunk.data() + run * rl, bytes);
    kept_bytes += bytes;
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    char* rec = chunk.data() + i * rl;
    if (rec[0] == '*') {
      move_run(i);
      run = i + 1;
      continue;
    }
    rec[0] = ' ';
    live(rec);
  }
  move_run(n);
  return kept_bytes;
}

}  // namespace

void DbfTable::rewrite(bool keep_records, const Progress& progress) {
  if (mode_ != OpenMode::Exclusive) throw Fault(FaultKind::Lock, "exclusive required");
  require_writable();
  TableRewrite r;
  plan_rewrite(*this, keep_records, r);
  try {
    rewrite_copy(r, progress);
  } catch (...) {
    if (!own_file(r.commit)) {  // invariant 6: past the rename the new files are the recovery's
      r.table.discard();
      r.memo.discard();
      if (r.with_memo) remove_file(r.memo_temp);  // when it was put there
      if (!r.indexes.empty()) remove_index_temporaries(path_, r.indexes);
    }
    throw;
  }
  rewrite_commit(r);
}

// Up to the commit point: the new pair written whole and synced, the observer's files
// written from it, then the new table renamed to the commit name.
void DbfTable::rewrite_copy(TableRewrite& r, const Progress& progress) {
  make_new_files(r, path_, file_, *memo_);
  TableFile& out = r.table.file();
  r.kept = copy_records(r, progress);
  step(0);
  r.header.count = r.kept;
  out.write_at(0, encode_dbf_header(r.header));
  if (r.with_memo) {
    r.memos->finish();
    r.memo.put_in_place();
  }
  out.sync();
  step(1);
  if (!r.indexes.empty()) {
    write_index_list(path_, r.indexes);
    write_rewritten_from(r);
  }
  step(2);
  r.table.put_in_place();  // the commit point
}

// The live records into the new table after its header, a chunk at a time, then the end
// mark; returns how many there are.
std::uint32_t DbfTable::copy_records(TableRewrite& r, const Progress& progress) {
  ChunkWriter records(r.table.file(), r.header.header_length);
  const std::uint32_t count = r.keep_records ? count_ : 0;
  const std::size_t rl = header_.record_length;
  const std::uint32_t per_chunk = static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunk / rl));
  std::uint32_t kept = 0;
  std::string chunk;
  for (std::uint32_t first = 1; first <= count; first += per_chunk) {
    const std::uint32_t n = std::min(per_chunk, count - first + 1);
    chunk.resize(static_cast<std::size_t>(n) * rl);
    if (file_.read_at(record_offset(first), chunk.data(), chunk.size()) != chunk.size())
      throw Fault(FaultKind::Damaged, path_ + ": damaged table: records end before the count");
    const std::size_t kept_bytes = keep_live_records(chunk, rl, [&](char* rec) {
      if (r.with_memo) copy_memos(rec, r);
      ++kept;
    });
    records.write_direct(std::string_view(chunk.data(), kept_bytes));
    if (progress) progress(first + n - 1, count);
  }
  records.put(std::string(1, 0x1A));
  records.flush();
  return kept;
}

// The memos of a live record into the new memo file, its memo fields pointed at them.
void DbfTable::copy_memos(char* record, TableRewrite& r) {
  for (const FieldInfo& f : header_.fields) {
    if (f.type != 'M') continue;
    char* field = record + f.offset;
    const std::uint32_t block =
        memo_block_of(std::string_view(field, static_cast<std::size_t>(f.width)), path_);
    std::uint32_t moved = 0;  // blank, or the zeros some writers store: no memo, written blank
    if (block != 0) {
      if (!memo_->is_open())
        throw Fault(FaultKind::NotFound, path_ + ": the memo file " + r.memo_path + " is missing");
      moved = r.memos->put(memo_->read(block));
    }
    const std::string bytes = memo_field_bytes(moved, f.width);
    std::memcpy(field, bytes.data(), bytes.size());
  }
}

// Past the commit point: the indexes, the memo file and the table put in place, then the
// table reads the new pair. The last two renames follow each other with nothing between
// (the new table was synced before the commit), so the old table beside the new memo file
// lasts one rename.
void DbfTable::rewrite_commit(TableRewrite& r) {
  step(3);
  if (!r.indexes.empty()) put_indexes_in_place(path_, r.indexes);
  step(4);
  if (r.with_memo) rename_file(r.memo_temp, r.memo_path);
  step(5);
  rename_file(r.commit, path_);
  sync_directory_of(path_);
  step(6);

  r.table.file().set_name(path_);
  file_ = std::move(r.table.file());  // closing the old file drops its locks; the new one is locked
  if (r.with_memo) {
    r.memo.file().set_name(r.memo_path);
    memo_->adopt(std::move(r.memo.file()));
  }
  memo_path_ = r.memo_path;
  header_ = r.header;
  count_ = r.kept;
  changed_ = false;
  locked_record_ = 0;
  file_locked_ = false;
  drop_window();
  load(1);
  notify(TableEvent::Rewritten);
}

// The observer writes its files from the new pair: the table reads it meanwhile, and its own
// files again afterwards (also when the observer faults), at the end of file.
void DbfTable::write_rewritten_from(TableRewrite& r) {
  Files next{std::move(r.table.file()), new_memo_file(r.header.memo_format()), r.header, r.kept};
  if (r.with_memo) next.memo->adopt(std::move(r.memo.file()));
  exchange_files(next);
  try {
    observer_->write_rewritten(*this);
  } catch (...) {
    exchange_files(next);
    load(0);
    throw;
  }
  exchange_files(next);
  load(0);
  r.table.file() = std::move(next.file);
  if (r.with_memo) r.memo.file() = std::move(next.memo->file());
}

void DbfTable::exchange_files(Files& other) {
  std::swap(file_, other.file);
  std::swap(memo_, other.memo);
  std::swap(header_, other.header);
  std::swap(count_, other.count);
  drop_window();
}

}  // namespace qv
