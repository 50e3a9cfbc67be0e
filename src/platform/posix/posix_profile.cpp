// GetPrivateProfileStringA for one value, over a file that is read afresh on every call.
// The rules, as the Win32 call applies them:
// - Lines end at LF; blanks (space, tab, CR, VT, FF and ^Z) around a line are dropped.
// - A line that starts with '[' and holds a ']' opens a section, named by the text
//   between the '[' and the last ']' without the blanks around it ("[ a ]" is "a").
//   Lines before the first section belong to no section that can be asked for.
// - Any other line is a key: the text before its first '=' with the blanks before the
//   '=' dropped, and the value after it with the leading blanks dropped. A line without
//   '=' is a key without value, which gives the default. There are no comments: a line
//   ";x=1" is simply a key named ";x".
// - The section and key asked for are trimmed of blanks and compared without regard to
//   the case of ASCII letters. Only the first section of the name counts (a repeated
//   section is never read), and in it the first key of the name.
// - The value found, or the default, loses one pair of matching enclosing quotes (' or ")
//   and is cut to bufferSize - 1 characters. The default first loses its trailing spaces.
// - A file that starts with a UTF-8 or UTF-16 (little-endian) byte-order mark is read in
//   that encoding and converted to the ANSI code page; any other file is ANSI text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "common/ascii_text.h"
#include "common/code_page.h"
#include "common/utf16_text.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/posix_write_root.h"
#include "platform/system.h"

namespace lzsfx::platform {
namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::size_t ReadChunkSize = 4096;  // bytes

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1A'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Below the write root the file is reached from the root's descriptor and never through a
// link, as every write there is: the configuration read is the one the run wrote.
int OpenProfile(const std::string& path) {
  const std::string posixPath = detail::ToPosixPath(path);
  detail::PlaceBelowRoot place;
  switch (detail::ExtractionRoot().Find(posixPath, place)) {
    case detail::Placement::Found:
      return openat(place.Folder(), place.Name(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    case detail::Placement::Refused:
      return -1;
    case detail::Placement::OutsideRoot:
      break;
  }
  return open(posixPath.c_str(), O_RDONLY | O_CLOEXEC);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int descriptor = OpenProfile(path);
  if (descriptor < 0) return std::nullopt;
  struct stat status;
  std::optional<std::string> content;
  if (fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode)) {
    content.emplace();
    char chunk[ReadChunkSize];
    ssize_t got;
    while ((got = read(descriptor, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
      if (got > 0) content->append(chunk, static_cast<std::size_t>(got));
    }
  }
  close(descriptor);
  return content;
}

std::string AsAnsiText(std::string content) {
  const std::string_view text = content;
  if (text.starts_with(Utf8Mark)) return detail::Utf8ToAnsi(text.substr(Utf8Mark.size()));
  if (text.starts_with(Utf16LittleEndianMark)) {
    return detail::Utf8ToAnsi(Utf8FromUtf16LittleEndian(text.substr(Utf16LittleEndianMark.size())));
  }
  return content;
}

// The value of the first key of the name in the first section of the name; nullopt when
// there is no such section or key, or the key has no '='.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = false, sectionSeen = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;

    const std::size_t close = line.rfind(']');
    if (line.front() == '[' && close != std::string_view::npos) {
      if (inSection) return std::nullopt;  // the first section of the name had no such key
      const std::string_view name = Trim(line.substr(1, close - 1));
      inSection = !sectionSeen && !name.empty() && EqualIgnoringAsciiCase(name, section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find('=');
    const std::string_view name = Trim(line.substr(0, equals));
    if (!EqualIgnoringAsciiCase(name, key)) continue;
    if (equals == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(equals + 1));
  }
  return std::nullopt;
}

std::string_view WithoutEnclosingQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string_view WithoutTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

Text ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::string_view file,
                              std::size_t bufferSize) {
  const std::string_view sectionName = Trim(section), keyName = Trim(key);
  if (bufferSize == 0 || keyName.empty()) return {};  // no key asked for: nothing, as Win32 gives
  std::string_view result = WithoutTrailingSpaces(defaultValue);
  std::string text;
  if (auto content = ReadWholeFile(std::string(file))) text = AsAnsiText(std::move(*content));
  if (const auto value = FindValue(text, sectionName, keyName)) result = *value;
  result = WithoutEnclosingQuotes(result);
  return Text(result.substr(0, bufferSize - 1));
}

}  // namespace lzsfx::platform
