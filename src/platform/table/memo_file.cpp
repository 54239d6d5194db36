// memo_file.cpp: the memo file format a table gets.
#include "memo_file.h"

#include "dbt4_memo.h"
#include "dbt_memo.h"
#include "fpt_memo.h"

namespace qv {

std::unique_ptr<MemoFile> new_memo_file(MemoFormat format) {
  switch (format) {
    case MemoFormat::Dbt4: return std::make_unique<Dbt4Memo>();
    case MemoFormat::Fpt: return std::make_unique<FptMemo>();
    case MemoFormat::Dbt3: break;
  }
  return std::make_unique<DbtMemo>();
}

}  // namespace qv
