// screen_test_support.h: building dynamically typed argument lists in the screen tests.
#pragma once

#include <string>
#include <vector>

#include "call_args.h"
#include "value.h"

namespace qv::test {

inline CallArg N(double v) { return CallArg::plain(Value::number(v)); }
inline CallArg C(std::string s) { return CallArg::plain(Value::character(std::move(s))); }
inline CallArg L(bool b) { return CallArg::plain(Value::logical(b)); }
// Stands for an argument with no value at all, unlike C(""), which passes an empty string.
inline CallArg Absent() { return CallArg::absent(); }

inline const std::string kFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
inline const std::string kSingleBox = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
// Parentheses select the count-and-character constructor, giving eight equal bytes; braces would
// make a two-character string.
inline const std::string kTempFrame(8, '\xDB');

}  // namespace qv::test
