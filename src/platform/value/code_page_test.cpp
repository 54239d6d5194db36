// Tests of the driver byte table and of text through the code pages and back.
#include "code_page.h"

#include <gtest/gtest.h>

#include <utility>

#include "fault.h"

namespace qv {
namespace {

// Checks the driver byte table, the encoding names and the text conversion against fixed values.
// The first test needs no iconv, while those that build a CodePage depend on the iconv of the
// machine they run on. Expected text is spelled as hex bytes, so the results don't hang on the
// encoding of this source. The failure cases pin down the two directions: from_utf8 gives no text
// at all, to_utf8 always gives some.
TEST(CodePageDriver, BytesAndCodePagesAgree) {
  EXPECT_EQ(code_page_of_driver(0x00), 437);
  EXPECT_EQ(code_page_of_driver(0x1B), 437);
  EXPECT_EQ(code_page_of_driver(0x37), 850);
  EXPECT_EQ(code_page_of_driver(0x57), 1252);
  EXPECT_EQ(code_page_of_driver(0x40), 852);
  EXPECT_EQ(code_page_of_driver(0x7F), 0);
  EXPECT_EQ(code_page_of_driver(0xC9), 1251);
  EXPECT_EQ(code_page_of_driver(0x65), 866);
  EXPECT_EQ(code_page_of_driver(0x7A), 936);
  EXPECT_EQ(code_page_of_driver(0x97), 10029);
  for (int cp : {437, 850, 1252, 865, 863, 852, 860, 866, 1250, 1251, 932, 950, 874, 10007}) {
    const std::uint8_t d = driver_of_code_page(cp);
    // Zero is ruled out separately because driver byte 0 reads as 437: for that page, a lookup
    // that found nothing would still pass the comparison below.
    EXPECT_NE(d, 0) << cp;
    EXPECT_EQ(code_page_of_driver(d), cp);
  }
  EXPECT_EQ(driver_of_code_page(437), 0x01);
  EXPECT_EQ(driver_of_code_page(1252), 0x03);
  EXPECT_EQ(driver_of_code_page(1250), 0xC8);
  EXPECT_EQ(driver_of_code_page(932), 0x13);
  EXPECT_EQ(driver_of_code_page(1257), 0);
  EXPECT_EQ(driver_of_code_page(kUtf8CodePage), 0);
  EXPECT_EQ(describe_driver(0), "unmarked, taken as code page 437");
  EXPECT_EQ(describe_driver(0x02), "code page 850");
  EXPECT_EQ(describe_driver(0xEE), "unknown");
}

struct RoundTrip {
  int code_page;
  std::string utf8;
  std::string bytes;
};

TEST(CodePage, TextRoundTripsThroughEachCodePage) {
  const RoundTrip cases[] = {
      {437, "B\xC3\x96RGE \xC3\x85STR\xC3\x96M \xE2\x95\x94", "B\x99RGE \x8FSTR\x99M \xC9"},
      {850, "\xC3\x80 la fa\xC3\xA7on \xC3\x98", "\xB7 la fa\x87on \x9D"},
      {1252, "\xE2\x82\xAC 5, na\xC3\xAFve \xE2\x80\x9Cq\xE2\x80\x9D",
       "\x80 5, na\xEFve \x93q\x94"},
  };
  for (const RoundTrip& c : cases) {
    const CodePage cp(c.code_page);
    const auto bytes = cp.from_utf8(c.utf8);
    // ASSERT leaves the test here, since dereferencing an empty optional below would be undefined
    // behaviour.
    ASSERT_TRUE(bytes.has_value()) << c.code_page;
    EXPECT_EQ(*bytes, c.bytes) << c.code_page;
    EXPECT_EQ(cp.to_utf8(c.bytes), c.utf8) << c.code_page;
  }
}

TEST(CodePage, EveryByteOf437ComesBack) {
  const CodePage cp(437);
  std::string all;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  // NUL is left out, so the string holds the 255 bytes 0x01 to 0xFF.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const auto back = cp.from_utf8(cp.to_utf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(CodePage, ACharacterWithNoPlaceGivesNoTextAndItsOffset) {
  const CodePage cp(437);
  // 99 matches no offset expected below, so the first check shows that from_utf8 wrote to it.
  // "price " takes six bytes, which puts the euro sign at 6.
  std::size_t at = 99;
  EXPECT_FALSE(cp.from_utf8("price \xE2\x82\xAC 5", &at).has_value());  // the euro sign
  EXPECT_EQ(at, 6u);
  EXPECT_FALSE(cp.from_utf8("ab\xFF", &at).has_value());  // not UTF-8 at all
  EXPECT_EQ(at, 2u);
  EXPECT_FALSE(cp.from_utf8("ab\xC3", &at).has_value());  // cut inside a character
  EXPECT_EQ(at, 2u);
}

TEST(CodePage, AnUndefinedByteReadsAsTheReplacementCharacter) {
  const CodePage cp(1252);
  EXPECT_EQ(cp.to_utf8("a\x81z"), "a\xEF\xBF\xBDz");
}

// The last four names give 0 for different reasons: an encoding outside the table, a number
// outside it, a prefix without a number, and no name.
TEST(CodePageName, TheNamesACpgHolds) {
  const std::pair<const char*, int> cases[] = {
      {"UTF-8", kUtf8CodePage},
      {"utf8", kUtf8CodePage},
      {"ISO-8859-1", 28591},
      {"88591", 28591},
      {"8859-15", 28605},
      {"1252", 1252},
      {"CP1251", 1251},
      {"ANSI 1251", 1251},
      {"windows-1250", 1250},
      {"IBM866", 866},
      {"65001", kUtf8CodePage},
      {"KOI8-R", 0},
      {"1257", 0},
      {"CP", 0},
      {"", 0},
  };
  for (const auto& [name, cp] : cases) EXPECT_EQ(code_page_of_name(name), cp) << name;
}

TEST(CodePage, ACharacterCutShortIsLeftOutAnUndefinedByteIsReplaced) {
  const CodePage sjis(932), utf8(kUtf8CodePage);
  // "東京" in code page 932 is 93 8C 8B 9E: a field cut after three bytes.
  EXPECT_EQ(sjis.to_utf8("\x93\x8C\x8B"), "\xE6\x9D\xB1");
  // 8B opens a double-byte character, but a comma (2C) cannot be its second byte, so 8B alone is
  // dropped and the comma survives.
  EXPECT_EQ(sjis.to_utf8("\x93\x8C\x8B,A"), "\xE6\x9D\xB1,A");
  // "Ωμ" in UTF-8 cut inside its second character, at the end and before a comma.
  EXPECT_EQ(utf8.to_utf8("\xCE\xA9\xCE"), "\xCE\xA9");
  // E3 announces three bytes and 81 is a valid second one; the comma ends the character early, so
  // both bytes go without a U+FFFD.
  EXPECT_EQ(utf8.to_utf8("a\xE3\x81,b"), "a,b");
  EXPECT_EQ(utf8.to_utf8("a\x81z"), "a\xEF\xBF\xBDz");  // no character starts with 0x81
}

TEST(CodePage, EveryPageOfTheTableOpens) {
  // Mac Greek (10006) is not listed, as opening it under glibc throws.
  for (int cp : {737,  857,  861,  874,  932,   936,   949,   950,   1250,  1251,
                 1253, 1254, 1255, 1256, 10000, 10007, 10029, 28591, 28605, kUtf8CodePage})
    EXPECT_NO_THROW(CodePage{cp}) << cp;
}

TEST(CodePage, AnUnknownCodePageIsAFault) { EXPECT_THROW(CodePage(4242), Fault); }

}  // namespace
}  // namespace qv
