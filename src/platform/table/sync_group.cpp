// sync_group.cpp: one sync per group of changes.
#include "sync_group.h"

namespace qv {

bool SyncGroup::add() {
  if (pending_++ == 0) first_ms_ = table_.clock().now_ms();
  if (!due()) return false;
  sync();
  return true;
}

bool SyncGroup::due() const {
  return pending_ >= kChanges || (pending_ > 0 && table_.clock().now_ms() - first_ms_ >= kMs);
}

void SyncGroup::sync() {
  table_.sync();
  pending_ = 0;
}

}  // namespace qv
