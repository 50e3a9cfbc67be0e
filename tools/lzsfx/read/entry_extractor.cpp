/*
 * Unpacks an installer's entries into a destination folder, reporting each problem and carrying on
 * instead of stopping. ExtractInstaller creates the destination and walks every catalog entry but
 * the last. It refuses names that fail IsSafeEntryName or whose EntryRelativePath is empty, and
 * makes missing folders one level at a time. Folder entries are only decoded to check them. File
 * entries go through WriteFileEntry, which clears the name, creates the file exclusively, streams
 * the decoded bytes into it, then sets its date and attributes. Interruptions and write failures
 * propagate as exceptions once the partial file has been removed.
 */
#include "read/entry_extractor.h"

#include <chrono>
#include <optional>
#include <system_error>

#include "archive/entry_name.h"
#include "files/file_date.h"
#include "files/interruption.h"
#include "platform/destination_folder.h"
#include "platform/files.h"

namespace lzsfx::tool {
namespace {

namespace fs = std::filesystem;
using platform::DestinationFolder;
using platform::NameKind;

// This error code is taken as a symbolic link met on the path and gets its own message in Describe
// instead of the system's reason.
bool IsLinkOnTheWay(const std::error_code& error) { return error == std::errc::too_many_symbolic_link_levels; }

std::string Describe(const std::string& action, const std::string& relative, const std::error_code& error) {
  if (IsLinkOnTheWay(error)) return "a symbolic link lies in its way, not written";
  return "cannot " + action + " " + relative + ": " + SystemReason(error);
}

// Gives nullopt when the day count has no file time, so Finish is then called without a date.
std::optional<std::chrono::sys_seconds> LastWriteOf(const CatalogEntry& entry) {
  const auto time = FileTimeFromDayCount(entry.Date);
  if (!time) return std::nullopt;
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(*time));
}

// Makes each folder of relative that is missing, one level at a time; gives the problem.
std::string MakeFolders(DestinationFolder& destination, const std::string& relative) {
  // For "a/b/c" the prefixes "a", "a/b" and "a/b/c" are made in turn; the loop ends after the
  // prefix taken at npos, which is the whole string.
  for (std::size_t end = relative.find('/'); ; end = relative.find('/', end + 1)) {
    const std::string folder = relative.substr(0, end);
    if (const std::error_code error = destination.MakeFolder(folder)) return Describe("create the folder", folder, error);
    if (end == std::string::npos) return {};
  }
}

// Clears the way for a file entry: an existing name is kept, or with overwriting removed
// itself. Gives the problem, empty when the name is free. A name planted after this
// check makes the exclusive create fail; it is never written through.
std::string ClearTheName(DestinationFolder& destination, const std::string& relative,
                         const ExtractCommandOptions& options) {
  const NameKind existing = destination.KindOf(relative);
  if (existing == NameKind::Missing) return {};
  // Without overwriting, an existing folder is also reported as existing; only with overwriting is
  // a folder named as the obstacle.
  if (!options.overwrite) return "exists already (use --force to replace it)";
  if (existing == NameKind::Folder) return "a folder of that name exists";
  if (const std::error_code error = destination.RemoveName(relative)) return Describe("replace", relative, error);
  return {};
}

// Writes one file entry; gives the problem, empty when it was written.
std::string WriteFileEntry(const Installer& installer, std::size_t index, DestinationFolder& destination,
                           const std::string& relative, const ExtractCommandOptions& options) {
  if (std::string problem = ClearTheName(destination, relative, options); !problem.empty()) return problem;
  platform::NewFile file;
  if (const std::error_code error = destination.CreateNewFile(relative, file)) {
    if (error == std::errc::file_exists) return "exists already (it appeared while extracting)";
    return Describe("create", relative, error);
  }
  const auto write = [&](std::span<const std::uint8_t> bytes) {
    ThrowIfInterrupted();
    if (const std::error_code error = file.Write(bytes)) throw FileError(relative, "write", error);
  };
  std::string problem;
  try {
    problem = DecodeEntry(installer, index, write).problem;
  } catch (...) {
    file.Close();
    destination.RemoveName(relative);  // an interrupted or failed write leaves nothing behind
    throw;
  }
  // The date and attributes are applied only after a clean decode; a failure to apply them counts
  // as a problem and removes the file.
  if (problem.empty()) {
    const CatalogEntry& entry = installer.entries[index];
    if (const std::error_code error = file.Finish(LastWriteOf(entry), entry.Attributes)) {
      problem = Describe("write", relative, error);
    }
  }
  if (!problem.empty()) {
    file.Close();
    destination.RemoveName(relative);  // a damaged entry leaves nothing behind
  }
  return problem;
}

}  // namespace

// Splits on both '\\' and '/', drops empty and "." components, and refuses the whole name on any
// "..". For example, "dir\\.\\a.txt" gives "dir/a.txt" and "a\\..\\b" gives "". An empty result is
// treated by ExtractInstaller as an unsafe name.
std::string EntryRelativePath(const std::string& utf8Name) {
  std::string relative, component;
  bool refused = false;
  auto flush = [&] {
    // The Name's rule refuses ".." and drive prefixes; this is the second line of defence.
    if (component == "..") refused = true;
    if (!component.empty() && component != ".") relative += (relative.empty() ? "" : "/") + component;
    component.clear();
  };
  for (char c : utf8Name) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      component += c;
    }
  }
  flush();
  return refused ? std::string() : relative;
}

std::size_t ExtractInstaller(const Installer& installer, const ExtractCommandOptions& options,
                             const ProblemReport& report) {
  std::size_t problems = 0;
  auto fail = [&](const std::string& name, const std::string& problem) {
    ++problems;
    report(name, problem);
  };
  std::error_code error;
  fs::create_directories(options.destination, error);
  DestinationFolder destination(Utf8FromPath(options.destination));
  // If create_directories failed, its error is the one reported; otherwise the folder's own open
  // error is.
  if (error || destination.OpenError()) {
    fail(Utf8FromPath(options.destination), "cannot create the folder: " + SystemReason(error ? error : destination.OpenError()));
    return problems;
  }
  // Every entry except the last is extracted; an empty catalog gives 0 instead of wrapping round.
  const std::size_t files = installer.entries.empty() ? 0 : installer.entries.size() - 1;
  for (std::size_t index = 0; index < files; ++index) {
    const CatalogEntry& entry = installer.entries[index];
    const std::string name = DisplayName(installer, entry.Name);
    const std::string relative = EntryRelativePath(Utf8Name(installer, entry.Name));
    if (!IsSafeEntryName(entry.Name, installer.codePage) || relative.empty()) {
      fail(name, "unsafe name, not written");
      continue;
    }
    // Name is non-empty here because relative is non-empty. For "docs\\img\\" the folders are
    // "docs/img"; for "docs\\a.txt" they are "docs"; for "a.txt" there are none.
    const bool directoryEntry = entry.Name.back() == '\\';
    const std::size_t lastSeparator = relative.rfind('/');
    const std::string folders = directoryEntry ? relative
                                : lastSeparator == std::string::npos ? std::string()
                                                                     : relative.substr(0, lastSeparator);
    if (!folders.empty()) {
      if (std::string problem = MakeFolders(destination, folders); !problem.empty()) {
        fail(name, problem);
        continue;
      }
    }
    if (directoryEntry) {
      // A folder entry's stream is still decoded, with its bytes discarded, so that damage in it
      // is reported.
      const EntryCheck check = DecodeEntry(installer, index, [](std::span<const std::uint8_t>) {});
      if (!check.problem.empty()) fail(name, check.problem);
      continue;
    }
    const std::string problem = WriteFileEntry(installer, index, destination, relative, options);
    if (!problem.empty()) fail(name, problem);
  }
  return problems;
}

}  // namespace lzsfx::tool
