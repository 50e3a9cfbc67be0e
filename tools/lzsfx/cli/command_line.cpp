/*
 * Turns a command's argument list into filled option variables and a list of operands, and expands
 * @FILE arguments into the lines of response files. The expansion recurses: AppendArguments hands
 * each @FILE to AppendResponseFile, which splits the file into lines and passes them back to
 * AppendArguments one level deeper. One Expansion object is shared by the whole recursion, so its
 * limits count every file and argument, not those of one branch. ParseCommandLine finds each
 * option through FindLong or FindShort and stores its value with Fill, through the option's
 * binding.
 */
#include "cli/command_line.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/number_text.h"
#include "files/tool_files.h"

namespace lzsfx::tool {
namespace {

// Exact match on the long name; when two definitions share a name the first one wins.
const OptionDefinition* FindLong(const std::vector<OptionDefinition>& definitions, const std::string& name) {
  for (const OptionDefinition& definition : definitions) {
    if (name == definition.name) return &definition;
  }
  return nullptr;
}

// Only a bool* binding is a switch; every other binding takes a value.
bool TakesValue(const OptionDefinition& definition) { return !std::holds_alternative<bool*>(definition.binding); }

// Sets a switch, or puts the value of an option that takes one into its variable.
void Fill(const OptionDefinition& definition, std::string value) {
  // Holds value by reference, so each alternative moves the string out of Fill's own copy. An
  // integer option also records its long name for the error message in ValueOr.
  struct Filler {
    const OptionDefinition& definition;
    std::string& value;
    void operator()(bool* given) const { *given = true; }
    void operator()(std::optional<std::string>* last) const { *last = std::move(value); }
    void operator()(std::vector<std::string>* all) const { all->push_back(std::move(value)); }
    void operator()(IntegerArgument* integer) const {
      integer->text = std::move(value);
      integer->option = definition.name;
    }
  };
  std::visit(Filler{definition, value}, definition.binding);
}

const OptionDefinition* FindShort(const std::vector<OptionDefinition>& definitions, char name) {
  for (const OptionDefinition& definition : definitions) {
    // A shortName of 0 marks "no short form", so it never matches.
    if (definition.shortName != 0 && definition.shortName == name) return &definition;
  }
  return nullptr;
}

// Bounds on what response files can make of a command line, whatever they hold: files that
// name each other, or one file naming another many times, would otherwise expand without end.
constexpr int MaxResponseFileDepth = 8;
constexpr std::size_t MaxResponseFiles = 256;              // files read in all
constexpr std::size_t MaxExpandedArguments = 100000;
// The reader asks for one byte more than this, so a larger file is detected without reading all of
// it.
constexpr std::uintmax_t MaxResponseFileSize = 1u << 20;  // bytes

struct Expansion {
  std::vector<std::string> arguments;
  std::size_t filesRead = 0;
};

void AppendResponseFile(const std::string& file, int depth, Expansion& expansion);

void AppendArguments(const std::vector<std::string>& arguments, int depth, Expansion& expansion) {
  for (const std::string& argument : arguments) {
    // A lone "@" stays an ordinary argument; each @FILE goes one level deeper, so a file named on
    // the command line is read at depth 1.
    if (argument.size() > 1 && argument[0] == '@') {
      AppendResponseFile(argument.substr(1), depth + 1, expansion);
    } else {
      // Checked before the push, so the list never holds more than the limit.
      if (expansion.arguments.size() >= MaxExpandedArguments) {
        throw ToolError("response files give more than " + std::to_string(MaxExpandedArguments) + " arguments",
                        ExitKind::Usage);
      }
      expansion.arguments.push_back(argument);
    }
  }
}

// The bytes of a response file: a regular file (a device or a FIFO could give bytes without
// end), read up to its size limit.
std::string ReadResponseFile(const std::string& file) {
  const std::filesystem::path path = PathFromArgument(file);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) throw ToolError("cannot read the response file " + file + ": " + error.message());
  if (!std::filesystem::is_regular_file(status)) throw ToolError("the response file " + file + " is not a regular file");
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read the response file " + file + ": " + std::strerror(errno));
  // If the read returns limit+1 bytes (1,048,577), the file is too large and is refused below.
  std::string bytes(MaxResponseFileSize + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A short read sets only eof and fail, so only bad counts as an error.
  if (in.bad()) throw ToolError("cannot read the response file " + file + ": " + std::strerror(errno));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > MaxResponseFileSize) {
    throw ToolError("the response file " + file + " is larger than " + std::to_string(MaxResponseFileSize >> 20) + " MiB",
                    ExitKind::Usage);
  }
  return bytes;
}

void AppendResponseFile(const std::string& file, int depth, Expansion& expansion) {
  if (depth > MaxResponseFileDepth) {
    throw ToolError("response files nest deeper than " + std::to_string(MaxResponseFileDepth) + " at @" + file, ExitKind::Usage);
  }
  // Counted before reading, so a file named twice counts twice.
  if (++expansion.filesRead > MaxResponseFiles) {
    throw ToolError("response files name more than " + std::to_string(MaxResponseFiles) + " response files", ExitKind::Usage);
  }
  const std::string text = ReadResponseFile(file);
  std::vector<std::string> lines;
  // "a\r\n--out x y\n" gives "a", "--out", "x y"; a last line without '\n' is kept, and a final
  // '\n' adds no empty line.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t blank = line.find(' ');
    // Only the first blank splits, and further blanks stay in the value; "--name" followed only by
    // blanks gives an empty value. A line such as "-o file" is kept whole.
    if (line.starts_with("--") && blank != std::string::npos) {
      const std::size_t value = line.find_first_not_of(' ', blank);
      lines.push_back(line.substr(0, blank));
      lines.push_back(value == std::string::npos ? std::string() : line.substr(value));
    } else {
      lines.push_back(line);
    }
  }
  AppendArguments(lines, depth, expansion);
}

}  // namespace

std::vector<std::string> ExpandResponseFiles(const std::vector<std::string>& arguments) {
  Expansion expansion;
  AppendArguments(arguments, 0, expansion);
  return std::move(expansion.arguments);
}

std::vector<std::string> ParseCommandLine(const std::vector<std::string>& arguments,
                                          const std::vector<OptionDefinition>& definitions) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Anything after "--", a lone "-", and any text not starting with '-' is an operand.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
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
      // "--level=5" looks up "level" and gives the value "5"; the length equals-2 leaves out the
      // dashes and the '='.
      definition = FindLong(definitions, argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
      if (equals != std::string::npos) inlineValue = argument.substr(equals + 1);
    } else {
      // -output for --output would read as -o with the value "utput": refused, with the hint.
      const std::size_t equals = argument.find('=');
      // "-output" and "-level=3" are tested as long names; "-o" alone is too short to be tested.
      if (argument.size() > 2 && FindLong(definitions, argument.substr(1, equals == std::string::npos ? std::string::npos : equals - 1))) {
        throw ToolError(argument + ": a long option takes two dashes: -" + argument, ExitKind::Usage);
      }
      definition = FindShort(definitions, argument[1]);
      // -j4: a short option's value may follow it directly.
      if (argument.size() > 2 && definition != nullptr) {
        if (TakesValue(*definition)) inlineValue = argument.substr(2);
        else definition = nullptr;
      }
    }
    if (definition == nullptr) throw ToolError("unknown option " + argument, ExitKind::Usage);
    if (!TakesValue(*definition)) {
      // "--quiet=1" is refused, since a switch takes no value.
      if (inlineValue) throw ToolError("--" + std::string(definition->name) + " takes no value", ExitKind::Usage);
      Fill(*definition, {});
      continue;
    }
    if (!inlineValue) {
      // The next argument is taken as the value even when it starts with '-', as in "-o -x".
      if (i + 1 >= arguments.size()) throw ToolError(argument + " needs a value", ExitKind::Usage);
      inlineValue = arguments[++i];
    }
    Fill(*definition, std::move(*inlineValue));
  }
  return operands;
}

int IntegerArgument::ValueOr(int fallback) const {
  if (!text) return fallback;
  // The stored text is parsed on each call, so a bad value is reported whenever the command reads
  // it.
  const std::optional<std::int32_t> value = ParseInteger(*text);
  if (!value) throw ToolError("--" + option + " needs a number, not \"" + *text + "\"", ExitKind::Usage);
  return *value;
}

std::string DescribeOptions(const std::vector<OptionDefinition>& definitions) {
  std::string text;
  for (const OptionDefinition& definition : definitions) {
    std::string left = "  ";
    left += definition.shortName ? std::string("-") + definition.shortName + ", " : "    ";
    left += std::string("--") + definition.name;
    if (definition.valueName) left += std::string(" ") + definition.valueName;
    // Labels are padded to 28 columns; a longer label puts the help on the next line, indented 28.
    if (left.size() < 28) left.resize(28, ' ');
    else left += "\n" + std::string(28, ' ');
    text += left + definition.help + "\n";
  }
  return text;
}

}  // namespace lzsfx::tool
