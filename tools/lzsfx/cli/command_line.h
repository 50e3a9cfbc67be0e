// The command line of one lzsfx command: options (--name, --name=value, --name value,
// -x value, -xvalue) and operands, checked against the options the command knows. Anything else
// throws a ToolError of kind Usage (exit code 2).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lzsfx::tool {

struct OptionDefinition {
  const char* name;       // long name without "--"
  char shortName;         // 0 when there is none
  bool takesValue;
  const char* valueName;  // for --help: "FILE", "N"; nullptr for switches
  const char* help;
};

class CommandLine {
 public:
  CommandLine(const std::vector<std::string>& arguments, const std::vector<OptionDefinition>& definitions);

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  // The last value given; AllValues gives every one, in order, for options that repeat.
  std::optional<std::string> Value(const std::string& name) const;
  std::vector<std::string> AllValues(const std::string& name) const;
  int IntegerValue(const std::string& name, int fallback) const;
  const std::vector<std::string>& Operands() const { return operands_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> operands_;
};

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
