// index_misfit.cpp: the check of an index against the table it is picked for.
#include "index_misfit.h"

#include <algorithm>

#include "expression.h"
#include "fault.h"
#include "index_key_form.h"
#include "index_order.h"
#include "ntx_index.h"
#include "os_path.h"
#include "record_context.h"
#include "table_files.h"

namespace qv {

namespace {

// The key's fault on the first record, "" when it gives a value (of the type letter `type`).
std::string key_fault(DbfTable& table, const std::string& key, const FunctionRegistry* functions,
                      char& type) {
  RecordContext context(table);
  try {
    const Expression compiled = Expression::compile(key, context, nullptr, functions);
    table.load(1);
    type = compiled.evaluate().type_letter();
    table.load(0);
    return {};
  } catch (const Fault& fault) {
    table.load(0);
    return fault.message();
  }
}

}  // namespace

std::string index_misfit(DbfTable& table, const std::string& name,
                         const FunctionRegistry* functions) {
  const std::string path = resolve_path(index_file_name(name));
  if (!file_exists(path)) return {};  // the open says so
  // Read-only and trusting its page cache: each page is read once, where shared use would
  // read the version counter again at every step (twenty times slower on a large index).
  NtxIndex index(path, NtxUse::Exclusive, false);
  const std::string of = file_name_of(path) + " cannot order " + file_name_of(table.path()) + ": ";
  char type = 'U';
  const std::string fault = key_fault(table, index.key_expression(), functions, type);
  if (!fault.empty())
    return of + "its key " + index.key_expression() + " does not fit it (" + fault + ")";
  if (const auto key = foreign_numeric_key(index, type))
    return of + "its numeric keys are stored as text by another program (key \"" + *key +
           "\"); build the index again";
  std::uint32_t highest = 0;
  for (bool more = index.first(); more; more = index.next()) {
    if (index.recno() == 0) return of + "it names record 0";
    highest = std::max(highest, index.recno());
  }
  // Counted after the walk: records that other stations appended meanwhile are the table's.
  const std::uint32_t count = table.record_count();
  if (highest > count)
    return of + "it names record " + std::to_string(highest) + ", which the table does not " +
           "have (" + std::to_string(count) + " records)";
  return {};
}

}  // namespace qv
