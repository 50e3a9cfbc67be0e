// A folder that writes stay below, held open by its descriptor. Every write that changes
// something below it walks there from the folder's own descriptor, one component at a
// time, opening each folder with O_NOFOLLOW | O_DIRECTORY and acting on the last component
// with the *at calls, never following a link: a link planted anywhere on the way, or in
// place of the file, ends the write instead of leading it out of the folder, and nothing
// that renames folders meanwhile can redirect it. The stub's extraction (SetWriteRoot) and
// the builder's extract command (destination_folder.h) both write through one.
//
// The stub's root also holds the folders of the last walk open, so that the next path in
// the same folder is found without walking again: an entry's file is looked at, created,
// dated and given attributes, and thousands of entries share a folder. A held folder is
// used as the root itself is: through its descriptor, never by its path again, so renaming
// it and planting a link in its place redirects nothing; renaming needs the right to write
// where it goes, so a held folder moves only where whoever moves it could write anyway.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lzsfx::platform::detail {

enum class Placement {
  OutsideRoot,  // no root is set, or the path does not lie below it: used as it stands
  Refused,      // below the root, but a component is a link, no folder, missing, or
                // the path names the root itself
  Found,        // place holds the last component and its folder
};

class WriteRoot;

// The last component of a path below the root, and the open folder that holds it.
class PlaceBelowRoot {
 public:
  PlaceBelowRoot() = default;
  ~PlaceBelowRoot();
  PlaceBelowRoot(const PlaceBelowRoot&) = delete;
  PlaceBelowRoot& operator=(const PlaceBelowRoot&) = delete;

  int Folder() const { return folder_; }
  const char* Name() const { return name_.c_str(); }

 private:
  friend class WriteRoot;
  int folder_ = -1;
  bool ownsFolder_ = false;
  std::string name_;
};

class WriteRoot {
 public:
  enum class Walk { Anew, HoldFolders };
  explicit WriteRoot(Walk walk = Walk::Anew) : holdsFolders_(walk == Walk::HoldFolders) {}
  ~WriteRoot();
  WriteRoot(const WriteRoot&) = delete;
  WriteRoot& operator=(const WriteRoot&) = delete;

  // Opens the root (a POSIX path), replacing an earlier one; false when it cannot be
  // opened as a folder, and then every path below it is refused. The root itself may be
  // reached through links, as whoever chose it named it, except that the held temporary
  // folder (posix_temporary_folder.h), and a folder below it, is taken from its descriptor
  // and never opened by its path. The same root set again is kept as it is. An empty path
  // clears the root.
  bool Open(const std::string& posixPath);

  // Finds where posixPath lies below the root; every folder on the way must exist. When
  // a folder on the way cannot be entered errno says why: ELOOP for a link.
  Placement Find(const std::string& posixPath, PlaceBelowRoot& place) const;

  // The root's descriptor when posixPath names the root itself, else -1.
  int FolderNamed(const std::string& posixPath) const;

  // The root's path without a trailing '/'.
  const std::string& Path() const { return path_; }

  // Closes the held folders (after a folder below the root was removed).
  void ForgetHeldFolders() const;

 private:
  struct HeldFolder {
    std::string name;
    int folder;
  };
  void Close();
  // Closes the held folders from depth on.
  void DropHeldFrom(std::size_t depth) const;

  std::string path_;
  int folder_ = -1;
  bool set_ = false;
  bool holdsFolders_;
  mutable std::vector<HeldFolder> held_;  // the folders of the last walk, outermost first
};

// The root of the stub's extraction, set by SetWriteRoot.
WriteRoot& ExtractionRoot();

}  // namespace lzsfx::platform::detail
