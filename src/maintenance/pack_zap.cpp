// pack_zap.cpp: exclusive reopening, the zap, the pack offer and the way back to shared use.
#include "maintenance_texts.h"
#include "pack_zap.h"

#include <chrono>
#include <thread>

#include "fault.h"
#include "index_order.h"

namespace qv {

using namespace maintenance_texts;

namespace {

// The open of another program for its own use (its pack, say) is waited out this long.
constexpr auto kSharedRetry = std::chrono::seconds(3);

bool reopen(Program& p, OpenMode mode) {
  ProcFrame frame(p, "DELETREC");
  FileSlot& file = p.current_file();
  file.locate.reset();  // it names the fields of the table closed here
  // A pack or zap renumbers the records: the changes U would take back are gone.
  if (p.area().in_use()) p.S.undo.forget(p.area().table().path());
  frame.at();
  if (!p.areas.use(file.FILE_PICK, mode)) return false;
  if (file.indexed()) {
    frame.at();
    open_index(p.area(), file.INDEX_PICK, &p.functions);
  }
  p.area().go_top();
  return true;
}

void cannot_use(Program& p, std::string_view verb) {
  p.say(kCannotUse.row, kCannotUse.col,
        std::string(kCannotUse.text) + std::string(verb) + std::string(kCannotUseTail));
  p.say(kIsUsing);
}

// Runs `work` on the file open for exclusive use, then opens it for shared use again, also
// when `work` faults.
template <class Work>
void under_exclusive_use(Program& p, Work work) {
  try {
    work();
  } catch (...) {
    reopen_shared(p);
    throw;
  }
  reopen_shared(p);
}

}  // namespace

void reopen_shared(Program& p) {
  const auto deadline = std::chrono::steady_clock::now() + kSharedRetry;
  while (!reopen(p, OpenMode::Shared)) {
    if (std::chrono::steady_clock::now() >= deadline)
      throw Fault(FaultKind::InUse,
                  p.current_file().FILE_PICK + ": another program holds the file for its own use");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool reopen_exclusive(Program& p) {
  try {
    if (reopen(p, OpenMode::Exclusive)) return true;
  } catch (...) {  // its index refused (another program changing it): shared use again
    reopen_shared(p);
    throw;
  }
  reopen_shared(p);
  return false;
}

bool zap_file(Program& p, const std::function<void()>& before) {
  ProcFrame frame(p, "DELETREC");
  if (!reopen_exclusive(p)) return false;
  under_exclusive_use(p, [&] {
    if (before) before();
    frame.at();
    p.area().zap();
  });
  return true;
}

void zap_refused_message(Program& p) { cannot_use(p, kZapVerb); }

bool offer_pack(Program& p) {
  ProcFrame frame(p, "DELETREC");
  p.say(kPackQuestion);
  p.prompt(kPackYes);
  p.prompt(kPackNo);
  const int TOPACK = p.controls.menu_to(1, {"DELETREC", 0, "TOPACK"});
  if (TOPACK != 1) return false;
  if (!reopen_exclusive(p)) {
    cannot_use(p, kPackVerb);
    return false;
  }
  p.say(kPacking);
  p.console.refresh();
  under_exclusive_use(p, [&] {
    frame.at();
    p.area().pack();
  });
  return true;
}

}  // namespace qv
