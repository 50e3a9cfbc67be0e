#include "build/input_tree.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "archive/catalog_format.h"
#include "archive/entry_name.h"
#include "common/code_page.h"
#include "files/file_date.h"
#include "files/tool_files.h"
#include "platform/files.h"

namespace lzsfx::tool {
namespace {

namespace fs = std::filesystem;

#include "build/upper_case_pairs.inc"

void Fail(const fs::path& path, const std::string& problem) {
  throw ToolError(Utf8FromPath(path) + ": " + problem);
}

std::int32_t AttributesOf(const fs::file_status& status) {
  const bool writable = (status.permissions() & fs::perms::owner_write) != fs::perms::none;
  return static_cast<std::int32_t>(writable ? platform::AttributeArchive : platform::AttributeReadOnly);
}

class Collector {
 public:
  Collector(int codePage, const fs::path& output, const DatePolicy& dates)
      : codePage_(codePage), output_(output), dates_(dates) {}

  void AddInput(const std::string& input) {
    const fs::path path = PathFromArgument(input);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) Fail(path, "no such file or folder");
    if (fs::is_directory(status)) {
      AddFolderContents(path, "");
    } else {
      if (IsOutput(path)) Fail(path, "is the output itself");
      AddFile(path, status, Utf8FromPath(path.filename()));  // stored under its own name
    }
  }

  std::vector<InputItem> Take() {
    RefuseFilesThatAreFolders();
    std::vector<InputItem> items;
    for (auto& [key, item] : items_) items.push_back(std::move(item));
    std::sort(items.begin(), items.end(), [](const InputItem& a, const InputItem& b) { return a.name < b.name; });
    return items;
  }

 private:
  // Walks a folder in name order; prefix is the stored Name of the folder with its '\'.
  void AddFolderContents(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::directory_entry> children;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      children.push_back(*it);
    }
    if (error) Fail(folder, "cannot read the folder: " + error.message());
    std::sort(children.begin(), children.end());
    if (children.empty() && !prefix.empty()) AddEmptyFolder(folder, prefix);
    for (const fs::directory_entry& child : children) {
      if (IsOutput(child.path())) continue;  // an installer built before, into this folder
      const std::string fileName = Utf8FromPath(child.path().filename());
      // '\' separates the components of a stored Name; inside a POSIX file name it would split it.
      if (fileName.find('\\') != std::string::npos) Fail(child.path(), "a backslash in a file name cannot be stored");
      const std::string name = prefix + fileName;
      const fs::file_status link = child.symlink_status(error);
      const fs::file_status status = child.status(error);
      if (error) Fail(child.path(), "cannot read: " + error.message());
      if (fs::is_directory(status)) {
        if (fs::is_symlink(link)) Fail(child.path(), "a symbolic link to a folder is not followed; copy the folder");
        AddFolderContents(child.path(), name + "\\");
      } else {
        AddFile(child.path(), status, name);
      }
    }
  }

  void AddEmptyFolder(const fs::path& folder, const std::string& utf8Name) {
    InputItem item;
    item.source = folder;
    item.displayName = utf8Name;
    item.name = NameOf(folder, utf8Name);
    item.directory = true;
    item.attributes = static_cast<std::int32_t>(platform::AttributeDirectory);
    item.date = DateOf(folder);
    Insert(std::move(item));
  }

  void AddFile(const fs::path& path, const fs::file_status& status, const std::string& utf8Name) {
    if (!fs::is_regular_file(status)) Fail(path, "not a regular file");
    InputItem item;
    item.source = path;
    item.displayName = utf8Name;
    item.name = NameOf(path, utf8Name);
    std::error_code error;
    item.size = fs::file_size(path, error);
    if (error) Fail(path, "cannot read: " + error.message());
    if (item.size >= static_cast<std::uint64_t>(MaxProgramFileSize)) Fail(path, "2 GiB or larger; the format holds less");
    item.attributes = AttributesOf(status);
    item.date = DateOf(path);
    Insert(std::move(item));
  }

  // The stored Name of the input at path; a refusal names the path.
  std::string NameOf(const fs::path& path, const std::string& utf8Name) {
    try {
      return StoredName(utf8Name, codePage_);
    } catch (ToolError& error) {
      error.NameFile(Utf8FromPath(path));
      throw;
    }
  }

  long double DateOf(const fs::path& path) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error) Fail(path, "cannot read its date: " + error.message());
    const std::optional<long double> days = DayCountFromFileTime(time, dates_);
    if (!days) Fail(path, "its date cannot be expressed in local time");
    return *days;
  }

  // Hard links and other paths to the output count as the output.
  bool IsOutput(const fs::path& path) const {
    std::error_code error;
    return fs::equivalent(path, output_, error) && !error;
  }

  void Insert(InputItem item) {
    const auto [it, inserted] = items_.emplace(WindowsNameKey(item.name, codePage_), item);
    if (!inserted) {
      throw ToolError("two inputs would be one file on Windows: " + it->second.displayName + " (" +
                      Utf8FromPath(it->second.source) + ") and " + item.displayName + " (" +
                      Utf8FromPath(item.source) + ")");
    }
  }

  // A file X and a Name below a folder x\ cannot both be made on Windows.
  void RefuseFilesThatAreFolders() const {
    for (const auto& [key, item] : items_) {
      for (std::size_t end = key.find(U'\\'); end != std::u32string::npos; end = key.find(U'\\', end + 1)) {
        const auto file = items_.find(key.substr(0, end));
        if (file != items_.end() && !file->second.directory) {
          throw ToolError(file->second.displayName + " (" + Utf8FromPath(file->second.source) +
                          ") is a file, but on Windows it would be the folder of " + item.displayName);
        }
      }
    }
  }

  int codePage_;
  fs::path output_;
  DatePolicy dates_;
  std::map<std::u32string, InputItem> items_;
};

char32_t UpperCase(char32_t letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 'A';
  if (letter < 0x80) return letter;
  const auto* end = std::end(UpperCasePairs);
  const auto* pair = std::lower_bound(std::begin(UpperCasePairs), end, letter,
                                      [](const auto& p, char32_t c) { return p.letter < c; });
  return pair != end && pair->letter == letter ? pair->upper : letter;
}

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

std::string StoredName(const std::string& utf8Name, int codePage) {
  std::string portable = utf8Name;
  std::replace(portable.begin(), portable.end(), '/', '\\');
  const std::optional<Text> name = Utf8ToCodePage(portable, codePage);
  if (!name) {
    throw ToolError("the name " + utf8Name + " cannot be written in code page " + std::to_string(codePage) +
                    "; name the code page of the users' Windows with --codepage N (for example 1250 or 1251)");
  }
  if (!IsSafeEntryName(*name, codePage)) throw ToolError("the name " + utf8Name + " is not allowed in an archive (the stub would refuse it)");
  return std::string(*name);
}

std::vector<InputItem> CollectInputs(const std::vector<std::string>& inputs, int codePage, const fs::path& output,
                                     const DatePolicy& dates) {
  Collector collector(codePage, output, dates);
  for (const std::string& input : inputs) collector.AddInput(input);
  return collector.Take();
}

}  // namespace lzsfx::tool
