// code_page_text.h: the words for UTF-8 text that does not convert into a table's code page,
// shared by the commands that take text in (import, edit, index keys, conditions).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// What stands at `at` in text that did not convert: a character the code page lacks
// ("\"€\" has no place in code page 437"), or a byte that does not begin a UTF-8 character
// ("the byte 0xFC is not UTF-8").
std::string unconvertible(std::string_view text, std::size_t at, int code_page);

class CodePage;
// `utf8` in the code page, or a Fault "WHAT: <unconvertible>" (`what`: the field's name, or
// the expression as typed).
std::string in_code_page(const CodePage& code_page, std::string_view utf8, const std::string& what);

}  // namespace qv
