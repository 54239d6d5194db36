// edit_answers.cpp: result lines held until their changes are on the disk.
#include "edit_answers.h"

#include "fault.h"

namespace qv {

void EditAnswers::add(std::string result) {
  held_.push_back({std::move(result), table_.syncs(), !table_.unsynced()});
  try {
    group_.add();
  } catch (const Fault&) {
    sync();  // the same refusal again, given to every "ok" held
  }
}

std::vector<std::string> EditAnswers::ready() {
  std::vector<std::string> out;
  const bool clean = !table_.unsynced();
  while (!held_.empty()) {
    Held& h = held_.front();
    if (!(clean || h.on_disk || table_.syncs() > h.syncs)) break;
    out.push_back(std::move(h.result));
    held_.pop_front();
  }
  return out;
}

void EditAnswers::sync() {
  try {
    group_.sync();
  } catch (const Fault& f) {
    for (Held& h : held_) {
      if (h.result.rfind("ok ", 0) == 0) h.result = "error: " + std::string(f.message());
      h.on_disk = true;  // given out now, as the error it is
    }
  }
}

}  // namespace qv
