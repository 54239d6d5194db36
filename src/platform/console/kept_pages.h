// kept_pages.h: the page plane of saved screen images, for their restore.
//
// A saved image (the whole screen, or a SAVEBOX box) holds display memory's bytes only; the
// code page each cell was drawn in (video_adapter.h) stays here, keyed by the image itself,
// so that restoring the image restores the letters it showed.
// Invariants:
//  1. restore() of an image kept here sets the plane of the cells it covers to what it was
//     at keep(); of any other image (made by hand, or dropped as the oldest) to 437.
//  2. An image whose cells were all drawn in 437 is not kept: it restores as 437 anyway.
//  3. At most kKept images are kept; keeping one again makes it the newest.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "video_adapter.h"

namespace qv {

class KeptPages {
 public:
  static constexpr std::size_t kKept = 32;
  struct Box {
    int top, left, height, width;
  };
  void keep(std::string_view image, const VideoAdapter& adapter, Box box);
  void restore(std::string_view image, VideoAdapter& adapter, Box box) const;

 private:
  struct Kept {
    std::string image;
    std::vector<std::uint16_t> pages;  // row by row
  };
  std::deque<Kept> kept_;
};

}  // namespace qv
