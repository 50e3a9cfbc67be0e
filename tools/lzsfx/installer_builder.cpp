#include "installer_builder.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/catalog_format.h"
#include "common/code_page.h"
#include "common/crc32.h"
#include "common/failure.h"
#include "input_tree.h"
#include "interruption.h"
#include "progress_meter.h"
#include "stream_codec.h"
#include "stub_image.h"
#include "tool_files.h"

namespace lzsfx::tool {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t ReadChunk = 1 << 16;  // bytes per read of an input or the spool
constexpr std::uint32_t ConfigurationAttributes = 0x20;  // the archive bit; the stub does not apply it

// The configuration entry's Date: the newest file's, so that the same tree gives the same bytes.
long double LatestDate(const std::vector<ArchiveMember>& members) {
  long double latest = 0;
  for (const ArchiveMember& member : members) latest = std::max(latest, member.Date);
  return latest;
}

std::vector<std::uint8_t> ReadWholeFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) throw ToolError("stub " + Utf8FromPath(path) + ": no such file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot open " + Utf8FromPath(path));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ToolError("cannot read " + Utf8FromPath(path));
  return bytes;
}

// A configuration value in the code page, as the stub's profile reader will see it.
std::string ConfigurationValue(const std::string& key, const std::string& utf8, int codePage) {
  if (utf8.find_first_of("\r\n") != std::string::npos) throw ToolError("--" + key + " cannot hold a line break");
  const std::optional<std::string> value = Utf8ToCodePage(utf8, codePage);
  if (!value) throw ToolError("--" + key + " \"" + utf8 + "\" cannot be written in code page " + std::to_string(codePage));
  if (value->size() > MaxConfigurationValue) {
    throw ToolError("--" + key + " is " + std::to_string(value->size()) + " bytes; the stub reads at most " +
                    std::to_string(MaxConfigurationValue));
  }
  return *value;
}

// The executable must be one of the stored files (compared as Windows compares names).
void CheckExecutableIsStored(const std::string& executable, const std::vector<InputItem>& items,
                             const BuildOptions& options) {
  const std::u32string wanted = WindowsNameKey(executable, options.codePage);
  for (const InputItem& item : items) {
    if (item.directory) continue;
    std::string_view name = item.name;
    // Without UseDirs every file lands directly in the destination under its file name.
    if (!options.useDirs) name = name.substr(name.find_last_of('\\') + 1);
    if (WindowsNameKey(name, options.codePage) == wanted) return;
  }
  throw ToolError("--exec " + *options.executable + " is not one of the stored files" +
                  (options.useDirs ? "" : " (with --no-use-dirs files land directly in the destination)") +
                  "; use --allow-missing-exec for a program that is there already");
}

// Compresses one source into the spool; gives the stream's length.
std::uint64_t SpoolStream(const ByteReader& reader, std::fstream& spool, const fs::path& spoolPath) {
  return EncodeStreamWith(reader, [&](std::span<const std::uint8_t> bytes) {
    spool.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!spool) throw ToolError("cannot write the temporary file " + Utf8FromPath(spoolPath) + " (is the disk full?)");
  });
}

struct SpooledStream {
  std::uint64_t compressed = 0;  // bytes of the stream
  std::uint32_t crc = 0;         // CRC-32 of the original bytes, for the integrity record
};

SpooledStream SpoolFile(const InputItem& item, std::fstream& spool, const fs::path& spoolPath, ProgressMeter& meter) {
  std::ifstream in;
  if (!item.directory) {
    in.open(item.source, std::ios::binary);
    if (!in) throw ToolError("cannot open " + Utf8FromPath(item.source));
  }
  std::uint64_t total = 0;
  SpooledStream stream;
  const ByteReader reader = [&](std::span<std::uint8_t> buffer) -> std::size_t {
    if (item.directory) return 0;
    ThrowIfInterrupted();
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    if (in.bad()) throw ToolError("cannot read " + Utf8FromPath(item.source));
    const auto got = static_cast<std::size_t>(in.gcount());
    total += got;
    stream.crc = UpdateCrc32(stream.crc, buffer.first(got));
    meter.Advance(got);
    return got;
  };
  stream.compressed = SpoolStream(reader, spool, spoolPath);
  // A file that changed while it was read would get a catalog that does not match it.
  if (total != item.size) throw ToolError(Utf8FromPath(item.source) + " changed while it was being read");
  meter.FileDone();
  return stream;
}


struct FreshStub {
  std::vector<std::uint8_t> bytes;
  StubImage image;
};

// The stub: a fresh one, nothing appended, not signed; branded when asked.
FreshStub ReadFreshStub(const fs::path& path, const Branding& branding) {
  FreshStub stub{ReadWholeFile(path), {}};
  try {
    stub.image = InspectImage(MemoryByteSource(stub.bytes));
    CheckFreshStub(stub.image, stub.bytes.size());
  } catch (const StubImageError& e) {
    throw ToolError("stub " + Utf8FromPath(path) + ": " + e.what());
  }
  if (branding.Empty()) return stub;
  if (!stub.image.IsPe()) throw ToolError("an icon, version information, execution level or texts need a Windows stub");
  stub.bytes = BrandStub(stub.bytes, branding);
  // The resources moved: string 1 is found anew.
  stub.image = InspectImage(MemoryByteSource(stub.bytes));
  return stub;
}

// The configuration entry's text, every value checked.
std::string CheckedConfiguration(const BuildOptions& options, const std::vector<InputItem>& items) {
  std::string executable, parameters;
  if (options.executable) {
    std::string portable = *options.executable;
    std::replace(portable.begin(), portable.end(), '/', '\\');
    executable = ConfigurationValue("exec", portable, options.codePage);
    if (!options.allowMissingExecutable) CheckExecutableIsStored(executable, items, options);
  }
  if (options.parameters) {
    if (!options.executable) throw ToolError("--params needs --exec: the stub ignores Parameters without Executable");
    parameters = ConfigurationValue("params", *options.parameters, options.codePage);
  }
  return MakeConfigurationText(options, executable, parameters);
}

struct SpooledArchive {
  std::vector<ArchiveMember> files;
  ArchiveMember configuration;
  std::uint64_t bytes = 0;  // all streams, back to back in the spool
};

// Compresses every file once into the spool, in catalog order, then the configuration.
SpooledArchive SpoolArchive(const std::vector<InputItem>& items, const std::string& configuration,
                            std::uint64_t stubBytes, ScratchFile& spool, ProgressMeter& meter) {
  SpooledArchive archive;
  for (const InputItem& item : items) {
    const SpooledStream stream = SpoolFile(item, spool.Stream(), spool.Path(), meter);
    archive.files.push_back(ArchiveMember{item.name, static_cast<std::int64_t>(item.size),
                                          static_cast<std::int64_t>(stream.compressed),
                                          static_cast<std::uint32_t>(item.attributes), item.date, stream.crc});
    archive.bytes += stream.compressed;
    // Refused early, before the spool grows any further than the format allows.
    if (stubBytes + archive.bytes >= static_cast<std::uint64_t>(MaxProgramFileSize)) {
      throw ToolError("the installer would reach 2 GiB, more than the format holds");
    }
  }
  std::size_t read = 0;
  const ByteReader reader = [&](std::span<std::uint8_t> buffer) -> std::size_t {
    const std::size_t count = std::min(buffer.size(), configuration.size() - read);
    std::copy_n(configuration.data() + read, count, buffer.data());
    read += count;
    return count;
  };
  const std::uint64_t compressed = SpoolStream(reader, spool.Stream(), spool.Path());
  archive.bytes += compressed;
  archive.configuration = ArchiveMember{ConfigurationName, static_cast<std::int64_t>(configuration.size()),
                                        static_cast<std::int64_t>(compressed), ConfigurationAttributes,
                                        LatestDate(archive.files),
                                        Crc32(std::span(reinterpret_cast<const std::uint8_t*>(configuration.data()), configuration.size()))};
  return archive;
}

// Hands the spooled streams to consume in pieces, from the start of the spool.
template <class Consumer>
void ReadSpool(ScratchFile& spool, std::uint64_t spooledBytes, const Consumer& consume) {
  std::fstream& spooled = spool.Stream();
  spooled.flush();
  spooled.clear();
  spooled.seekg(0);
  std::vector<std::uint8_t> buffer(ReadChunk);
  for (std::uint64_t left = spooledBytes; left > 0;) {
    const auto piece = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
    ThrowIfInterrupted();
    spooled.read(reinterpret_cast<char*>(buffer.data()), piece);
    if (spooled.gcount() != piece) throw ToolError("cannot read back the temporary file " + Utf8FromPath(spool.Path()));
    consume(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(piece)));
    left -= static_cast<std::uint64_t>(piece);
  }
}

// Stub, catalog, spooled streams and integrity record into the output, front to back. A PE stub's CheckSum
// covers the whole file, so it is computed over the same bytes first: the output is never
// sought back, and a device or a pipe can take it.
void WriteInstaller(OutputFile& output, FreshStub& stub, const CatalogLayout& layout, ScratchFile& spool,
                    std::uint64_t spooledBytes) {
  if (stub.image.hasChecksum) {
    PeChecksum checksum;
    checksum.Add(stub.bytes);
    checksum.Add(layout.Catalog);
    ReadSpool(spool, spooledBytes, [&](std::span<const std::uint8_t> bytes) { checksum.Add(bytes); });
    checksum.Add(layout.IntegrityRecord);
    StoreChecksum(stub.bytes, stub.image, checksum.Finish());
  }
  output.Write(stub.bytes);
  output.Write(layout.Catalog);
  ReadSpool(spool, spooledBytes, [&](std::span<const std::uint8_t> bytes) { output.Write(bytes); });
  output.Write(layout.IntegrityRecord);
}

}  // namespace

std::string MakeConfigurationText(const BuildOptions& options, const std::string& executable,
                                  const std::string& parameters) {
  constexpr const char* LineEnd = "\r\n";
  auto flag = [](bool on) { return on ? "1" : "0"; };
  std::string text = std::string("[") + ConfigurationSection + "]" + LineEnd;
  text += std::string("UseDirs=") + flag(options.useDirs) + LineEnd;
  text += std::string("OverWrite=") + flag(options.overWrite) + LineEnd;
  text += std::string("Attributes=") + flag(options.attributes) + LineEnd;
  text += std::string("FileDate=") + flag(options.fileDate) + LineEnd;
  if (!executable.empty()) text += "Executable=" + executable + LineEnd;
  if (!parameters.empty()) text += "Parameters=" + parameters + LineEnd;
  return text + LineEnd;
}

BuildSummary BuildInstaller(const BuildOptions& options) {
  if (!IsSupportedCodePage(options.codePage)) throw ToolError("code page " + std::to_string(options.codePage) + " is not supported");
  if (options.inputs.empty()) throw ToolError("no INPUT files or folders given");
  if (options.output.filename().empty()) throw ToolError("-o needs a file name");

  // Everything that can be checked is checked before anything is written.
  FreshStub stub = ReadFreshStub(options.stub, options.branding);
  const std::vector<InputItem> items = CollectInputs(options.inputs, options.codePage, options.output, options.dates);
  const std::string configuration = CheckedConfiguration(options, items);

  BuildSummary summary;
  summary.stubBytes = stub.bytes.size();
  summary.files = items.size();
  for (const InputItem& item : items) summary.originalBytes += item.size;

  OutputFile output(options.output, OutputKind::Program);
  ScratchFile spool(output.ScratchFolder());
  SpooledArchive archive;
  {
    ProgressMeter meter(!options.quiet, items.size(), summary.originalBytes);
    archive = SpoolArchive(items, configuration, summary.stubBytes, spool, meter);
  }
  summary.compressedBytes = archive.bytes;

  // The catalog, with the exact sizes; it refuses a file that would reach 2 GiB.
  CatalogLayout layout;
  try {
    layout = LayOutCatalog(archive.files, archive.configuration, static_cast<std::int64_t>(summary.stubBytes));
  } catch (const Exception& e) {
    throw ToolError(CodePageToUtf8(e.Message(), options.codePage));
  }
  summary.archiveOffset = static_cast<std::int32_t>(summary.stubBytes);
  PatchArchiveOffset(stub.bytes, stub.image, static_cast<std::uint32_t>(summary.archiveOffset));

  WriteInstaller(output, stub, layout, spool, archive.bytes);
  output.Commit();
  summary.totalBytes = static_cast<std::uint64_t>(layout.FileSize);
  return summary;
}

}  // namespace lzsfx::tool
