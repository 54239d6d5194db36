// command_line_test.cpp: quorvel-db's option parser: good lines and what they parse to,
// wrong lines and the message that names the fault.
#include "command_line.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

constexpr std::string_view kArguments[] = {"FILE", "INDEX.NTX"};
constexpr OptionSyntax kOptions[] = {
    {"--index", Takes::Values}, {"--for", Takes::Value}, {"--raw", Takes::Nothing}};
constexpr CommandSyntax kSyntax{kArguments, 1, kOptions};

// The arguments, then each option given with its values: "T I; --index=A,B --raw".
std::string shown(const ParsedLine& line) {
  std::string out;
  for (const std::string& a : line.arguments()) out += (out.empty() ? "" : " ") + a;
  out += ";";
  for (const OptionSyntax& o : kOptions) {
    if (!line.has(o.name)) continue;
    out += " " + std::string(o.name);
    std::string values;
    for (const std::string& v : line.values(o.name)) values += (values.empty() ? "" : ",") + v;
    if (o.takes != Takes::Nothing) out += "=" + values;
  }
  return out;
}

struct Case {
  std::vector<std::string> words;
  std::string expected;  // shown(line), or the message of a wrong line
};

TEST(CommandLine, GoodLinesGiveTheirArgumentsAndOptions) {
  const Case cases[] = {
      {{"T"}, "T;"},
      {{"T", "I"}, "T I;"},
      {{"--raw", "T"}, "T; --raw"},  // options stand anywhere
      {{"T", "--raw", "--raw"}, "T; --raw"},
      {{"T", "--index", "A", "I", "--index", "B"}, "T I; --index=A,B"},
      {{"T", "--for", "X", "--for", "Y"}, "T; --for=Y"},  // one value: the last given
      {{"T", "--for", "--raw"}, "T; --for=--raw"},  // a value is the next word, whatever
      {{"T", "--for", ""}, "T; --for="},
      {{"-x"}, "-x;"},  // one dash is no option
      {{"-"}, "-;"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_command_line(kSyntax, c.words);
    ASSERT_TRUE(std::holds_alternative<ParsedLine>(parsed)) << c.expected;
    EXPECT_EQ(shown(std::get<ParsedLine>(parsed)), c.expected);
  }
  const auto line =
      std::get<ParsedLine>(parse_command_line(kSyntax, std::vector<std::string>{"T"}));
  EXPECT_EQ(line.value("--for"), std::nullopt);
  EXPECT_TRUE(line.values("--index").empty());
}

TEST(CommandLine, WrongLinesNameTheFirstFault) {
  const Case cases[] = {
      {{}, "missing argument FILE"},
      {{"T", "--bogus"}, "unknown option --bogus"},
      {{"--bogus"}, "unknown option --bogus"},  // before the missing argument
      {{"T", "--index=A"}, "unknown option --index=A"},
      {{"T", "--"}, "unknown option --"},
      {{"T", "--index"}, "missing value for --index"},
      {{"T", "--raw", "--for"}, "missing value for --for"},
      {{"T", "I", "J"}, "extra argument J"},
      {{"T", "I", "J", "--bogus"}, "extra argument J"},
      {{"T", "--bogus", "--for"}, "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_command_line(kSyntax, c.words);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.expected;
    EXPECT_EQ(std::get<std::string>(parsed), c.expected);
  }
  constexpr std::string_view kThree[] = {"FILE", "KEYEXPR", "OUT.NTX"};
  const CommandSyntax three{kThree, 3, {}};
  EXPECT_EQ(std::get<std::string>(parse_command_line(three, std::vector<std::string>{"T", "K"})),
            "missing argument OUT.NTX");
  EXPECT_EQ(
      std::get<std::string>(parse_command_line(three, std::vector<std::string>{"T", "--raw"})),
      "unknown option --raw");
}

TEST(CommandLine, AskingForAnOptionOutsideTheSyntaxIsAnError) {
  const auto line =
      std::get<ParsedLine>(parse_command_line(kSyntax, std::vector<std::string>{"T"}));
  EXPECT_THROW((void)line.has("--indexes"), std::logic_error);
  EXPECT_THROW((void)line.value("--Raw"), std::logic_error);
}

}  // namespace
}  // namespace qv
