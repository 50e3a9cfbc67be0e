// The folder that TempDirectory() gives on POSIX: chosen (and, where needed, made) once,
// then held open by its descriptor for the rest of the process, so that nothing that renames
// folders afterwards can redirect what the run does there. The write root of a run in it is
// taken from the held descriptor (posix_write_root.h), never by opening its path again, and
// the run's launch, configuration read and cleanup all walk from the write root.
//
// Where, in this order:
// - TMPDIR (when set and absolute, else /tmp) when it is the user's alone: owned by the user
//   and writable by no one else. It is used as it is.
// - Otherwise a new folder of the run's own (lzsfx-XXXXXX, mode 0700) made in the first of
//   TMPDIR (or /tmp), $XDG_RUNTIME_DIR and /tmp in which no one else can rename it: a folder
//   owned by the user or by root that others may write into only with the sticky bit set.
// A TMPDIR that others may write into without the sticky bit, or that another user owns, is
// passed over with a line on the standard error; when no place is left, nothing is chosen and
// the user is told why. Each folder is judged on its open descriptor, not on its path.
#pragma once

#include <string>

namespace lzsfx::platform::detail {

struct TemporaryFolder {
  std::string path;   // POSIX path with its trailing '/'
  std::string windowsPath;  // the same in the core's form
  int folder = -1;    // the folder itself, held
  int parent = -1;    // the folder it was made in, held; -1 when TMPDIR is used as it is
  std::string name;   // its name in parent
};

// The folder for the current TMPDIR, chosen at the first call (and again when TMPDIR has
// changed since); nullptr when there is no safe place.
const TemporaryFolder* ChooseTemporaryFolder();

// The folder chosen last, without choosing one; nullptr when there is none.
const TemporaryFolder* ChosenTemporaryFolder();

// Removes the folder chosen last when it was made for the run and is empty: from the folder
// it was made in, only while its name there still leads to the held folder itself. It is
// then no longer held (nullptr from ChosenTemporaryFolder).
void RemoveTemporaryFolderIfEmpty();

}  // namespace lzsfx::platform::detail
