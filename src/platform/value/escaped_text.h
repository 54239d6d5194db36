// escaped_text.h: bytes from a file quoted in a message, so that the message shows them all.
//
// A message is one C string shown on an error line or written to a terminal: a NUL in it
// would cut it short and a control byte would act on the terminal. Invariants:
//  1. escaped_bytes keeps the printable ASCII bytes 0x20..0x7E, except '\', as they are,
//     writes '\' as "\\" and every other byte as "\xHH" (two upper-case hex digits), so the
//     result is printable ASCII and the bytes can be read back from it.
//  2. escaped_controls writes only the bytes below 0x20 and 0x7F as "\xHH" and keeps the rest
//     (text that may hold UTF-8, such as a file name); its result holds no NUL.
#pragma once

#include <string>
#include <string_view>

namespace qv {

std::string escaped_bytes(std::string_view bytes);
std::string escaped_controls(std::string_view text);

}  // namespace qv
