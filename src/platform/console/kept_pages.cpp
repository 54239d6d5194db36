// kept_pages.cpp: keeping and putting back the page plane of saved images.
#include "kept_pages.h"

#include <algorithm>

namespace qv {

// Records the code page of each cell of a box beside the image's bytes, and on restore looks the
// bytes up again to set the pages row by row. Pages are held relative to the box, so an image can
// come back at another position.
void KeptPages::keep(std::string_view image, const VideoAdapter& adapter, Box box) {
  std::vector<std::uint16_t> pages;
  bool other = false;
  for (int r = box.top; r < box.top + box.height; ++r)
    for (int c = box.left; c < box.left + box.width; ++c) {
      pages.push_back(adapter.page_at(r, c));
      other = other || pages.back() != 437;
    }
  const auto same =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.image == image; });
  // The old entry goes even when the new cells are all 437, else restore would bring back its
  // stale pages. It also frees a slot before the oldest is dropped.
  if (same != kept_.end()) kept_.erase(same);
  if (!other) return;
  if (kept_.size() == kKept) kept_.pop_front();
  kept_.push_back({std::string(image), std::move(pages)});
}

void KeptPages::restore(std::string_view image, VideoAdapter& adapter, Box box) const {
  const auto found =
      std::find_if(kept_.rbegin(), kept_.rend(), [&](const Kept& k) { return k.image == image; });
  const bool fits = found != kept_.rend() &&
                    found->pages.size() ==
                        static_cast<std::size_t>(box.height) * static_cast<std::size_t>(box.width);
  const std::vector<std::uint16_t> plain(static_cast<std::size_t>(box.width), 437);
  for (int r = 0; r < box.height; ++r) {
    std::span<const std::uint16_t> row = plain;
    // Row r starts at r * width: with width 80, row 2 takes entries 160 to 239.
    if (fits)
      row = std::span<const std::uint16_t>(found->pages)
                .subspan(static_cast<std::size_t>(r) * static_cast<std::size_t>(box.width),
                         static_cast<std::size_t>(box.width));
    adapter.set_pages(box.top + r, box.left, row);
  }
}

}  // namespace qv
