// Tests of the code page 437 table and of the adapter's video services.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "cp437.h"
#include "video_adapter.h"

namespace qv {
namespace {

// The upper half against the C library's own code page 437 converter.
TEST(Cp437, AgreesWithIconvAndRoundTrips) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;  // iconv gives the control character, the screen a house
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* ip = in;
    char* op = out;
    std::size_t il = 1, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<std::size_t>(-1)) << b;
    EXPECT_EQ(cp437_to_utf8(std::string(1, static_cast<char>(b))), std::string(out, op)) << b;
  }
  iconv_close(cd);
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b))), b) << b;
  EXPECT_EQ(cp437_to_utf8(std::string("\x00\x01\x1a\x7f", 4)), " ☺→⌂");
}

TEST(VideoAdapter, BiosServicesWorkOnPageZero) {
  VideoAdapter a(3);
  a.set_cursor_position(0, 24, 78);
  a.write_char_attr(0, 'Z', 0x1E, 5);  // runs to the end of the page, no further
  EXPECT_EQ(a.char_at(24, 78), 'Z');
  EXPECT_EQ(a.attr_at(24, 79), 0x1E);
  EXPECT_EQ(a.cursor_col(), 78);  // 09h does not move the cursor
  const auto cell = a.read_char_attr(0);
  EXPECT_EQ(cell.ch, 'Z');
  EXPECT_EQ(cell.attr, 0x1E);
  a.set_cursor_position(1, 3, 3);  // no page 1
  EXPECT_EQ(a.cursor_row(), 24);
  EXPECT_EQ(a.read_char_attr(1).ch, 0);
  a.set_cursor_shape(0x20, 0);
  EXPECT_FALSE(a.cursor_visible());
  EXPECT_EQ(a.get_cursor(0).start, 0x20);
  EXPECT_EQ(a.memory(0xB800)[VideoAdapter::offset(24, 78)], 'Z');
}

TEST(VideoAdapter, ModeSetsSegmentAndStandardCursor) {
  struct Case {
    int mode;
    std::uint16_t segment;
    int start, end;
  } cases[] = {{3, 0xB800, 6, 7}, {7, 0xB000, 11, 12}, {2, 0xB800, 6, 7}};
  for (const Case& k : cases) {
    VideoAdapter a(k.mode);
    EXPECT_EQ(VideoAdapter::segment_for_mode(a.get_video_state().mode), k.segment);
    EXPECT_EQ(a.get_video_state().columns, 80);
    EXPECT_EQ(a.get_video_state().page, 0);
    EXPECT_EQ(a.cursor_start(), k.start);
    EXPECT_EQ(a.cursor_end(), k.end);
    a.memory(k.segment)[0] = 'Q';
    EXPECT_EQ(a.char_at(0, 0), 'Q');
  }
}

}  // namespace
}  // namespace qv
