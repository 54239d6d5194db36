// size_request.cpp: the window-size requests of the terminal back end.
#include "size_request.h"

#include <algorithm>

#include "video_adapter.h"

namespace qv {
namespace {

TerminalSize asked_for(TerminalSize now) {
  // Rows and columns are raised separately: 24 x 120 becomes 25 x 120, so a wide terminal is not
  // narrowed.
  return {std::max(now.rows, VideoAdapter::kRows), std::max(now.columns, VideoAdapter::kColumns)};
}

std::string request(TerminalSize size) {
  return "\x1b[8;" + std::to_string(size.rows) + ";" + std::to_string(size.columns) + "t";
}

}  // namespace

std::string grow_request(TerminalSize now) {
  if (asked_for(now) == now) return "";
  return request(asked_for(now));
}

std::string restore_request(TerminalSize before, TerminalSize now) {
  // The size asked for is worked out again from `before`, so the caller need keep only the
  // starting size.
  if (grow_request(before).empty() || now != asked_for(before)) return "";
  return request(before);
}

}  // namespace qv
