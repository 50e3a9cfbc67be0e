#include "build/installer_builder.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/catalog_format.h"
#include "archive/configuration_format.h"
#include "build/input_tree.h"
#include "cli/progress_meter.h"
#include "common/ascii_text.h"
#include "common/code_page.h"
#include "common/crc32.h"
#include "common/failure.h"
#include "common/profile_quotes.h"
#include "common/utf16_text.h"
#include "files/interruption.h"
#include "files/stream_codec.h"
#include "files/stream_spool.h"
#include "files/tool_files.h"
#include "image/pe_checksum.h"
#include "image/stub_image.h"
#include "read/installer_reader.h"

namespace lzsfx::tool {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t ConfigurationAttributes = 0x20;  // the archive bit; the stub does not apply it

// The configuration entry's Date: the newest file's, so that the same tree gives the same bytes.
long double LatestDate(const std::vector<ArchiveMember>& members) {
  long double latest = 0;
  for (const ArchiveMember& member : members) latest = std::max(latest, member.Date);
  return latest;
}

std::vector<std::uint8_t> ReadWholeFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) throw FileError(Utf8FromPath(path), "read", error ? error.value() : ENOENT);
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(Utf8FromPath(path), "open", errno);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw FileError(Utf8FromPath(path), "read", errno);
  return bytes;
}

// A configuration value in the code page, as the stub's profile reader will see it.
std::string ConfigurationValue(const std::string& key, const std::string& utf8, int codePage) {
  if (utf8.find_first_of("\r\n") != std::string::npos) throw ToolError("--" + key + " cannot hold a line break");
  const std::optional<Text> value = Utf8ToCodePage(utf8, codePage);
  if (!value) {
    throw ToolError("--" + key + " \"" + utf8 + "\" cannot be written in code page " + std::to_string(codePage) +
                    "; name the code page of the users' Windows with --codepage N");
  }
  if (value->size() > MaxConfigValueLength) {
    throw ToolError("--" + key + " is " + std::to_string(value->size()) + " bytes; the stub reads at most " +
                    std::to_string(MaxConfigValueLength));
  }
  return std::string(*value);
}

// The stored file that the executable (UTF-8, '\\'-separated) names, compared as Windows
// compares names; null when there is none. Without UseDirs every file lands directly in the
// destination under its file name.
const InputItem* FindExecutable(const std::string& executable, const std::vector<InputItem>& items,
                                const BuildOptions& options) {
  const std::u32string wanted = WindowsNameKey(executable, Utf8CodePage);
  for (const InputItem& item : items) {
    if (item.directory) continue;
    std::string_view name = item.unicodeName;
    if (!options.useDirs) name = name.substr(name.find_last_of('\\') + 1);
    if (WindowsNameKey(name, Utf8CodePage) == wanted) return &item;
  }
  return nullptr;
}

// A UTF-8 value for a stub that reads the name table: at most MaxConfigValueLength UTF-16 units.
std::string UnicodeConfigurationValue(const std::string& key, const std::string& utf8) {
  if (utf8.find_first_of("\r\n") != std::string::npos) throw ToolError("--" + key + " cannot hold a line break");
  const std::optional<std::u16string> units = TryUtf16FromUtf8(utf8);
  if (!units) throw ToolError("--" + key + " is not valid UTF-8");
  if (units->size() > MaxConfigValueLength) {
    throw ToolError("--" + key + " is " + std::to_string(units->size()) + " UTF-16 characters; the stub reads at most " +
                    std::to_string(MaxConfigValueLength));
  }
  return utf8;
}

// The classic form of a value: exact where the code page holds it; else the nearest the code
// page has, which only stubs older than the name table see.
std::string ClassicConfigurationValue(const std::string& key, const std::string& utf8, const BuildOptions& options) {
  if (Utf8ToCodePage(utf8, options.codePage)) return ConfigurationValue(key, utf8, options.codePage);
  const std::string nearest(Utf8ToCodePageBestFit(utf8, options.codePage));
  options.warn("--" + key + " cannot be written in code page " + std::to_string(options.codePage) +
               "; stubs older than the name table see \"" + std::string(CodePageToUtf8(nearest, options.codePage)) + "\"");
  return ConfigurationValue(key, std::string(CodePageToUtf8(nearest, options.codePage)), options.codePage);
}

// Executable and Parameters, every value checked. The executable must be one of the stored
// files unless allowMissingExecutable; its classic form is that file's classic name.
LaunchValues CheckedLaunchValues(const BuildOptions& options, const std::vector<InputItem>& items) {
  LaunchValues values;
  if (options.executable) {
    std::string portable = *options.executable;
    std::replace(portable.begin(), portable.end(), '/', '\\');
    values.unicodeExecutable = UnicodeConfigurationValue("exec", portable);
    const InputItem* stored = FindExecutable(portable, items, options);
    if (stored != nullptr) {
      const std::string_view classic = options.useDirs ? std::string_view(stored->name)
                                                       : std::string_view(stored->name).substr(stored->name.find_last_of('\\') + 1);
      values.executable = ConfigurationValue("exec", std::string(CodePageToUtf8(classic, options.codePage)), options.codePage);
    } else if (options.allowMissingExecutable) {
      values.executable = ClassicConfigurationValue("exec", portable, options);
    } else {
      throw ToolError("--exec " + *options.executable + " is not one of the stored files" +
                      (options.useDirs ? "" : " (with --no-use-dirs files land directly in the destination)") +
                      "; use --allow-missing-exec for a program that is there already");
    }
  }
  if (options.parameters) {
    values.unicodeParameters = UnicodeConfigurationValue("params", *options.parameters);
    values.parameters = ClassicConfigurationValue("params", *options.parameters, options);
  }
  return values;
}

// Whether the classic values say exactly what the UTF-8 ones do.
bool ClassicValuesAreExact(const LaunchValues& values, int codePage) {
  return CodePageToUtf8(values.executable, codePage) == values.unicodeExecutable &&
         CodePageToUtf8(values.parameters, codePage) == values.unicodeParameters;
}

// Compresses one input into sink; gives the CRC-32 of its bytes. Meter calls go through
// the spool's lock.
std::uint32_t CompressFile(const InputItem& item, StreamEncoder& encoder, const ByteSink& sink, int level,
                           StreamSpool& spool, ProgressMeter& meter) {
  std::optional<SequentialFile> in;
  if (!item.directory) in.emplace(item.source, item.size);
  std::uint64_t total = 0;
  std::uint32_t crc = 0;
  const ByteReader reader = [&](std::span<std::uint8_t> buffer) -> std::size_t {
    if (item.directory) return 0;
    ThrowIfInterrupted();
    const std::size_t got = in->Read(buffer);
    total += got;
    crc = UpdateCrc32(crc, buffer.first(got));
    spool.Serialized([&] { meter.Advance(got); });
    return got;
  };
  encoder.Encode(reader, sink, level);
  // A file that changed while it was read would get a catalog that does not match it.
  if (total != item.size) throw ToolError(Utf8FromPath(item.source) + " changed while it was being read");
  spool.Serialized([&] { meter.FileDone(); });
  return crc;
}

// What the installer announces before its archive (common/stub_layout.h): the one place
// where a feature that a stub must rely on is switched on.
std::uint32_t AnnouncedFeatures(const BuildOptions& options, bool nameTable) {
  std::uint32_t features = 0;
  features |= FeatureIntegrityRecord;  // every installer made here ends in its record
  if (nameTable) features |= FeatureUnicodeNames;
  if (options.commandLine) features |= FeatureCommandLine;
  return features;
}

struct FreshStub {
  std::vector<std::uint8_t> bytes;
  StubImage image;
};

// The stub: a fresh one, nothing appended, not signed; branded when asked.
FreshStub ReadFreshStub(const BuildOptions& options) {
  const Branding& branding = options.branding;
  const bool embedded = !options.stubBytes.empty();
  FreshStub stub{embedded ? std::vector<std::uint8_t>(options.stubBytes.begin(), options.stubBytes.end())
                          : ReadWholeFile(options.stub),
                 {}};
  try {
    stub.image = InspectImage(MemoryByteSource(stub.bytes));
    CheckFreshStub(stub.image, stub.bytes.size());
  } catch (ToolError& error) {
    error.NameFile("stub " + (embedded ? options.stubName : Utf8FromPath(options.stub)));
    throw;
  }
  if (branding.Empty()) return stub;
  stub.bytes = BrandStub(stub.bytes, stub.image, branding);
  // A Windows stub's resources moved: string 1 is found anew.
  stub.image = InspectImage(MemoryByteSource(stub.bytes));
  return stub;
}

struct SpooledArchive {
  std::vector<ArchiveMember> files;
  ArchiveMember configuration;
};

// Compresses every file and then the configuration into the spool, on options.workers
// threads, the largest files first so that no thread is left with a long one at the end.
SpooledArchive SpoolArchive(const std::vector<InputItem>& items, const std::string& configuration, bool nameTable,
                            const BuildOptions& options, StreamSpool& spool, ProgressMeter& meter) {
  std::vector<std::size_t> order(items.size() + 1);
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(items.size()),
                   [&](std::size_t a, std::size_t b) { return items[a].size > items[b].size; });
  const std::size_t configurationIndex = items.size();
  std::vector<std::uint32_t> crcs(items.size());  // each written by the one worker of its file
  spool.CompressAll(order.size(), order, options.workers, [&](std::size_t index, StreamEncoder& encoder,
                                                               const ByteSink& sink) {
    if (index < configurationIndex) {
      crcs[index] = CompressFile(items[index], encoder, sink, options.level, spool, meter);
      return;
    }
    std::size_t read = 0;
    const ByteReader reader = [&](std::span<std::uint8_t> buffer) -> std::size_t {
      const std::size_t count = std::min(buffer.size(), configuration.size() - read);
      std::copy_n(configuration.data() + read, count, buffer.data());
      read += count;
      return count;
    };
    encoder.Encode(reader, sink, options.level);
  });

  SpooledArchive archive;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const InputItem& item = items[i];
    archive.files.push_back(ArchiveMember{item.name, static_cast<std::int64_t>(item.size),
                                          static_cast<std::int64_t>(spool.Size(i)),
                                          static_cast<std::uint32_t>(item.attributes), item.date, crcs[i],
                                          nameTable ? item.unicodeName : std::string()});
  }
  archive.configuration = ArchiveMember{
      ConfigurationName, static_cast<std::int64_t>(configuration.size()),
      static_cast<std::int64_t>(spool.Size(configurationIndex)), ConfigurationAttributes, LatestDate(archive.files),
      Crc32(std::span(reinterpret_cast<const std::uint8_t*>(configuration.data()), configuration.size())),
      nameTable ? ConfigurationName : ""};
  return archive;
}

// Stub, catalog, spooled streams and integrity record into the output, front to back. A PE stub's CheckSum
// covers the whole file, so it is computed over the same bytes first: the output is never
// sought back, and a device or a pipe can take it.
void WriteInstaller(OutputFile& output, FreshStub& stub, const CatalogLayout& layout, StreamSpool& spool) {
  if (stub.image.hasChecksum) {
    PeChecksum checksum;
    checksum.Add(stub.bytes);
    checksum.Add(layout.Catalog);
    spool.ReadBack([&](std::span<const std::uint8_t> bytes) { checksum.Add(bytes); });
    checksum.Add(layout.IntegrityRecord);
    checksum.Add(layout.NameTable);
    StoreChecksum(stub.bytes, stub.image, checksum.Finish());
  }
  output.Write(stub.bytes);
  output.Write(layout.Catalog);
  spool.ReadBack([&](std::span<const std::uint8_t> bytes) { output.Write(bytes); });
  output.Write(layout.IntegrityRecord);
  output.Write(layout.NameTable);
}

// A value as its line holds it (common/profile_quotes.h), so that every stub, an older one
// too, reads it back as it was.
std::string ConfigurationLineValue(std::string_view value) {
  return IsEnclosedInQuotes(value) ? '"' + std::string(value) + '"' : std::string(value);
}

}  // namespace

namespace {

// The configuration's lines; extra adds keys after the classic ones.
std::string ConfigurationLines(const BuildOptions& options, const std::string& executable, const std::string& parameters,
                               const LaunchValues* unicode) {
  std::string text = std::string("[") + ConfigurationSection + "]" + ConfigurationLineEnd;
  auto add = [&](const char* key, std::string_view value) {
    text.append(key).append("=").append(ConfigurationLineValue(value)).append(ConfigurationLineEnd);
  };
  add(UseDirsKey, OptionText(options.useDirs));
  add(OverWriteKey, OptionText(options.overWrite));
  add(AttributesKey, OptionText(options.attributes));
  add(FileDateKey, OptionText(options.fileDate));
  if (!executable.empty()) add(ExecutableKey, executable);
  if (!parameters.empty()) add(ParametersKey, parameters);
  // Written only when on: older stubs ignore them, and without them a file reads as before.
  if (options.subfolder) add(SubfolderKey, OptionOnText);
  if (options.wait) add(WaitKey, OptionOnText);
  if (options.cleanup) add(CleanupKey, OptionOnText);
  if (unicode != nullptr && !unicode->unicodeExecutable.empty()) add(UnicodeExecutableKey, unicode->unicodeExecutable);
  if (unicode != nullptr && !unicode->unicodeParameters.empty()) add(UnicodeParametersKey, unicode->unicodeParameters);
  return text + ConfigurationLineEnd;
}

}  // namespace

std::string MakeConfigurationText(const BuildOptions& options, const std::string& executable,
                                  const std::string& parameters) {
  return ConfigurationLines(options, executable, parameters, nullptr);
}

std::string MakeUnicodeConfigurationText(const BuildOptions& options, const LaunchValues& values) {
  const std::string utf8 = ConfigurationLines(options, std::string(CodePageToUtf8(values.executable, options.codePage)),
                                              std::string(CodePageToUtf8(values.parameters, options.codePage)), &values);
  std::string text = "\xFF\xFE";  // the byte-order mark of UTF-16 little-endian
  const std::u16string units = TryUtf16FromUtf8(utf8).value();
  for (const char16_t unit : units) {
    text += static_cast<char>(unit & 0xFF);
    text += static_cast<char>(unit >> 8);
  }
  return text;
}

std::vector<std::string> ParameterWarnings(std::string_view parameters) {
  const auto isLetter = [](char c) { return AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z'; };
  std::string known;
  for (std::string_view placeholder : LaunchPlaceholders) known.append(known.empty() ? "" : " ").append(placeholder);
  std::vector<std::string> warnings;
  std::vector<std::string> seen;
  for (std::size_t open = parameters.find('<'); open != std::string_view::npos; open = parameters.find('<', open + 1)) {
    std::size_t end = open + 1;
    while (end < parameters.size() && isLetter(parameters[end])) ++end;
    if (end == open + 1) continue;  // "<" before a blank or a digit is plain text
    if (end == parameters.size() || parameters[end] != '>') {
      warnings.push_back("--params: " + std::string(parameters.substr(open, end - open)) +
                         " is not closed with '>', so the stub leaves it as it is");
      continue;
    }
    std::string placeholder(parameters.substr(open, end + 1 - open));
    std::transform(placeholder.begin(), placeholder.end(), placeholder.begin(), AsciiUpper);
    if (std::find(std::begin(LaunchPlaceholders), std::end(LaunchPlaceholders), placeholder) == std::end(LaunchPlaceholders)) {
      warnings.push_back("--params: " + std::string(parameters.substr(open, end + 1 - open)) +
                         " is not a placeholder the stub knows (" + known + "), so it stays as it is");
    } else if (std::find(seen.begin(), seen.end(), placeholder) != seen.end()) {
      warnings.push_back("--params: " + placeholder + " appears more than once; the stub expands only the first");
    } else {
      seen.push_back(placeholder);
    }
  }
  return warnings;
}

BuildSummary BuildInstaller(const BuildOptions& options) {
  if (!IsSupportedCodePage(options.codePage)) {
    throw ToolError("code page " + std::to_string(options.codePage) + " is not supported", ExitKind::Usage);
  }
  if (options.inputs.empty()) throw ToolError("no INPUT files or folders given", ExitKind::Usage);
  if (options.output.filename().empty()) throw ToolError("-o needs a file name", ExitKind::Usage);
  if (options.parameters && !options.executable) {
    throw ToolError("--params needs --exec: the stub ignores Parameters without Executable", ExitKind::Usage);
  }
  if (options.cleanup && !options.wait) {
    throw ToolError("--cleanup needs --wait: files can go only once the program has ended", ExitKind::Usage);
  }

  // Everything that can be checked is checked before anything is written.
  FreshStub stub = ReadFreshStub(options);
  InputRules rules;
  rules.output = options.output;
  rules.outputAmongInputs = IsInstallerFile(options.output) ? OutputAmongInputs::LeaveOut : OutputAmongInputs::Refuse;
  rules.links = options.links;
  rules.dates = options.dates;
  rules.warn = options.warn;
  const std::vector<InputItem> items = CollectInputs(options.inputs, options.codePage, rules);
  // The name table goes in when a name or a value needs it, and the stub can announce it;
  // an older stub gets the classic names alone.
  const LaunchValues launch = CheckedLaunchValues(options, items);
  const bool needsNameTable = NeedsNameTable(items, options.codePage) || !ClassicValuesAreExact(launch, options.codePage);
  const bool nameTable = needsNameTable && (ReadableFeatures(stub.image) & FeatureUnicodeNames) != 0;
  if (needsNameTable && !nameTable) {
    options.warn("this stub does not write names from a name table: names that code page " +
                 std::to_string(options.codePage) + " cannot hold are stored under their stand-ins only");
  }
  const std::string configuration = nameTable ? MakeUnicodeConfigurationText(options, launch)
                                              : MakeConfigurationText(options, launch.executable, launch.parameters);
  const bool holdsFiles = std::any_of(items.begin(), items.end(), [](const InputItem& item) { return !item.directory; });
  if (!holdsFiles) options.warn("the inputs hold no files; the installer carries only its configuration");
  if (!options.executable) options.warn("no --exec: the installer unpacks the files and starts nothing");
  if (options.parameters) {
    for (const std::string& warning : ParameterWarnings(*options.parameters)) options.warn(warning);
  }

  BuildSummary summary;
  summary.stubBytes = stub.bytes.size();
  summary.stubFormat = stub.image.format;
  summary.files = items.size();
  for (const InputItem& item : items) summary.originalBytes += item.size;

  OutputFile output(options.output, OutputKind::Program);
  ScratchFile scratch(output.ScratchFolder());
  StreamSpool spool(scratch, static_cast<std::uint64_t>(MaxProgramFileSize) - summary.stubBytes,
                    "the installer would reach 2 GiB, more than the format holds");
  SpooledArchive archive;
  {
    ProgressMeter meter(!options.quiet, items.size(), summary.originalBytes);
    archive = SpoolArchive(items, configuration, nameTable, options, spool, meter);
  }
  summary.compressedBytes = spool.Bytes();

  // The catalog, with the exact sizes; it refuses a file that would reach 2 GiB.
  CatalogLayout layout;
  try {
    layout = LayOutCatalog(archive.files, archive.configuration, static_cast<std::int64_t>(summary.stubBytes));
  } catch (const Exception& e) {
    throw CoreFailure(e, options.codePage);
  }
  summary.archiveOffset = static_cast<std::int32_t>(summary.stubBytes);
  PatchArchiveOffset(stub.bytes, stub.image, static_cast<std::uint32_t>(summary.archiveOffset));
  // A stub of an older kind has no slot and announces nothing; it knows none of the
  // features anyway, and the installer runs with it as a classic one.
  if (stub.image.featureSlotLength != 0) PatchFeatureFlags(stub.bytes, stub.image, AnnouncedFeatures(options, nameTable));

  WriteInstaller(output, stub, layout, spool);
  output.Commit();
  summary.totalBytes = static_cast<std::uint64_t>(layout.FileSize);
  return summary;
}

}  // namespace lzsfx::tool
