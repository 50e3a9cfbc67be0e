#include "cli/command_line.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/number_text.h"
#include "files/tool_files.h"

namespace lzsfx::tool {
namespace {

const OptionDefinition* FindLong(const std::vector<OptionDefinition>& definitions, const std::string& name) {
  for (const OptionDefinition& definition : definitions) {
    if (name == definition.name) return &definition;
  }
  return nullptr;
}

const OptionDefinition* FindShort(const std::vector<OptionDefinition>& definitions, char name) {
  for (const OptionDefinition& definition : definitions) {
    if (definition.shortName != 0 && definition.shortName == name) return &definition;
  }
  return nullptr;
}

constexpr int MaxResponseFileDepth = 8;  // guards against files that name each other

void AppendResponseFile(const std::string& file, int depth, std::vector<std::string>& expanded);

void AppendArguments(const std::vector<std::string>& arguments, int depth, std::vector<std::string>& expanded) {
  for (const std::string& argument : arguments) {
    if (argument.size() > 1 && argument[0] == '@') {
      AppendResponseFile(argument.substr(1), depth + 1, expanded);
    } else {
      expanded.push_back(argument);
    }
  }
}

void AppendResponseFile(const std::string& file, int depth, std::vector<std::string>& expanded) {
  if (depth > MaxResponseFileDepth) {
    throw ToolError("response files nest deeper than " + std::to_string(MaxResponseFileDepth) + " at @" + file, ExitKind::Usage);
  }
  std::ifstream in(PathFromArgument(file), std::ios::binary);
  if (!in) throw ToolError("cannot read the response file " + file + ": " + std::strerror(errno));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t blank = line.find(' ');
    if (line.starts_with("--") && blank != std::string::npos) {
      const std::size_t value = line.find_first_not_of(' ', blank);
      lines.push_back(line.substr(0, blank));
      lines.push_back(value == std::string::npos ? std::string() : line.substr(value));
    } else {
      lines.push_back(line);
    }
  }
  if (in.bad()) throw ToolError("cannot read the response file " + file + ": " + std::strerror(errno));
  AppendArguments(lines, depth, expanded);
}

}  // namespace

std::vector<std::string> ExpandResponseFiles(const std::vector<std::string>& arguments) {
  std::vector<std::string> expanded;
  AppendArguments(arguments, 0, expanded);
  return expanded;
}

CommandLine::CommandLine(const std::vector<std::string>& arguments, const std::vector<OptionDefinition>& definitions) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      operands_.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionDefinition* definition = nullptr;
    std::optional<std::string> inlineValue;
    if (argument[1] == '-') {
      const std::size_t equals = argument.find('=');
      definition = FindLong(definitions, argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
      if (equals != std::string::npos) inlineValue = argument.substr(equals + 1);
    } else {
      definition = FindShort(definitions, argument[1]);
      // -j4: a short option's value may follow it directly.
      if (argument.size() > 2 && definition != nullptr) {
        if (definition->takesValue) inlineValue = argument.substr(2);
        else definition = nullptr;
      }
    }
    if (definition == nullptr) throw ToolError("unknown option " + argument, ExitKind::Usage);
    if (!definition->takesValue) {
      if (inlineValue) throw ToolError("--" + std::string(definition->name) + " takes no value", ExitKind::Usage);
      values_[definition->name].push_back("");
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= arguments.size()) throw ToolError(argument + " needs a value", ExitKind::Usage);
      inlineValue = arguments[++i];
    }
    values_[definition->name].push_back(*inlineValue);
  }
}

std::optional<std::string> CommandLine::Value(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> CommandLine::AllValues(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

int CommandLine::IntegerValue(const std::string& name, int fallback) const {
  const std::optional<std::string> text = Value(name);
  if (!text) return fallback;
  const std::optional<std::int32_t> value = ParseInteger(*text);
  if (!value) throw ToolError("--" + name + " needs a number, not \"" + *text + "\"", ExitKind::Usage);
  return *value;
}

std::string DescribeOptions(const std::vector<OptionDefinition>& definitions) {
  std::string text;
  for (const OptionDefinition& definition : definitions) {
    std::string left = "  ";
    left += definition.shortName ? std::string("-") + definition.shortName + ", " : "    ";
    left += std::string("--") + definition.name;
    if (definition.valueName) left += std::string(" ") + definition.valueName;
    if (left.size() < 28) left.resize(28, ' ');
    else left += "\n" + std::string(28, ' ');
    text += left + definition.help + "\n";
  }
  return text;
}

}  // namespace lzsfx::tool
