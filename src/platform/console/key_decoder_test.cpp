// Tests of key decoding from recorded terminal input.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "key_decoder.h"
#include "keys.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace qv {
namespace {

std::vector<int> decode(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes);
  return d.take(true);
}

// Sequences as xterm, tmux, rxvt and the Linux console send them.
TEST(KeyDecoder, RecordedSequences) {
  struct Case {
    const char* bytes;
    int key;
  } cases[] = {
      {"\x1b[A", K_UP},
      {"\x1bOA", K_UP},
      {"\x1b[B", K_DOWN},
      {"\x1b[D", K_LEFT},
      {"\x1b[C", K_RIGHT},
      {"\x1bOD", K_LEFT},
      {"\x1b[H", K_HOME},
      {"\x1bOH", K_HOME},
      {"\x1b[1~", K_HOME},
      {"\x1b[7~", K_HOME},
      {"\x1b[F", K_END},
      {"\x1b[4~", K_END},
      {"\x1b[8~", K_END},
      {"\x1b[5~", K_PGUP},
      {"\x1b[6~", K_PGDN},
      {"\x1b[2~", K_INS},
      {"\x1b[3~", K_DEL},
      {"\x1b[Z", K_SHIFT_TAB},
      {"\x1b[1;5D", K_CTRL_LEFT},
      {"\x1b[1;5C", K_CTRL_RIGHT},
      {"\x1b[1;5H", K_CTRL_HOME},
      {"\x1b[1;5F", K_CTRL_END},
      {"\x1b[5;5~", K_CTRL_PGUP},
      {"\x1b[6;5~", K_CTRL_PGDN},
      {"\x1bOd", K_CTRL_LEFT},
      {"\x1bOc", K_CTRL_RIGHT},
      {"\x1b[5^", K_CTRL_PGUP},
      {"\x1b[6^", K_CTRL_PGDN},
      {"\x1b[7^", K_CTRL_HOME},
      {"\x1b[8^", K_CTRL_END},
      {"\x1bOP", K_F1},
      {"\x1bOQ", K_F2},
      {"\x1bOS", K_F4},
      {"\x1b[11~", K_F1},
      {"\x1b[15~", K_F5},
      {"\x1b[17~", K_F6},
      {"\x1b[21~", K_F10},
      {"\x1b[[A", K_F1},
      {"\x1b[[E", K_F5},
      {"\x1b[1;2P", K_SH_F1},
      {"\x1b[1;2Q", K_SH_F2},
      {"\x1bO2P", K_SH_F1},
      {"\x1b[15;2~", K_SH_F(5)},
      {"\x1b[21;2~", K_SH_F(10)},
      {"\x1b[23~", K_SH_F1},
      {"\x1b[25~", K_SH_F(3)},
      {"\x1b[34~", K_SH_F(10)},
      {"\x1b[1;5P", K_CTRL_F(1)},
      {"\x1b[1;3Q", K_ALT_F(2)},
      {"\x1bOM", K_ENTER},
      {"\r", K_ENTER},
      {"\t", K_TAB},
      {"\x7f", K_BS},
      {"\b", K_BS},
      {"\x03", K_PGDN},
      {"\x1b", K_ESC},
      {"A", 'A'},
      {" ", ' '},
      {"\xc3\xa9", 130},
      {"\xe2\x95\x90", 205},
      {"\xc2\xa0", 255},
  };
  for (const Case& k : cases)
    EXPECT_EQ(decode(k.bytes), std::vector<int>{k.key}) << testing::PrintToString(k.bytes);
}

TEST(KeyDecoder, RunsOfKeysAndUnknownInput) {
  EXPECT_EQ(decode("ab\x1b[Ac\r"), (std::vector<int>{'a', 'b', K_UP, 'c', K_ENTER}));
  EXPECT_EQ(decode("\x1b\x1b"), (std::vector<int>{K_ESC, K_ESC}));
  EXPECT_EQ(decode("\x1b[99~q"), std::vector<int>{'q'});  // a sequence of no key: dropped
  // A character of code page 437 is its byte; one outside it its letter code.
  EXPECT_EQ(decode("\xc3\xa9\xe2\x82\xac\xd0\x96!"),
            (std::vector<int>{0x82, K_LETTER + 0x20AC, K_LETTER + 0x416, '!'}));
  EXPECT_EQ(decode(std::string("\0z", 2)), std::vector<int>{'z'});
}

// Alt with a key arrives as ESC and the key at once: it is that key with Alt, never an Esc
// followed by the key (Alt-x must not end the browse).
TEST(KeyDecoder, EscWithAKeyAtOnceIsThatKeyWithAlt) {
  struct Case {
    const char* bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"\x1bx", {K_ALT('x')}},
      {"\x1bX", {K_ALT('x')}},
      {"\x1b"
       "d",
       {K_ALT('d')}},
      {"\x1b"
       "1",
       {K_ALT('1')}},
      {"\x1bO", {K_ALT('o')}},  // nothing followed: not the start of "ESC O P"
      {"\x1b[", {}},  // Alt-[ has no code
      {"\x1b!a", {'a'}},  // Alt-! has no code: dropped, the rest typed
      {"\x1b\x1bx", {K_ESC, K_ALT('x')}},
      {"\x1b\r", {K_ESC, K_ENTER}},  // a control byte is no Alt key
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.bytes + 1;
  EXPECT_EQ(K_ALT('a'), 286);
  EXPECT_EQ(K_ALT('x'), 301);
  EXPECT_EQ(K_ALT('0'), 385);
  EXPECT_EQ(K_ALT('-'), 0);
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsWaitsForItsRest) {
  KeyDecoder d;
  d.feed("\x1b[1;");
  EXPECT_TRUE(d.take().empty());
  EXPECT_TRUE(d.holds_partial());
  d.feed("5D\x1b");
  EXPECT_EQ(d.take(), std::vector<int>{K_CTRL_LEFT});
  EXPECT_TRUE(d.holds_partial());  // ESC alone: maybe a sequence
  EXPECT_EQ(d.take(true), std::vector<int>{K_ESC});  // nothing followed in time
  d.feed("\xc3");
  EXPECT_TRUE(d.take().empty());
  d.feed("\xbc");
  EXPECT_EQ(d.take(), std::vector<int>{129});  // ü
}

TEST(KeyDecoder, TerminfoSequencesWinAndPickTheShiftedFunctionKeys) {
  // An xterm-like entry: shifted keys from kf13; and one whose shifted keys follow F10.
  const std::map<std::string, std::string> xterm_like = {
      {"kend", "\x1b[Y"}, {"kf13", "\x1b[98~"}, {"kf14", "\x1b[97~"}, {"kf11", "\x1b[23~"}};
  const std::map<std::string, std::string> linux_like = {
      {"kf11", "\x1b[23~"}, {"kf12", "\x1b[96~"}, {"kf13", "\x1b[25~"}};
  auto lookup = [](const std::map<std::string, std::string>& m) {
    return [&m](const char* cap) -> std::optional<std::string> {
      auto it = m.find(cap);
      if (it == m.end()) return std::nullopt;
      return it->second;
    };
  };
  KeyDecoder x;
  x.add_terminfo(lookup(xterm_like));
  x.feed("\x1b[Y\x1b[98~\x1b[97~\x1b[23~");
  // kf11 is F11 here, which has no code: the entry's word beats the structural Shift-F1.
  EXPECT_EQ(x.take(true), (std::vector<int>{K_END, K_SH_F1, K_SH_F2}));
  KeyDecoder bare;  // without an entry the structural reading stays
  bare.feed("\x1b[23~");
  EXPECT_EQ(bare.take(true), (std::vector<int>{K_SH_F1}));
  KeyDecoder l;
  l.add_terminfo(lookup(linux_like));
  l.feed("\x1b[96~\x1b[25~");
  EXPECT_EQ(l.take(true), (std::vector<int>{K_SH_F2, K_SH_F(3)}));
}

// The installed terminfo entries of the common terminals decode to the same keys.
TEST(KeyDecoder, InstalledTerminfoEntries) {
  struct Expect {
    const char* cap;
    int key;
  };
  const std::vector<std::pair<const char*, std::vector<Expect>>> terminals = {
      {"xterm-256color",
       {{"kcuu1", K_UP},
        {"khome", K_HOME},
        {"kf1", K_F1},
        {"kf10", K_F10},
        {"kf13", K_SH_F1},
        {"kf22", K_SH_F(10)},
        {"kLFT5", K_CTRL_LEFT},
        {"kNXT5", K_CTRL_PGDN},
        {"kcbt", K_SHIFT_TAB},
        {"kf11", 0},
        {"kf12", 0}}},
      {"tmux-256color",
       {{"kf1", K_F1},
        {"kf13", K_SH_F1},
        {"kHOM5", K_CTRL_HOME},
        {"kdch1", K_DEL},
        {"kf11", 0},  // F11 and F12 have no code: never Shift-F1 and Shift-F2
        {"kf12", 0}}},
      {"linux", {{"kf1", K_F1}, {"kf11", K_SH_F1}, {"kf20", K_SH_F(10)}, {"kend", K_END}}},
      {"rxvt", {{"kf1", K_F1}, {"kf11", K_SH_F1}, {"kf20", K_SH_F(10)}}},
  };
  for (const auto& [name, expects] : terminals) {
    int err = 0;
    if (setupterm(const_cast<char*>(name), -1, &err) != OK) {
      ADD_FAILURE() << "no terminfo entry " << name;
      continue;
    }
    auto lookup = [](const char* cap) -> std::optional<std::string> {
      const char* s = tigetstr(const_cast<char*>(cap));
      if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return std::nullopt;
      return std::string(s);
    };
    KeyDecoder d;
    d.add_terminfo(lookup);
    for (const Expect& e : expects) {
      const auto seq = lookup(e.cap);
      if (!seq) {
        ADD_FAILURE() << name << " lacks " << e.cap;
        continue;
      }
      d.feed(*seq);
      const std::vector<int> want = e.key == 0 ? std::vector<int>{} : std::vector<int>{e.key};
      EXPECT_EQ(d.take(true), want) << name << " " << e.cap;
    }
    del_curterm(cur_term);
  }
}

}  // namespace
}  // namespace qv
