/*
 * Implements the compress and decompress commands through one shared function, RunCodec. It parses
 * the options and opens the input, either a named file or stdin switched to binary. It then opens
 * the output, either an OutputFile or stdout switched to binary, and passes a reader and a sink to
 * StreamEncoder or DecodeStreamWith. The reader and sink wrap stdio and turn failures into a
 * FileError that names the stream. An OutputFile is committed only after coding returns without
 * throwing; stdout is flushed and checked instead.
 */
#include "commands/lzsfx_commands.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "commands/command_support.h"
#include "files/stream_codec.h"
#include "files/tool_files.h"

namespace lzsfx::tool {
namespace {

struct CodecSettings {
  std::optional<std::string> input;
  std::optional<std::string> output;
  LevelChoice level;
  bool help = false;
};

std::vector<OptionDefinition> CodecOptions(CodecSettings& settings) {
  return {
      {"input", 'i', &settings.input, "FILE", "read from FILE instead of stdin"},
      {"output", 'o', &settings.output, "FILE", "write to FILE instead of stdout"},
      LevelOption(settings.level),
      FastOption(settings.level),
      BestOption(settings.level),
      HelpOption(settings.help),
  };
}

// Binary standard streams: stdio in binary mode where the system distinguishes it. Where it
// cannot be switched (some Windows run-times) text mode would corrupt the bytes, so the
// command refuses and asks for -i/-o.
std::FILE* BinaryStandardStream(std::FILE* stream, const char* mode, const char* option) {
  // freopen with a null file name changes only the mode of the already open standard stream.
  std::FILE* reopened = std::freopen(nullptr, mode, stream);
  if (reopened == nullptr) throw ToolError(std::string("cannot switch the standard stream to binary; use ") + option + " FILE");
  return reopened;
}

int RunCodec(const CommandContext& context, bool compress) {
  CodecSettings settings;
  const std::vector<OptionDefinition> definitions = CodecOptions(settings);
  // Options are parsed before --help is looked at, so a malformed option fails even when --help is
  // also given.
  const std::vector<std::string> operands = ParseCommandLine(context.arguments, definitions);
  const char* usage = compress ? "usage: lzsfx compress [-i FILE] [-o FILE] [--level N]\n\nWrites one raw LZHUF stream of the input.\n"
                               : "usage: lzsfx decompress [-i FILE] [-o FILE]\n\nDecodes one raw LZHUF stream.\n";
  if (HandleHelp(settings.help, usage, definitions)) return ExitOk;
  if (!operands.empty()) throw ToolError("unexpected argument " + operands.front(), ExitKind::Usage);
  // A level given in any form (--level, --fast or --best) is refused for decompress.
  if (!compress && settings.level.Given()) {
    throw ToolError("decompress takes no level: every level decodes the same way", ExitKind::Usage);
  }
  // For decompress no level is given by this point, so this yields the default level, which then
  // goes unused.
  const int level = LevelOf(settings.level);

  std::FILE* in = nullptr;
  const std::string inputName = settings.input ? ArgumentToUtf8(*settings.input) : "standard input";
  if (const auto& path = settings.input) {
    in = std::fopen(path->c_str(), "rb");
    if (in == nullptr) throw FileError(inputName, "open", errno);
  } else {
    in = BinaryStandardStream(stdin, "rb", "-i");
  }
  std::unique_ptr<OutputFile> file;
  if (const auto& path = settings.output) file = std::make_unique<OutputFile>(PathFromArgument(*path), OutputKind::Data);
  std::FILE* out = file ? nullptr : BinaryStandardStream(stdout, "wb", "-o");

  const ByteReader reader = [&](std::span<std::uint8_t> buffer) -> std::size_t {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    // Only a read that gets nothing and sets the error flag fails; a zero count without the flag
    // is the end of the input.
    if (got == 0 && std::ferror(in)) throw FileError(inputName, "read", errno);
    return got;
  };
  const ByteSink sink = [&](std::span<const std::uint8_t> bytes) {
    if (file) {
      file->Write(bytes);
    } else if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      throw FileError("standard output", "write", errno);
    }
  };
  try {
    compress ? StreamEncoder().Encode(reader, sink, level) : DecodeStreamWith(reader, sink);
  } catch (...) {
    // The input is closed on the failure path as well, while stdin is left open.
    if (in != stdin) std::fclose(in);
    throw;
  }
  if (in != stdin) std::fclose(in);
  if (file) {
    // Commit is reached only after the input is closed and coding has run to its end without
    // throwing.
    file->Commit();
  } else if (std::fflush(out) != 0) {
    throw FileError("standard output", "write", errno);
  }
  return ExitOk;
}

}  // namespace

int RunCompress(const CommandContext& context) { return RunCodec(context, true); }
int RunDecompress(const CommandContext& context) { return RunCodec(context, false); }

}  // namespace lzsfx::tool
