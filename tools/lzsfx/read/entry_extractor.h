// `lzsfx extract`: writes the entries of a self-extracting file below a folder without
// running anything, under the stub's safety rules and stricter ones of its own:
//  - every Name must pass IsSafeEntryName, and its path is built from its components below
//    the folder, so nothing lands outside it;
//  - every write goes through the platform's destination folder (platform/destination_folder.h),
//    the stub's own rule for its destination: no link on the way or in the file's place is
//    followed, also one swapped in while the extraction runs, and files are created new;
//  - no byte beyond an entry's OriginalSize is written;
//  - a damaged entry is an error: its partial file is removed and the exit code is 1;
//  - existing files are kept (the entry is an error) unless overwriting is asked for; then
//    the name is replaced (a link itself, never what it leads to), a folder never.
// Names keep their directories (whatever UseDirs says); dates and the read-only attribute
// are applied.
// The configuration entry (the last) is not written: `lzsfx list` shows it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "read/installer_reader.h"

namespace lzsfx::tool {

// What `lzsfx extract` was told: where to, and whether names in the way are replaced
// (--force). Not the stub's ExtractionOptions, which are an entry's configuration flags.
struct ExtractCommandOptions {
  std::filesystem::path destination;
  bool overwrite = false;
};

// Reports each problem through report(name, problem); gives the number of problems.
using ProblemReport = std::function<void(const std::string& name, const std::string& problem)>;
std::size_t ExtractInstaller(const Installer& installer, const ExtractCommandOptions& options,
                             const ProblemReport& report);

// The path of a stored Name below the destination, UTF-8 with '/' between its components
// (empty and "." components dropped); empty when the Name is unsafe or names the
// destination itself.
std::string EntryRelativePath(const std::string& utf8Name);

}  // namespace lzsfx::tool
