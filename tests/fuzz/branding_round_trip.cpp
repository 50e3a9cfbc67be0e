/*
 * Creates an installer from a fuzzed stub and branding, then reopens it and checks what was built;
 * Require aborts on any broken expectation so that the fuzzer reports it. The scratch folder is a
 * function-local static, made on first use, holding a one-file payload, and removed by its
 * destructor when the process exits normally.
 */
#include "branding_round_trip.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "build/installer_builder.h"
#include "files/tool_error.h"
#include "read/installer_reader.h"

namespace lzsfx::fuzzing {
namespace {

namespace fs = std::filesystem;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The process's own folder, removed when it ends: a payload of one file, the branding
// inputs and the output.
class Scratch {
 public:
  Scratch() : folder_(fs::temp_directory_path() / ("lzsfx-fuzz-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_ / "payload");
    std::ofstream(folder_ / "payload" / "setup.txt") << "the payload\n";
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const fs::path& Folder() const { return folder_; }

 private:
  fs::path folder_;
};

const fs::path& ScratchFolder() {
  // Built once, on the first call; every later input reuses the same process-named folder.
  static const Scratch scratch;
  return scratch.Folder();
}

}  // namespace

std::vector<std::uint8_t> SeedStub() {
  std::ifstream in(LZSFX_FUZZ_SEED_STUB, std::ios::binary);
  // A missing or unreadable seed gives no bytes and aborts.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Require(!bytes.empty());
  return bytes;
}

fs::path ScratchInput(const std::string& name, std::span<const std::uint8_t> bytes) {
  const fs::path path = ScratchFolder() / name;
  // Truncating ensures that a shorter input leaves no bytes of an earlier one.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
  return path;
}

void BuildAndReadBack(std::span<const std::uint8_t> stub, const tool::Branding& branding) {
  tool::BuildOptions options;
  options.output = ScratchFolder() / "setup.exe";
  options.stubBytes = stub;
  options.stubName = "fuzzed";
  options.inputs = {(ScratchFolder() / "payload").string()};
  options.executable = "setup.txt";
  options.quiet = true;
  options.branding = branding;
  options.level = 1;
  tool::BuildSummary summary;
  try {
    // Only ToolError counts as a refusal; any other exception escapes, and the fuzzer reports it.
    summary = tool::BuildInstaller(options);
  } catch (const tool::ToolError&) {
    return;  // refused: an expected outcome for a damaged stub, icon or texts file
  }
  const tool::Installer installer = tool::OpenInstaller(options.output, 1252);
  // The reader must find the archive at the offset that create reported.
  Require(installer.archiveOffset == summary.archiveOffset);
  Require(installer.integrity.Status == IntegrityStatus::Valid);
  // The payload's one file, plus one more entry that the build adds.
  Require(installer.entries.size() == 2);
  for (std::size_t i = 0; i < installer.entries.size(); ++i) {
    // The decoded bytes are discarded; only an empty problem text matters.
    Require(tool::DecodeEntry(installer, i, [](std::span<const std::uint8_t>) {}).problem.empty());
  }
  // The resource tree is read only for PE stubs, and the description is discarded: the call just
  // has to complete.
  if (installer.stub.IsPe()) {
    (void)tool::DescribeResources(ReadResourceTree(*installer.file, ReadPeHeaders(*installer.file)));
  }
}

}  // namespace lzsfx::fuzzing
