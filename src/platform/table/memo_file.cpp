// memo_file.cpp: the memo file format a table gets.
#include "memo_file.h"

#include "dbt_memo.h"

namespace qv {

std::unique_ptr<MemoFile> new_memo_file() { return std::make_unique<DbtMemo>(); }

}  // namespace qv
