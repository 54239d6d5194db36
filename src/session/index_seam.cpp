// index_seam.cpp: an .NTX index as the record order of a work area.
#include "index_seam.h"

#include <chrono>
#include <thread>

#include "expression.h"
#include "fault.h"
#include "ntx_build.h"
#include "ntx_index.h"
#include "ntx_key_list.h"
#include "ntx_numeric_key.h"
#include "table_files.h"

namespace qv {

namespace {

// The fields and record state of one table, whatever area is current.
class OneTable final : public DataContext {
 public:
  explicit OneTable(DbfTable& table) : table_(table) {}
  // A name with an alias is never resolved, so a key expression cannot reach into another area.
  // The 0 in the FieldRef is not used here: field_value reads the index alone.
  std::optional<FieldRef> resolve_field(std::string_view alias, std::string_view name) override {
    if (!alias.empty()) return std::nullopt;
    const int i = table_.field_index(name);
    if (i < 0) return std::nullopt;
    return FieldRef{0, i};
  }
  Value field_value(const FieldRef& ref) override { return table_.field_value(ref.index); }
  double record_number() override { return table_.recno(); }
  double record_count() override { return table_.record_count(); }
  bool deleted() override { return table_.at_record() && table_.deleted(); }
  bool eof() override { return !table_.at_record(); }
  bool bof() override { return false; }
  bool found() override { return false; }

 private:
  DbfTable& table_;
};

// Serves two callers: the work area asks for neighbouring records, and the table reports its
// changes. Both rely on key_of_buffer, so the table's buffer must hold the record concerned
// whenever a key is needed.
class NtxOrder final : public RecordOrder {
 public:
  // The index is opened before the key is compiled, because the expression text is stored in it.
  // Exclusive or shared use follows the table's own mode.
  NtxOrder(DbfTable& table, const std::string& path, const FunctionRegistry* functions)
      : path_(path),
        index_(std::make_unique<NtxIndex>(path, table.exclusive() ? NtxUse::Exclusive
                                                                  : NtxUse::Shared)),
        context_(table),
        key_(Expression::compile(index_->key_expression(), context_, nullptr, functions)) {}

  const std::string& expression() const { return index_->key_expression(); }

  // Record number 0 stands for "no such record", here and in the three moves below.
  std::uint32_t first(DbfTable&) override { return index_->first() ? index_->recno() : 0; }
  std::uint32_t last(DbfTable&) override { return index_->last() ? index_->recno() : 0; }
  std::uint32_t next(DbfTable& table, std::uint32_t recno) override {
    stand_on(table, recno);
    return index_->next() ? index_->recno() : 0;
  }
  std::uint32_t previous(DbfTable& table, std::uint32_t recno) override {
    stand_on(table, recno);
    return index_->prev() ? index_->recno() : 0;
  }

  // An edit takes two events: Changing saves the old key while the buffer still has the old
  // values, and Changed swaps it for the new one. When NAME goes from PEAR to BANANA the entry is
  // replaced; an edit that leaves the key alike does not touch the index.
  void on_table_event(DbfTable& table, TableEvent event) override {
    switch (event) {
      case TableEvent::Changing:
        before_ = table.at_record() ? key_of_buffer() : std::string();
        break;
      case TableEvent::Changed:
        if (!table.at_record()) break;
        if (const std::string after = key_of_buffer(); after != before_)
          retry([&] { return index_->replace(before_, after, table.recno()); });
        break;
      case TableEvent::Appended:
        retry([&] { return index_->insert(key_of_buffer(), table.recno()); });
        break;
      case TableEvent::Rewritten:
        rebuild(table);
        break;
    }
  }

 private:
  // The key of the record in the table's buffer, as the index stores it.
  std::string key_of_buffer() {
    // Numbers take the key size and decimals kept in the index; other values become text that the
    // index fits to its keys.
    const Value v = key_.evaluate();
    if (v.is_number()) return numeric_key(v.number(), index_->key_size(), index_->key_decimals());
    std::string out;
    append_key_text(v, out);
    return index_->fit_key(out);
  }

  // The table's buffer holds record `recno` when the work area asks for its neighbours.
  void stand_on(DbfTable& table, std::uint32_t recno) {
    // The load is skipped when the buffer already holds the record. The entry is then looked up by
    // key and record number together, as several records can share a key.
    if (table.recno() != recno || !table.at_record()) table.load(recno);
    index_->go_to(key_of_buffer(), recno);
  }

  template <class Change>
  void retry(Change change) {
    // Up to 200 tries with pauses of 10 ms give a busy index about two seconds before the Fault.
    for (int tries = 0; tries < 200; ++tries) {
      if (change() == ChangeResult::Done) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw Fault("index busy: " + path_);
  }

  void rebuild(DbfTable& table) {
    NtxBuildOptions options;
    options.key_expression = index_->key_expression();
    options.key_decimals = index_->key_decimals();
    options.unique = index_->unique();
    NtxKeyList pairs(index_->key_size());
    const std::uint32_t count = table.record_count();
    for (std::uint32_t n = 1; n <= count; ++n) {
      table.load(n);
      pairs.add(key_of_buffer(), n);
    }
    table.load(0);
    const NtxUse use = table.exclusive() ? NtxUse::Exclusive : NtxUse::Shared;
    // The old index object is released before its file is built again under the same path, so its
    // settings had to be copied out above.
    index_.reset();
    build_ntx(path_, options, pairs);
    index_ = std::make_unique<NtxIndex>(path_, use);
  }

  // Members are initialised in this order: key_ is compiled from index_ and context_, so it must
  // stay after both.
  std::string path_;
  std::unique_ptr<NtxIndex> index_;
  OneTable context_;
  Expression key_;
  std::string before_;
};

std::string index_file_name(const std::string& name) {
  // Only the part after the last separator is searched for a dot: "data.old/T" becomes
  // "data.old/T.NTX", while "T.IDX" stays as it is.
  const auto slash = name.find_last_of("/\\:");
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  return last.find('.') == std::string::npos ? name + ".NTX" : name;
}

}  // namespace

void open_index(WorkArea& area, const std::string& name, const FunctionRegistry* functions) {
  DbfTable& table = area.table();
  // The old order goes first, so a failed open leaves the area with no index.
  area.set_order(nullptr);
  const std::string path = resolve_path(index_file_name(name));
  if (!file_exists(path)) throw Fault("open error " + name);
  area.set_order(std::make_unique<NtxOrder>(table, path, functions));
  area.go_top();
}

void close_indexes(WorkArea& area) {
  if (area.in_use()) area.set_order(nullptr);
}

std::string index_key(const WorkArea& area) {
  const auto* order = dynamic_cast<const NtxOrder*>(area.order());
  return order ? order->expression() : std::string();
}

}  // namespace qv
