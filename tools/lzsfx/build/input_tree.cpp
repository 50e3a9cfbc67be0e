#include "build/input_tree.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <cstdio>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "archive/catalog_format.h"
#include "archive/entry_name.h"
#include "common/ascii_text.h"
#include "common/code_page.h"
#include "common/crc32.h"
#include "common/utf16_text.h"
#include "files/file_date.h"
#include "files/interruption.h"
#include "files/tool_files.h"
#include "platform/files.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace lzsfx::tool {
namespace {

namespace fs = std::filesystem;

// What the walk needs of a directory entry, the entry itself (a link not followed). Where
// the system has lstat, one call gives all of it; the standard library asks once for each,
// and a walk of many small files spends much of its time in those calls.
struct EntryFacts {
  fs::file_status status;
  std::uint64_t size = 0;  // of a regular file
  fs::file_time_type modified;
#ifndef _WIN32
  dev_t device = 0;
  ino_t inode = 0;
#endif
};

#ifndef _WIN32
fs::file_type FileTypeOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return fs::file_type::regular;
    case S_IFDIR: return fs::file_type::directory;
    case S_IFLNK: return fs::file_type::symlink;
    case S_IFCHR: return fs::file_type::character;
    case S_IFBLK: return fs::file_type::block;
    case S_IFIFO: return fs::file_type::fifo;
    case S_IFSOCK: return fs::file_type::socket;
    default: return fs::file_type::unknown;
  }
}

EntryFacts FactsFrom(const struct stat& info) {
  EntryFacts facts;
  facts.status = fs::file_status(FileTypeOf(info.st_mode), static_cast<fs::perms>(info.st_mode & 07777));
  facts.size = static_cast<std::uint64_t>(info.st_size);
  const std::chrono::sys_time<std::chrono::nanoseconds> modified{std::chrono::seconds(info.st_mtim.tv_sec) +
                                                                  std::chrono::nanoseconds(info.st_mtim.tv_nsec)};
  facts.modified = std::chrono::file_clock::from_sys(modified);
  facts.device = info.st_dev;
  facts.inode = info.st_ino;
  return facts;
}
#endif

// The facts of the entry at path; with follow, of what a link leads to.
EntryFacts Examine(const fs::path& path, bool follow, std::error_code& error) {
  error.clear();
#ifndef _WIN32
  struct stat info;
  if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
    error.assign(errno, std::generic_category());
    return {};
  }
  return FactsFrom(info);
#else
  EntryFacts facts;
  facts.status = follow ? fs::status(path, error) : fs::symlink_status(path, error);
  if (error || !fs::is_regular_file(facts.status)) return facts;
  facts.size = fs::file_size(path, error);
  if (!error) facts.modified = fs::last_write_time(path, error);
  return facts;
#endif
}

#include "build/upper_case_pairs.inc"

void Fail(const fs::path& path, const std::string& problem) {
  throw ToolError(Utf8FromPath(path) + ": " + problem);
}

bool IsUtf8(std::string_view text) { return Utf8ToCodePage(text, Utf8CodePage).has_value(); }

// A file's own name as the file system gives it, in UTF-8. A name that is not valid in the
// system's encoding (bytes that are no UTF-8 on POSIX, an unpaired surrogate on Windows)
// has no faithful UTF-8 form, so it is refused rather than stored changed.
template <class NativeText>
std::string Utf8FileName(const fs::path& path, const NativeText& native) {
  if constexpr (sizeof(typename NativeText::value_type) == sizeof(char16_t)) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(native.data()), native.size());
    if (!IsWellFormedUtf16(units)) Fail(path, "the file name is not valid UTF-16 and cannot be stored; rename the file");
    return Utf8FromUtf16(units);
  } else {
    if (!IsUtf8(native)) Fail(path, "the file name is not valid UTF-8 and cannot be stored; rename the file");
    return std::string(native);
  }
}

std::string FileNameOf(const fs::path& path) {
  const fs::path fileName = path.filename();
  return Utf8FileName(path, fileName.native());
}

std::int32_t AttributesOf(const fs::file_status& status) {
  const bool writable = (status.permissions() & fs::perms::owner_write) != fs::perms::none;
  return static_cast<std::int32_t>(writable ? platform::AttributeArchive : platform::AttributeReadOnly);
}

// Whether path lies inside folder (both canonical).
bool IsInside(const fs::path& path, const fs::path& folder) {
  const auto [end, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

class Collector {
 public:
  Collector(int codePage, const InputRules& rules) : codePage_(codePage), rules_(rules) {
    std::error_code error;
    if (!rules_.output.empty()) output_ = Examine(rules_.output, true, error);
    outputExists_ = !rules_.output.empty() && !error;
  }

  void AddInput(const std::string& input) {
    const fs::path path = PathFromArgument(input);
    std::error_code error;
    const EntryFacts facts = Examine(path, true, error);
    if (error || !fs::exists(facts.status)) Fail(path, "no such file or folder");
    if (fs::is_directory(facts.status)) {
      inputFolder_ = fs::canonical(path, error);
      if (error) Fail(path, "cannot read the folder: " + error.message());
      walked_.clear();
      walked_.push_back(inputFolder_);
      AddFolderContents(path, "");
    } else {
      if (IsOutput(path, facts)) Fail(path, "is the output itself");
      AddFile(path, facts, FileNameOf(path));  // stored under its own name
    }
  }

  std::vector<InputItem> Take() {
    RefuseLinks();
    RefuseFilesThatAreFolders();
    std::vector<InputItem> items;
    for (auto& [key, item] : items_) items.push_back(std::move(item));
    std::sort(items.begin(), items.end(),
              [](const InputItem& a, const InputItem& b) { return a.unicodeName < b.unicodeName; });
    AssignClassicNames(items, codePage_);
    return items;
  }

 private:
  // Walks a folder in name order; prefix is the stored Name of the folder with its '\'.
  void AddFolderContents(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::directory_entry> children;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      ThrowIfInterrupted();
      children.push_back(*it);
    }
    if (error) Fail(folder, "cannot read the folder: " + error.message());
    std::sort(children.begin(), children.end());
    if (children.empty() && !prefix.empty()) AddEmptyFolder(folder, prefix);
    for (const fs::directory_entry& child : children) {
      EntryFacts facts = Examine(child.path(), false, error);
      if (error) Fail(child.path(), "cannot read: " + error.message());
      if (IsOutput(child.path(), facts)) {
        // A previous build, into this folder, is not stored in the next one; any other file
        // would be replaced by the output while being one of its inputs.
        if (rules_.outputAmongInputs == OutputAmongInputs::LeaveOut) continue;
        Fail(child.path(), "the output would replace this file, which the build stores; write the installer elsewhere");
      }
      const std::string fileName = FileNameOf(child.path());
      // '\' separates the components of a stored Name; inside a POSIX file name it would split it.
      if (fileName.find('\\') != std::string::npos) Fail(child.path(), "a backslash in a file name cannot be stored");
      const std::string name = prefix + fileName;
      const bool link = fs::is_symlink(facts.status);
      if (link && !FollowLink(child.path())) continue;
      // Only a link needs a second look: anything else is what it is.
      if (link) facts = Examine(child.path(), true, error);
      if (error) Fail(child.path(), "cannot read: " + error.message());
      if (fs::is_directory(facts.status)) {
        if (link) EnterLinkedFolder(child.path());
        AddFolderContents(child.path(), name + "\\");
      } else {
        AddFile(child.path(), facts, name);
      }
    }
  }

  // A link inside an input folder: noted for the refusal, or followed with a warning when
  // it leads outside the folder. False when it is not followed.
  bool FollowLink(const fs::path& path) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    const std::string shown = Utf8FromPath(path) + " -> " + (error ? "?" : Utf8FromPath(target));
    if (rules_.links == LinkPolicy::Refuse) {
      links_.push_back(shown);
      return false;
    }
    const fs::path resolved = fs::canonical(path, error);
    if (error) Fail(path, "a link that leads nowhere (" + shown + ")");
    if (!IsInside(resolved, inputFolder_)) rules_.warn(shown + " leads outside the input folder; what it leads to is stored");
    return true;
  }

  // Each folder is walked once: a link back to a folder above it would loop, and links to
  // one folder from many places would multiply the work.
  void EnterLinkedFolder(const fs::path& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    if (error) Fail(path, "cannot read: " + error.message());
    for (const fs::path& walked : walked_) {
      if (IsInside(walked, resolved) || IsInside(resolved, walked)) {
        Fail(path, "a link to a folder that is stored already, or that holds it (" + Utf8FromPath(resolved) + ")");
      }
    }
    walked_.push_back(resolved);
  }

  void RefuseLinks() const {
    if (links_.empty()) return;
    std::string list;
    for (const std::string& link : links_) list += "\n  " + link;
    throw ToolError("the inputs hold symbolic links, which are not stored (give --follow-links to store what they lead to):" + list);
  }

  void AddEmptyFolder(const fs::path& folder, const std::string& utf8Name) {
    InputItem item;
    item.source = folder;
    item.unicodeName = NameOf(folder, utf8Name);
    item.directory = true;
    item.attributes = static_cast<std::int32_t>(platform::AttributeDirectory);
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(folder, error);
    if (error) Fail(folder, "cannot read its date: " + error.message());
    item.date = DateOf(folder, time);
    Insert(std::move(item));
  }

  // facts: of the file itself, a link followed.
  void AddFile(const fs::path& path, const EntryFacts& facts, const std::string& utf8Name) {
    if (!fs::is_regular_file(facts.status)) Fail(path, "not a regular file");
    InputItem item;
    item.source = path;
    item.unicodeName = NameOf(path, utf8Name);
    item.size = facts.size;
    if (item.size >= static_cast<std::uint64_t>(MaxProgramFileSize)) Fail(path, "2 GiB or larger; the format holds less");
    item.attributes = AttributesOf(facts.status);
    item.date = DateOf(path, facts.modified);
    Insert(std::move(item));
  }

  // The stored Name of the input at path; a refusal names the path.
  std::string NameOf(const fs::path& path, const std::string& utf8Name) {
    try {
      return StoredName(utf8Name);
    } catch (ToolError& error) {
      error.NameFile(Utf8FromPath(path));
      throw;
    }
  }

  long double DateOf(const fs::path& path, fs::file_time_type time) {
    const std::optional<long double> days = DayCountFromFileTime(time, rules_.dates);
    if (!days) Fail(path, "its date cannot be expressed in local time");
    return *days;
  }

  // Hard links and other paths to the output count as the output; an output that is not
  // there yet is none of them (asked once, not for every input). facts: of path, a link
  // followed or not.
  bool IsOutput(const fs::path& path, const EntryFacts& facts) const {
    if (!outputExists_) return false;
#ifndef _WIN32
    if (!fs::is_symlink(facts.status)) return facts.device == output_.device && facts.inode == output_.inode;
#endif
    std::error_code error;
    return fs::equivalent(path, rules_.output, error) && !error;
  }

  void Insert(InputItem item) {
    // try_emplace leaves item as it is when the key is taken: the message below needs it.
    const auto [it, inserted] = items_.try_emplace(WindowsNameKey(item.unicodeName, Utf8CodePage), std::move(item));
    if (!inserted) {
      throw ToolError("two inputs would be one file on Windows: " + it->second.unicodeName + " (" +
                      Utf8FromPath(it->second.source) + ") and " + item.unicodeName + " (" +
                      Utf8FromPath(item.source) + ")");
    }
  }

  // A file X and a Name below a folder x\ cannot both be made on Windows.
  void RefuseFilesThatAreFolders() const {
    for (const auto& [key, item] : items_) {
      for (std::size_t end = key.find(U'\\'); end != std::u32string::npos; end = key.find(U'\\', end + 1)) {
        const auto file = items_.find(key.substr(0, end));
        if (file != items_.end() && !file->second.directory) {
          throw ToolError(file->second.unicodeName + " (" + Utf8FromPath(file->second.source) +
                          ") is a file, but on Windows it would be the folder of " + item.unicodeName);
        }
      }
    }
  }

  int codePage_;
  const InputRules& rules_;
  bool outputExists_ = false;
  EntryFacts output_;  // what the output's path leads to, when it exists
  fs::path inputFolder_;           // canonical: the input folder being walked
  std::vector<fs::path> walked_;   // canonical folders walked below it, links followed
  std::vector<std::string> links_;  // refused: "path -> target"
  std::map<std::u32string, InputItem> items_;
};

char32_t UpperCase(char32_t letter) {
  if (letter < 0x80) return static_cast<char32_t>(AsciiUpper(static_cast<char>(letter)));
  const auto* end = std::end(UpperCasePairs);
  const auto* pair = std::lower_bound(std::begin(UpperCasePairs), end, letter,
                                      [](const auto& p, char32_t c) { return p.letter < c; });
  return pair != end && pair->letter == letter ? pair->upper : letter;
}

// Classic names for UTF-8 names, one component at a time (AssignClassicNames).
class ClassicNamer {
 public:
  explicit ClassicNamer(int codePage) : codePage_(codePage) {}

  std::string ClassicName(std::string_view unicodeName) {
    std::string classic;
    for (std::size_t start = 0; start <= unicodeName.size();) {
      std::size_t end = unicodeName.find('\\', start);
      if (end == std::string_view::npos) end = unicodeName.size();
      const std::string_view path = unicodeName.substr(0, end);
      const std::string_view component = unicodeName.substr(start, end - start);
      if (!classic.empty() || start > 0) classic += '\\';
      classic += component.empty() ? std::string() : ClassicComponent(path, component, classic);
      start = end + 1;
    }
    return classic;
  }

 private:
  // The classic form of the last component of path (a UTF-8 path), below parent (classic).
  std::string ClassicComponent(std::string_view path, std::string_view component, const std::string& parent) {
    if (const auto known = chosen_.find(std::string(path)); known != chosen_.end()) return known->second;
    std::optional<std::string> candidate;
    const bool ascii = std::all_of(component.begin(), component.end(), [](char c) { return c > 0; });
    if (codePage_ != Utf8CodePage || ascii) {
      if (const std::optional<Text> converted = Utf8ToCodePage(component, codePage_);
          converted && IsSafeEntryName(*converted, codePage_)) {
        candidate = std::string(*converted);
      }
    }
    for (std::uint32_t attempt = 0;; ++attempt) {
      const std::string name = candidate ? *candidate : StandIn(path, component, attempt);
      candidate.reset();
      const auto [owner, inserted] = owners_.emplace(WindowsNameKey(parent + name, codePage_), std::string(path));
      if (inserted || owner->second == path) {
        chosen_.emplace(std::string(path), name);
        return name;
      }
    }
  }

  static std::string StandIn(std::string_view path, std::string_view component, std::uint32_t attempt) {
    std::string hashed(path);
    if (attempt > 0) hashed += '\0' + std::to_string(attempt);
    const std::uint32_t crc = Crc32(std::span(reinterpret_cast<const std::uint8_t*>(hashed.data()), hashed.size()));
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06X", static_cast<unsigned>(crc & 0xFFFFFF));
    return std::string("_u") + digits + Extension(component);
  }

  // ".txt": a dot and 1 to 8 ASCII letters or digits at the end, not the whole component.
  static std::string Extension(std::string_view component) {
    constexpr std::size_t MaxExtensionLength = 8;
    const std::size_t dot = component.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || component.size() - dot - 1 > MaxExtensionLength ||
        dot + 1 == component.size()) {
      return {};
    }
    const std::string_view extension = component.substr(dot + 1);
    const bool plain = std::all_of(extension.begin(), extension.end(), [](char c) {
      return (c >= '0' && c <= '9') || (AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z');
    });
    return plain ? "." + std::string(extension) : std::string();
  }

  int codePage_;
  // Looked up, never walked in order: hashed, as a tree of many long paths with one folder
  // in common compares that folder over and over.
  std::unordered_map<std::string, std::string> chosen_;      // UTF-8 path -> its last component's classic name
  std::unordered_map<std::u32string, std::string> owners_;  // classic path, as Windows compares -> its UTF-8 path
};

}  // namespace

std::u32string WindowsNameKey(std::string_view name, int codePage) {
  const std::string utf8(CodePageToUtf8(name, codePage));
  std::u32string key, component;
  const auto flush = [&] {
    const std::size_t kept = component.find_last_not_of(U". ");
    if (kept != std::u32string::npos) {
      if (!key.empty()) key += U'\\';
      key.append(component, 0, kept + 1);
    }
    component.clear();
  };
  for (std::size_t next = 0; next < utf8.size();) {
    const std::optional<char32_t> code = NextCodePoint(utf8, next);
    if (code == U'\\') {
      flush();
    } else {
      component += UpperCase(code.value_or(U'\uFFFD'));
    }
  }
  flush();
  return key;
}

std::string StoredName(const std::string& utf8Name) {
  std::string name = utf8Name;
  std::replace(name.begin(), name.end(), '/', '\\');
  if (!IsUtf8(name)) throw ToolError("the name " + utf8Name + " is not valid UTF-8");
  if (!IsSafeUnicodeEntryName(name)) throw ToolError("the name " + utf8Name + " is not allowed in an archive (the stub would refuse it)");
  return name;
}

void AssignClassicNames(std::vector<InputItem>& items, int codePage) {
  ClassicNamer namer(codePage);
  for (InputItem& item : items) item.name = namer.ClassicName(item.unicodeName);
}

bool NeedsNameTable(const std::vector<InputItem>& items, int codePage) {
  return codePage == Utf8CodePage || std::any_of(items.begin(), items.end(), [&](const InputItem& item) {
           return CodePageToUtf8(item.name, codePage) != item.unicodeName;
         });
}

std::vector<InputItem> CollectInputs(const std::vector<std::string>& inputs, int codePage, const InputRules& rules) {
  Collector collector(codePage, rules);
  for (const std::string& input : inputs) collector.AddInput(input);
  return collector.Take();
}

}  // namespace lzsfx::tool
