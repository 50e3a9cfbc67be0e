// The command line of one lzsfx command: options (--name, --name=value, --name value,
// -x value, -xvalue) and operands, checked against the options the command knows. Each
// option is bound to the variable it fills, so a command reads its settings, never an
// option by its name. Anything else throws a ToolError of kind Usage (exit code 2).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lzsfx::tool {

// An integer option as it was given. The text is checked when the command reads it, so that
// its usage error comes where the command's other checks put it.
struct IntegerArgument {
  std::optional<std::string> text;  // the last value given
  std::string option;               // the long name, for the error message

  bool Given() const { return text.has_value(); }
  // The value, or the fallback when the option was not given; a usage ToolError for text
  // that is no number.
  int ValueOr(int fallback) const;
};

// The variable an option fills: a switch sets its bool; a value option keeps the last value
// given, a list every value in order, an integer its last text.
using OptionBinding = std::variant<bool*, std::optional<std::string>*, std::vector<std::string>*, IntegerArgument*>;

struct OptionDefinition {
  const char* name;       // long name without "--"
  char shortName;         // 0 when there is none
  OptionBinding binding;  // a switch when it is a bool, else the option takes a value
  const char* valueName;  // for --help: "FILE", "N"; nullptr for switches
  const char* help;
};

// Fills the variables of the options given and gives the operands, in order.
std::vector<std::string> ParseCommandLine(const std::vector<std::string>& arguments,
                                          const std::vector<OptionDefinition>& definitions);

// Replaces each argument @FILE by the arguments that FILE holds, one a line: the response
// files of compilers and linkers, so that a build's options can be kept in a file. Lines
// are taken whole (blanks in paths need no quoting), except that a line "--name value"
// is an option and its value; empty lines and lines starting with '#' are skipped, a
// final CR is dropped. A response file may name others, up to a small depth. Paths in it
// are relative to the current folder, as on the command line. Only regular files of up to
// 1 MiB are read, files nest at most 8 deep, at most 256 are read and they give at most
// 100,000 arguments in all, so that no response file can hold the command without end.
// Throws ToolError when a file cannot be read or is no regular file, a usage ToolError
// when a bound is passed.
std::vector<std::string> ExpandResponseFiles(const std::vector<std::string>& arguments);

// The option list of a command's --help text, one option a line.
std::string DescribeOptions(const std::vector<OptionDefinition>& definitions);

}  // namespace lzsfx::tool
