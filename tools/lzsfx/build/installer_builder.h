// `lzsfx create`: a copy of the stub with its archive offset patched, the catalog, the
// compressed files and the configuration entry last, written to the output as OutputFile
// does it (a regular file appears under its name only when complete).
//
// Order of work: everything that can be checked is checked before the output is created
// (stub, inputs, names, the executable, the configuration values); each file is then
// compressed once into a spool file beside the output, several at a time (StreamSpool:
// memory stays bounded whatever the sizes, the bytes are the same for any number of
// workers; the spool has no name while it is used), the 2 GiB limit is checked with the
// exact catalog, and stub, catalog and spooled streams are written front to back. A PE
// stub gets its CheckSum computed over the finished file's bytes before they are written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "branding/installer_branding.h"
#include "build/input_tree.h"
#include "files/file_date.h"
#include "image/stub_image.h"
#include "lzhuf/lzhuf_encoder.h"

namespace lzsfx::tool {

inline constexpr const char* ConfigurationName = "lzsfx.ini";  // bare name of the last entry

struct BuildOptions {
  std::filesystem::path output;
  std::filesystem::path stub;                // the stub file, unless stubBytes is given
  std::span<const std::uint8_t> stubBytes;   // a stub built into the tool
  std::string stubName;                      // names stubBytes in messages
  std::vector<std::string> inputs;    // UTF-8 paths
  std::optional<std::string> executable;  // UTF-8, relative to the destination
  std::optional<std::string> parameters;
  bool allowMissingExecutable = false;
  LinkPolicy links = LinkPolicy::Refuse;  // symbolic links inside the input folders
  bool useDirs = true;
  bool overWrite = true;
  bool attributes = true;
  bool fileDate = true;
  bool subfolder = false;  // Subfolder=1: a new folder of the run's own below the temporary folder
  bool wait = false;       // Wait=1: the stub waits for the program and ends with its exit code
  bool cleanup = false;    // Cleanup=1 (with wait): what the run extracted is removed afterwards
  bool commandLine = true;  // the installer reads its command line (FeatureCommandLine)
  int codePage = 1252;
  DatePolicy dates;  // SOURCE_DATE_EPOCH
  bool quiet = false;
  Branding branding;  // resources written into a Windows stub's copy
  int level = DefaultLevel;  // of the encoder
  unsigned workers = 1;      // files compressed at once
  WarningSink warn = [](const std::string&) {};
};

struct BuildSummary {
  std::uint64_t files = 0;            // stored entries, the configuration entry not counted
  std::uint64_t originalBytes = 0;
  std::uint64_t compressedBytes = 0;  // of all streams, the configuration's included
  std::uint64_t stubBytes = 0;
  ImageFormat stubFormat = ImageFormat::Pe32;
  std::uint64_t totalBytes = 0;       // of the finished file
  std::int32_t archiveOffset = 0;
};

// Throws ToolError (nothing is left behind) when anything is wrong.
BuildSummary BuildInstaller(const BuildOptions& options);

// What in a --params text the stub will not expand as the user probably meant: an unknown
// placeholder ("<XD>"), an unclosed one ("<TD"), and a placeholder given twice (the stub
// expands only the first). One warning each, in the order of the text.
std::vector<std::string> ParameterWarnings(std::string_view parameters);

// The configuration entry's text (configuration_format.h). Values in the archive's code page.
std::string MakeConfigurationText(const BuildOptions& options, const std::string& executable,
                                  const std::string& parameters);

// The program to start and its parameters, as a classic stub reads them (in the archive's
// code page) and as a stub that reads the name table does (UTF-8).
struct LaunchValues {
  std::string executable;
  std::string parameters;
  std::string unicodeExecutable;
  std::string unicodeParameters;
};

// The configuration entry of an installer with a name table: the text of
// MakeConfigurationText with the classic values, UnicodeExecutable and UnicodeParameters
// added, written as UTF-16 little-endian after its byte-order mark, which the system's
// profile reader reads as Unicode (a classic stub gets its values in the system's code page).
std::string MakeUnicodeConfigurationText(const BuildOptions& options, const LaunchValues& values);

}  // namespace lzsfx::tool
