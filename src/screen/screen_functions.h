// screen_functions.h: the system's own screen functions, SAVEBOX, RESTBOX, CURSOR, DRAWBOX
// and CHRCOUNT.
//
// Each is a NativeFunction over the call's dynamically typed arguments, so that expressions
// and procedures call them by name alike; the typed forms below build the same arguments
// for C++ callers. They never report an error: a call whose arguments do not fit does
// nothing and returns no value (the undefined Value), CHRCOUNT returns -1.
// Invariants:
//  1. Every call reads the video state afresh from the adapter (mode, page, cursor); nothing
//     is kept between calls.
//  2. BIOS access leaves the cursor's position and shape as it found them; direct access does
//     not move the cursor.
//  3. A box image is 4 + 2 x width x height bytes: left + 1, top + 1, width, height, then the
//     cells row by row, character byte then attribute byte.
#pragma once

#include <span>
#include <string_view>

#include "call_args.h"
#include "console.h"
#include "function_registry.h"
#include "value.h"

namespace qv {

Value SAVEBOX(Console& console, std::span<CallArg> args);
Value RESTBOX(Console& console, std::span<CallArg> args);
Value CURSOR(Console& console, std::span<CallArg> args);
Value DRAWBOX(Console& console, std::span<CallArg> args);
Value CHRCOUNT(std::span<CallArg> args);

// Typed forms of the program's own calls.
Value SAVEBOX(Console& console, int top, int left, int bottom, int right);
void RESTBOX(Console& console, const Value& image);
void CURSOR(Console& console, std::string_view keyword);
bool CURSOR(Console& console);
void DRAWBOX(Console& console, std::string_view frame, int top, int left, int bottom, int right,
             std::string_view colour, bool clear);
int CHRCOUNT(std::string_view character, std::string_view text);

// Adds SAVEBOX, RESTBOX, CURSOR, DRAWBOX, CHRCOUNT and ISCOLOR by name; `console` must
// outlive the registry's use of them.
void register_screen_functions(FunctionRegistry& registry, Console& console);

}  // namespace qv
