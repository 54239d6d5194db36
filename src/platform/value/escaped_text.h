// escaped_text.h: bytes from a file quoted in a message, so that the message shows them all.
//
// A message is one C string shown on an error line or written to a terminal: a NUL in it
// would cut it short and a control byte would act on the terminal. Invariants:
//  1. escaped_bytes keeps the printable ASCII bytes 0x20..0x7E, except '\', as they are,
//     writes '\' as "\\" and every other byte as "\xHH" (two upper-case hex digits), so the
//     result is printable ASCII and the bytes can be read back from it.
//  2. escaped_controls writes only the bytes below 0x20 and 0x7F as "\xHH" and keeps the rest
//     (text that may hold UTF-8, such as a file name); its result holds no NUL.
//  3. inert_for_terminal shows text meant for a terminal with no control character in it:
//     every C0 control (below 0x20) and DEL as "\xHH", except LF and a CR right before an
//     LF, which keep their place as line ends; the C1 controls U+0080..U+009F as "\xHH" of
//     their code: in UTF-8 text the two bytes C2 80..C2 9F, in text of a one-byte code page
//     (utf8 false) the bytes 0x80..0x9F. Everything else, '\' included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace qv {

std::string escaped_bytes(std::string_view bytes);
std::string escaped_controls(std::string_view text);
std::string inert_for_terminal(std::string_view text, bool utf8);

}  // namespace qv
