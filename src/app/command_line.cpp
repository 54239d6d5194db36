// command_line.cpp: reading a subcommand's words against its syntax (command_line.h).
#include "command_line.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

// Matches words against a syntax table: parse_command_line starts from a ParsedLine with one empty
// entry per option, fills entries and arguments from left to right, and returns a message at the
// first fault. The accessors look entries up through given(), which keeps an option not given (no
// values) apart from a name the syntax lacks (logic_error).
ParsedLine::ParsedLine(std::span<const OptionSyntax> options) {
  // The name stays a string_view, so its characters must outlive the ParsedLine.
  for (const OptionSyntax& o : options) options_.push_back({o, {}});
}

const ParsedLine::Given* ParsedLine::find(std::string_view option) const {
  const auto g = std::ranges::find(options_, option, &ParsedLine::name_of);
  return g == options_.end() ? nullptr : &*g;
}

const ParsedLine::Given& ParsedLine::given(std::string_view option) const {
  const Given* g = find(option);
  if (!g) throw std::logic_error("no option " + std::string(option) + " in this syntax");
  return *g;
}

bool ParsedLine::has(std::string_view option) const { return !given(option).values.empty(); }

std::optional<std::string> ParsedLine::value(std::string_view option) const {
  const Given& g = given(option);
  if (g.values.empty()) return std::nullopt;
  return g.values.back();
}

const std::vector<std::string>& ParsedLine::values(std::string_view option) const {
  return given(option).values;
}

std::variant<ParsedLine, std::string> parse_command_line(const CommandSyntax& syntax,
                                                         std::span<const std::string> words) {
  ParsedLine line(syntax.options);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!word.starts_with("--")) {
      if (line.arguments_.size() == syntax.arguments.size()) return "extra argument " + word;
      line.arguments_.push_back(word);
      continue;
    }
    const auto g = std::ranges::find(line.options_, std::string_view(word), &ParsedLine::name_of);
    if (g == line.options_.end()) return "unknown option " + word;
    if (g->syntax.takes == Takes::Nothing) {
      // The empty value is what makes has() true for a flag.
      g->values.emplace_back();
    } else if (i + 1 == words.size()) {
      return "missing value for " + word;
    } else {
      // Dropping the earlier value leaves only Y after "--for X --for Y".
      if (g->syntax.takes == Takes::Value) g->values.clear();
      // Advancing i consumes the value, so a value such as "--raw" is not read again as an option.
      g->values.push_back(words[++i]);
    }
  }
  // The count of arguments given is also the index of the first one missing; `required` must not
  // exceed the number of names.
  if (line.arguments_.size() < syntax.required)
    return "missing argument " + std::string(syntax.arguments[line.arguments_.size()]);
  return line;
}

}  // namespace qv
