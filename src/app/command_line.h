// command_line.h: the option parser of quorvel-db's subcommands, driven by a table of what
// each subcommand takes.
//
// A syntax names the positional arguments in order (the first `required` of them must be
// given) and the options: a flag, an option with one value, or a repeatable option whose
// values are collected in order. parse_command_line reads the words after the subcommand's
// name against it.
// Invariants:
//  1. A word beginning with "--" is an option wherever it stands; every other word is the
//     next positional argument. The word after an option that takes a value is its value,
//     whatever it looks like.
//  2. An option with one value given twice keeps the last; a flag given twice is set.
//  3. A wrong line gives exactly one message, for the first fault met from the left:
//     "unknown option --X", "missing value for --X", "extra argument X"; then, once every
//     word is read, "missing argument NAME" for the first required argument not given.
//  4. ParsedLine answers only for the options of its syntax: asking for another name is a
//     programming error (std::logic_error), so a misspelt name cannot read as "not given".
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

enum class Takes {
  Nothing,  // a flag
  Value,  // one value
  Values,  // repeatable: every value given, in order
};

struct OptionSyntax {
  std::string_view name;  // with its dashes: "--index"
  Takes takes;
};

struct CommandSyntax {
  std::span<const std::string_view> arguments;  // the positional arguments' names, in order
  std::size_t required;  // how many of them must be given
  std::span<const OptionSyntax> options;
};

class ParsedLine {
 public:
  explicit ParsedLine(std::span<const OptionSyntax> options);

  const std::vector<std::string>& arguments() const { return arguments_; }
  bool has(std::string_view option) const;  // given at least once
  std::optional<std::string> value(std::string_view option) const;  // the last value given
  const std::vector<std::string>& values(std::string_view option) const;

 private:
  friend std::variant<ParsedLine, std::string> parse_command_line(const CommandSyntax&,
                                                                  std::span<const std::string>);
  struct Given {
    OptionSyntax syntax;
    std::vector<std::string> values;  // a flag: one empty value each time it is given
  };
  static std::string_view name_of(const Given& g) { return g.syntax.name; }
  const Given* find(std::string_view option) const;  // null for a name not in the syntax
  const Given& given(std::string_view option) const;  // throws for a name not in the syntax

  std::vector<std::string> arguments_;
  std::vector<Given> options_;
};

// The line parsed by `syntax`, or the message that names what is wrong (invariant 3).
std::variant<ParsedLine, std::string> parse_command_line(const CommandSyntax& syntax,
                                                         std::span<const std::string> words);

}  // namespace qv
