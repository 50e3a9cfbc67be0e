// The files that go into an installer: the INPUT arguments of `lzsfx create` walked into a
// list of items with their stored Names, sizes, dates and attributes.
//
// Naming: a file given as INPUT is stored under its own name; a folder given as INPUT
// contributes its contents, stored relative to the folder (the folder's own name is not
// stored). Names use '\'. Each item has its Name as the file system gives it, in UTF-8
// (for the name table, name_table.h), and a classic Name for the catalog: the same in the
// archive's code page where the code page holds it, else an ASCII stand-in (ClassicNames).
// Folders without files are stored as Names ending in '\'. The list is sorted by UTF-8 Name
// (byte order), so the same tree always gives the same archive.
//
// Refused with ToolError, before anything is written: an input that does not exist or
// cannot be read, a file name that is not valid in the system's encoding (UTF-8 on POSIX,
// UTF-16 on Windows), a Name the stub would refuse (IsSafeEntryName), two Names that
// Windows takes for one (WindowsNameKey), a file whose
// Name is also a folder of another Name, a file of 2 GiB or more, special files.
//
// Symbolic links inside an input folder are refused, all of them named with their targets
// in one message, unless LinkPolicy::Follow: then what a link leads to is stored under the
// link's name (a folder's contents too, each folder walked once, so that links cannot make
// the walk loop or grow), with a warning for every target outside the input folder. An
// input named on the command line is followed whatever the policy: the publisher named it.
//
// The output never replaces a file the build would store: when it is among the inputs (a
// file in an input folder, or a hard link to one) it is left out if it is a previous build
// (OutputAmongInputs::LeaveOut, the caller knows) and refused otherwise; given as an input
// itself it is always refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_date.h"

namespace lzsfx::tool {

struct InputItem {
  std::filesystem::path source;   // where the bytes come from
  std::string name;               // classic Name, in the archive's code page (or its stand-in)
  std::string unicodeName;        // the Name in UTF-8, as the file system gave it; for messages too
  bool directory = false;         // an empty folder: Name ends in '\', no data
  std::uint64_t size = 0;         // bytes
  long double date = 0;           // local day count (files/file_date.h)
  std::int32_t attributes = 0;    // Windows attribute bits
};

// Takes a warning: something the build does although the user probably did not mean it.
using WarningSink = std::function<void(const std::string& warning)>;

enum class LinkPolicy { Refuse, Follow };
enum class OutputAmongInputs { LeaveOut, Refuse };

struct InputRules {
  std::filesystem::path output;
  OutputAmongInputs outputAmongInputs = OutputAmongInputs::Refuse;
  LinkPolicy links = LinkPolicy::Refuse;
  DatePolicy dates;
  WarningSink warn = [](const std::string&) {};
};

std::vector<InputItem> CollectInputs(const std::vector<std::string>& inputs, int codePage, const InputRules& rules);

// A UTF-8 Name with '\' (or '/') separators as it is stored: with '\', checked that the
// stub accepts it as UTF-8; throws ToolError naming the problem otherwise.
std::string StoredName(const std::string& utf8Name);

// The classic Name of every item, from its UTF-8 Name, component by component: the
// component in codePage where it converts exactly and stays a safe Name there; otherwise
// "_u" with six hexadecimal digits of the CRC-32 of the UTF-8 path up to that component,
// and the component's extension when that is a dot and 1 to 8 ASCII letters or digits
// ("_u3F8A2C.txt"). Code page 65001 holds no classic name but ASCII. A stand-in that would
// meet another classic Name as Windows compares them takes the next CRC (of the path
// followed by a NUL and a count). So every folder keeps one classic name for all its
// entries, and no two classic Names land on one file.
void AssignClassicNames(std::vector<InputItem>& items, int codePage);

// True when some item's classic Name is not its UTF-8 Name in codePage: only the name
// table can then give its Name.
bool NeedsNameTable(const std::vector<InputItem>& items, int codePage);

// A stored Name (in codePage, '\'-separated) as Windows compares names: each component
// without the trailing dots and blanks that Windows drops, every letter in upper case as
// the file system folds it, empty components and a leading '\' left out. Names with equal
// keys land on the same file. Windows folds the UTF-16 units of a name one at a time with
// its upcase table; Unicode's simple upper-case mapping of the Basic Multilingual Plane
// stands for it here (upper_case_pairs.inc), so characters beyond that plane have no case,
// as for Windows. Two forms of one text (composed, NFC, and decomposed, NFD) stay two names,
// as they are for Windows.
std::u32string WindowsNameKey(std::string_view name, int codePage);

}  // namespace lzsfx::tool
