// key_decoder.cpp: escape sequences, control bytes and UTF-8 into key codes.
#include "key_decoder.h"

#include <cstdint>
#include <cstdio>

#include "cp437.h"
#include "keys.h"

namespace qv {

namespace {

// Turns raw terminal bytes into key codes. take() eats the buffer from the front; at an ESC it
// asks sequence_length() how many bytes belong together, then sequence_key() what they mean, first
// from the registered sequences and then from their structure through decode_escape_sequence().
// Code 0 stands for no key, and some() turns it into an empty optional, so the bytes of such a
// sequence are consumed silently. Sequences must be registered before the bytes that need them are
// taken.
constexpr char kEsc = '\x1b';

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};

// The parameter is one more than a bit set of shift 1, alt 2 and ctrl 4: 5 gives bits 4, ctrl
// alone, and 6 gives shift with ctrl. A missing parameter (0) or 1 means no modifier.
Modifiers modifiers_of(int m) {
  if (m < 2) return {};
  const int bits = m - 1;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// The numbers of "n;m" (missing ones 0).
std::vector<int> parameters(std::string_view s) {
  // Starting with one 0 lets callers read element 0 even for an empty string: "1;5" gives {1, 5}
  // and ";5" gives {0, 5}.
  std::vector<int> out(1, 0);
  for (char c : s) {
    if (c == ';')
      out.push_back(0);
    else if (c >= '0' && c <= '9')
      out.back() = out.back() * 10 + (c - '0');
  }
  return out;
}

// A code carries one modifier at most, so in a combination ctrl wins over alt and alt over shift:
// Ctrl+Shift+F3 comes out as K_CTRL_F(3).
int function_key(int n, Modifiers m) {
  if (n < 1 || n > 10) return 0;
  if (m.ctrl) return K_CTRL_F(n);
  if (m.alt) return K_ALT_F(n);
  if (m.shift) return K_SH_F(n);
  return K_F(n);
}

// Movement keys by name letter: u d l r h e p n (page up / next), i (insert), x (delete).
int movement_key(char what, Modifiers m) {
  switch (what) {
    case 'u': return K_UP;
    case 'd': return K_DOWN;
    case 'l': return m.ctrl ? K_CTRL_LEFT : K_LEFT;
    case 'r': return m.ctrl ? K_CTRL_RIGHT : K_RIGHT;
    case 'h': return m.ctrl ? K_CTRL_HOME : K_HOME;
    case 'e': return m.ctrl ? K_CTRL_END : K_END;
    case 'p': return m.ctrl ? K_CTRL_PGUP : K_PGUP;
    case 'n': return m.ctrl ? K_CTRL_PGDN : K_PGDN;
    case 'i': return K_INS;
    case 'x': return K_DEL;
    default: return 0;
  }
}

char letter_key(char final) {
  switch (final) {
    case 'A': return 'u';
    case 'B': return 'd';
    case 'C': return 'r';
    case 'D': return 'l';
    case 'H': return 'h';
    case 'F': return 'e';
    default: return 0;
  }
}

// "ESC [ n ~" numbers.
int tilde_key(int n, Modifiers m) {
  switch (n) {
    case 1:
    case 7: return movement_key('h', m);
    case 2: return K_INS;
    case 3: return K_DEL;
    case 4:
    case 8: return movement_key('e', m);
    case 5: return movement_key('p', m);
    case 6: return movement_key('n', m);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key(n - 10, m);
    case 17:
    case 18:
    case 19:
    case 20:
    // The numbering skips 16, hence the different offset from here on: 15 gives F5 and 17 gives
    // F6.
    case 21: return function_key(n - 11, m);
    case 23: return K_SH_F(1);
    case 24: return K_SH_F(2);
    case 25: return K_SH_F(3);
    case 26: return K_SH_F(4);
    case 28: return K_SH_F(5);
    case 29: return K_SH_F(6);
    case 31: return K_SH_F(7);
    case 32: return K_SH_F(8);
    case 33: return K_SH_F(9);
    case 34: return K_SH_F(10);
    default: return 0;
  }
}

std::optional<int> some(int code) {
  if (code == 0) return std::nullopt;
  return code;
}

}  // namespace

std::optional<int> decode_escape_sequence(std::string_view seq) {
  if (seq.size() < 3 || seq[0] != kEsc) return std::nullopt;
  const char final = seq.back();
  if (seq[1] == 'O') {  // SS3, possibly "ESC O m X"
    // What lies between the introducer and the final byte is the modifier here: "ESC O 5 P" is
    // Ctrl-F1, while plain "ESC O P" has an empty middle and so no modifier.
    const Modifiers m = modifiers_of(parameters(seq.substr(2, seq.size() - 3))[0]);
    if (final >= 'P' && final <= 'S') return some(function_key(final - 'P' + 1, m));
    if (final == 'M') return K_ENTER;
    // The final byte indexes the letters: 'c' picks 'r', which with ctrl set gives K_CTRL_RIGHT.
    if (final >= 'a' && final <= 'd')
      return some(movement_key("udrl" [final - 'a'], { false, false, true }));
    if (const char k = letter_key(final)) return some(movement_key(k, m));
    return std::nullopt;
  }
  if (seq[1] != '[') return std::nullopt;
  if (seq.size() == 4 && seq[2] == '[' && final >= 'A' && final <= 'E')
    return function_key(final - 'A' + 1, {});
  // "ESC [ 1 ; 5 C" gives {1, 5}: the second number is the modifier, and the first matters only to
  // the '~', '^' and '$' forms.
  const std::vector<int> p = parameters(seq.substr(2, seq.size() - 3));
  const Modifiers m = modifiers_of(p.size() > 1 ? p[1] : 0);
  if (final == '~') return some(tilde_key(p[0], m));
  if (final == '^') return some(tilde_key(p[0], {false, false, true}));
  if (final == '$') return some(tilde_key(p[0], {true, false, false}));
  if (final == 'Z') return K_SHIFT_TAB;
  if (final >= 'P' && final <= 'S') return some(function_key(final - 'P' + 1, m));
  if (const char k = letter_key(final)) return some(movement_key(k, m));
  if (final >= 'a' && final <= 'd')
    return some(movement_key("udrl" [final - 'a'], {}));  // rxvt Shift
  return std::nullopt;
}

void KeyDecoder::add_sequence(std::string sequence, int code) {
  if (!sequence.empty()) sequences_[std::move(sequence)] = code;
}

void KeyDecoder::add_terminfo(
    const std::function<std::optional<std::string>(const char*)>& lookup) {
  struct Name {
    const char* cap;
    int code;
  };
  static const Name names[] = {
      {"kcuu1", K_UP},         {"kcud1", K_DOWN},      {"kcub1", K_LEFT},
      {"kcuf1", K_RIGHT},      {"khome", K_HOME},      {"kend", K_END},
      {"kpp", K_PGUP},         {"knp", K_PGDN},        {"kich1", K_INS},
      {"kdch1", K_DEL},        {"kcbt", K_SHIFT_TAB},  {"kLFT5", K_CTRL_LEFT},
      {"kRIT5", K_CTRL_RIGHT}, {"kHOM5", K_CTRL_HOME}, {"kEND5", K_CTRL_END},
      {"kPRV5", K_CTRL_PGUP},  {"kNXT5", K_CTRL_PGDN}, {"kUP5", K_UP},
      {"kDN5", K_DOWN},        {"kDC5", K_DEL},        {"kIC5", K_INS},
      {"kLFT", K_LEFT},        {"kRIT", K_RIGHT},      {"kHOM", K_HOME},
      {"kEND", K_END},         {"kPRV", K_PGUP},       {"kNXT", K_PGDN},
  };
  auto add = [&](const char* cap, int code) {
    auto s = lookup(cap);
    // Only sequences that begin with ESC can be matched, since take() consults the table at an ESC
    // alone. A one-byte ESC is refused because it would replace the reading of the Esc key.
    if (s && s->size() > 1 && (*s)[0] == kEsc) add_sequence(*s, code);
  };
  for (const Name& n : names) add(n.cap, n.code);
  char cap[8];
  for (int n = 1; n <= 10; ++n) {
    std::snprintf(cap, sizeof cap, "kf%d", n);
    add(cap, K_F(n));
  }
  // Shifted function keys: right after F10 where kf11/kf13 are "[23~"/"[25~", else after F12.
  const auto kf11 = lookup("kf11"), kf13 = lookup("kf13");
  const bool after_f10 = kf11 && kf13 && *kf11 == "\x1b[23~" && *kf13 == "\x1b[25~";
  // In the first case kf11 to kf20 become Shift-F1 to Shift-F10, in the second kf13 to kf22, which
  // leaves kf11 and kf12 to the last loop.
  const int base = after_f10 ? 11 : 13;
  for (int n = 1; n <= 10; ++n) {
    std::snprintf(cap, sizeof cap, "kf%d", base + n - 1);
    add(cap, K_SH_F(n));
  }
  // Every other function key of the entry (F11, F12, Ctrl and Alt forms past the shifted
  // ones) has no code: registered as such so that its bytes are not read structurally as
  // another key (tmux's F11 "ESC [ 23 ~" is rxvt's Shift-F1).
  for (int n = 11; n <= 63; ++n) {
    std::snprintf(cap, sizeof cap, "kf%d", n);
    const auto s = lookup(cap);
    // The look into the table keeps the codes given above: overwriting one with 0 would silence a
    // working key.
    if (s && s->size() > 1 && (*s)[0] == kEsc && sequences_.find(*s) == sequences_.end())
      add_sequence(*s, 0);
  }
}

// Returns how many bytes at the front form one sequence, 0 when more bytes are needed to decide,
// or -1 when the ESC is a key by itself.
int KeyDecoder::sequence_length() const {
  // Known sequences first: one may be longer than its structural reading.
  bool longer_known = false;
  int known = -1;
  // The map is ordered, so the sequences that start with ESC lie together from this point on.
  for (auto it = sequences_.lower_bound(std::string_view(buffer_).substr(0, 1));
       it != sequences_.end() && it->first[0] == kEsc; ++it) {
    const std::string& s = it->first;
    if (buffer_.compare(0, s.size(), s) == 0)
      known = std::max<int>(known, static_cast<int>(s.size()));
    else if (s.size() > buffer_.size() && s.compare(0, buffer_.size(), buffer_) == 0)
      longer_known = true;
  }
  // Waiting wins over a shorter match: while a registered sequence continues the buffer, an answer
  // now could split it in two.
  if (longer_known) return 0;
  if (known > 0) return known;
  if (buffer_.size() < 2) return 0;
  const char intro = buffer_[1];
  if (intro == kEsc) return -1;  // ESC ESC: the first stands alone
  if (intro != 'O' && intro != '[') {
    // ESC with a character at once: Alt with that character (a control byte is not one).
    const auto c = static_cast<unsigned char>(intro);
    return c >= 0x20 && c < 0x7F ? 2 : -1;
  }
  if (intro == 'O') {
    for (std::size_t i = 2; i < buffer_.size(); ++i) {
      const char c = buffer_[i];
      if (c >= '0' && c <= '9') continue;
      return (c >= 0x40 && c <= 0x7E) ? static_cast<int>(i + 1) : -1;
    }
    return 0;
  }
  // In "ESC [ [ A" the second bracket lies in the range of final bytes, so the loop below would
  // cut the sequence at three bytes.
  if (buffer_.size() >= 3 && buffer_[2] == '[') return buffer_.size() >= 4 ? 4 : 0;
  for (std::size_t i = 2; i < buffer_.size() && i < 32; ++i) {
    const auto c = static_cast<unsigned char>(buffer_[i]);
    if (c >= 0x40 && c <= 0x7E) return static_cast<int>(i + 1);
    if (c == '$' && i > 2) return static_cast<int>(i + 1);  // rxvt's shifted "ESC [ n $"
    if (c < 0x20 || c > 0x3F) return -1;
  }
  // The bound of 32 keeps a run of parameter bytes without a final byte from holding input back
  // for good; the ESC is then released as Esc.
  return buffer_.size() >= 32 ? -1 : 0;
}

std::optional<int> KeyDecoder::sequence_key(std::string_view seq) const {
  if (auto it = sequences_.find(seq); it != sequences_.end()) return some(it->second);
  if (seq.size() == 2) return some(K_ALT(seq[1]));  // ESC and a character: Alt with it
  return decode_escape_sequence(seq);
}

std::vector<int> KeyDecoder::take(bool no_more) {
  std::vector<int> keys;
  std::size_t used = 0;
  while (!buffer_.empty()) {
    const auto b = static_cast<unsigned char>(buffer_[0]);
    used = 1;
    if (b == static_cast<unsigned char>(kEsc)) {
      const int len = sequence_length();
      // An unfinished sequence stays in the buffer for the next call unless the caller says that
      // no more is coming. Then a lone ESC becomes Esc, and from three bytes up the ESC becomes
      // Esc and the rest is read afresh.
      if (len == 0 && !no_more) break;
      if (len == 0 && buffer_.size() == 2) {  // Alt-O or Alt-[ with nothing after it
        if (const int alt = K_ALT(buffer_[1])) keys.push_back(alt);
        used = 2;
      } else if (len > 0) {
        if (auto key = sequence_key(std::string_view(buffer_).substr(0, len))) keys.push_back(*key);
        used = static_cast<std::size_t>(len);
      } else {
        keys.push_back(K_ESC);
      }
    } else if (b == 127 || b == 8) {
      keys.push_back(K_BS);
    } else if (b < 0x80) {
      if (b != 0) keys.push_back(b);
    } else {
      // UTF-8: the lead byte gives the length.
      const int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (static_cast<int>(buffer_.size()) < len && !no_more) break;
      // For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 is 0xE9, an e with acute, pushed as byte
      // 0x82. A malformed or cut-off character pushes nothing and drops only its first byte, so
      // decoding resumes at the next one.
      char32_t cp = len == 4 ? b & 0x07 : len == 3 ? b & 0x0F : b & 0x1F;
      bool ok = len > 1 && static_cast<int>(buffer_.size()) >= len;
      for (int i = 1; ok && i < len; ++i) {
        const auto c = static_cast<unsigned char>(buffer_[i]);
        if ((c & 0xC0) != 0x80)
          ok = false;
        else
          cp = (cp << 6) | (c & 0x3F);
      }
      if (ok) {
        used = static_cast<std::size_t>(len);
        if (auto byte = unicode_to_cp437(cp))
          keys.push_back(*byte);
        else if (cp <= 0x10FFFF)
          keys.push_back(K_LETTER + static_cast<int>(cp));
      }
    }
    buffer_.erase(0, used);
  }
  return keys;
}

}  // namespace qv
