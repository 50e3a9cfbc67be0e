/*
 * Extracts an installer's entries into a destination folder. ExtractInstaller creates the
 * destination and goes through every entry but the last. For each one it builds the path with
 * EntryPathBelow and refuses unsafe names and paths that run through a symbolic link. It then
 * creates the folders and either checks a folder entry or hands a file entry to WriteFileEntry.
 * WriteFileEntry replaces an existing name only with overwrite set, streams the decoded bytes into
 * the file and removes it on any problem, then applies the entry's date and read-only attribute.
 * Each problem goes to the report callback, and their count is the result.
 */
#include "entry_extractor.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "archive/entry_name.h"
#include "file_date.h"
#include "interruption.h"
#include "platform/files.h"

namespace lzsfx::tool {
namespace {

namespace fs = std::filesystem;

// Refuses a path whose folders below destination include a symbolic link: an existing link
// could lead the write outside the destination.
bool PassesThroughLink(const fs::path& destination, const fs::path& target) {
  // Each folder from just below destination down to target itself is tested. For destination "out"
  // and target "out/a/b" that is "out/a", then "out/a/b". A folder that cannot be examined does
  // not count as a link.
  fs::path walk = destination;
  const fs::path relative = target.lexically_relative(destination);
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    walk /= *part;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(walk, error))) return true;
  }
  return false;
}

void ApplyDateAndAttributes(const fs::path& path, const CatalogEntry& entry) {
  // Failures to set the time or permissions are dropped; the file's content is already written.
  std::error_code ignored;
  if (const auto time = FileTimeFromDayCount(entry.Date)) fs::last_write_time(path, *time, ignored);
  if (entry.Attributes & platform::AttributeReadOnly) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ignored);
  }
}

// Writes one file entry; gives the problem, empty when it was written.
std::string WriteFileEntry(const Installer& installer, std::size_t index, const fs::path& target,
                           const ExtractOptions& options) {
  std::error_code error;
  // symlink_status looks at the name itself, so a link is seen as a link and not as what it leads
  // to.
  const fs::file_status existing = fs::symlink_status(target, error);
  if (fs::exists(existing)) {  // a link counts, also one that leads nowhere
    if (!options.overwrite) return "exists already (use --force to replace it)";
    if (fs::is_directory(existing)) return "a folder of that name exists";
    // The name is replaced, never what it leads to: a link is removed itself, and only a
    // plain file is made writable first (Windows deletes no read-only file).
    if (fs::is_regular_file(existing)) {
      fs::permissions(target, fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, error);
    }
    fs::remove(target, error);
    // The remove's own error is not trusted; checking whether the name is still there decides
    // success.
    if (fs::exists(fs::symlink_status(target, error))) {
      return "cannot replace " + Utf8FromPath(target);
    }
  }
  std::string problem;
  {
    // errno is cleared before the open so that FileError reports the cause of this failure only.
    errno = 0;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return FileError(Utf8FromPath(target), "create", errno).what();
    // Each chunk first checks for an interruption. A failed write throws, and the catch below
    // deletes the partial file.
    const auto write = [&](std::span<const std::uint8_t> bytes) {
      ThrowIfInterrupted();
      errno = 0;
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out) throw FileError(Utf8FromPath(target), "write", errno);
    };
    try {
      problem = DecodeEntry(installer, index, write).problem;
    } catch (...) {
      out.close();
      fs::remove(target, error);  // an interrupted or failed write leaves nothing behind
      throw;
    }
    // Closing flushes the last buffered bytes, so it can fail too. That failure is reported only
    // if decoding found no problem of its own.
    errno = 0;
    out.close();
    if (problem.empty() && !out) problem = FileError(Utf8FromPath(target), "write", errno).what();
  }
  if (!problem.empty()) {
    fs::remove(target, error);  // a damaged entry leaves nothing behind
    return problem;
  }
  // The date is set only after the stream is closed, so no later write can change it.
  ApplyDateAndAttributes(target, installer.entries[index]);
  return {};
}

}  // namespace

fs::path EntryPathBelow(const fs::path& destination, const std::string& utf8Name) {
  fs::path path = destination;
  std::string component;
  // Empty and "." components are dropped. A leading separator therefore cannot make the path
  // absolute, and "a\\\\b" becomes destination/a/b.
  auto flush = [&] {
    if (!component.empty() && component != ".") path /= PathFromUtf8(component);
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
  // The Name's rule refuses ".." and drive prefixes; this is the second line of defence.
  const fs::path relative = path.lexically_normal().lexically_relative(destination.lexically_normal());
  // For destination "out", the name "a\\..\\..\\x" normalises to "x", whose relative form "../x"
  // starts with "..", so an empty path is returned. An empty name gives "." and is refused the
  // same way.
  if (relative.empty() || relative == "." || *relative.begin() == "..") return {};  // also the folder itself
  return path;
}

std::size_t ExtractInstaller(const Installer& installer, const ExtractOptions& options, const ProblemReport& report) {
  std::size_t problems = 0;
  auto fail = [&](const std::string& name, const std::string& problem) {
    ++problems;
    report(name, problem);
  };
  std::error_code error;
  fs::create_directories(options.destination, error);
  if (error || !fs::is_directory(options.destination)) {
    // When creation reported no error but the path is still not a folder, not_a_directory is given
    // as the reason.
    fail(Utf8FromPath(options.destination), "cannot create the folder: " + SystemReason(error ? error : std::make_error_code(std::errc::not_a_directory)));
    return problems;
  }
  // The empty check keeps size() - 1 from wrapping around to a huge count.
  const std::size_t files = installer.entries.empty() ? 0 : installer.entries.size() - 1;
  for (std::size_t index = 0; index < files; ++index) {
    const CatalogEntry& entry = installer.entries[index];
    const std::string name = DisplayName(installer, entry.Name);
    const fs::path target = EntryPathBelow(options.destination, Utf8Name(installer, entry.Name));
    // Both tests must pass: the name rule on the stored name and a nonempty path from
    // EntryPathBelow.
    if (!IsSafeEntryName(entry.Name, installer.codePage) || target.empty()) {
      fail(name, "unsafe name, not written");
      continue;
    }
    // A stored name ending in a backslash marks a folder entry, whose path is itself the folder to
    // create.
    const bool directoryEntry = !entry.Name.empty() && entry.Name.back() == '\\';
    const fs::path folder = directoryEntry ? target : target.parent_path();
    if (PassesThroughLink(options.destination, folder)) {
      fail(name, "a symbolic link lies on its path, not written");
      continue;
    }
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
      fail(name, "cannot create the folder " + Utf8FromPath(folder) + ": " +
                     SystemReason(error ? error : std::make_error_code(std::errc::not_a_directory)));
      continue;
    }
    if (directoryEntry) {
      // Folder entries are decoded too, so damage in their data is still reported, but nothing is
      // written.
      const EntryCheck check = DecodeEntry(installer, index, [](std::span<const std::uint8_t>) {});
      if (!check.problem.empty()) fail(name, check.problem);
      continue;
    }
    const std::string problem = WriteFileEntry(installer, index, target, options);
    if (!problem.empty()) fail(name, problem);
  }
  return problems;
}

}  // namespace lzsfx::tool
