// How tests drive the POSIX layer instead of the system.
//
// Tests that run the core in-process install a SystemOverrides (tests/support/posix_test_hooks.h
// makes one); the layer asks it first and falls back to the system where it answers
// nothing. The shipped stub never installs one: what it keeps of this is one null pointer and
// its checks, so that the tests run this very code rather than a copy of it.
//
// Programs that run as separate processes (the host stub in end-to-end tests) are driven
// through the environment instead:
//   LZSFX_MESSAGEBOX_ANSWERS  comma list of ok, yes, no, cancel, yes-to-all, no-to-all,
//                             none: the answers of the boxes shown, one consumed per box
//                             in order; "none" and a list that has run out give 0 (the
//                             box could not be shown).
//   LZSFX_MESSAGEBOX_LOG      file to which each box appends one line in UTF-8:
//                             style (0x%X) TAB caption TAB text TAB result (decimal),
//                             where backslash, tab, CR and LF in the texts are written
//                             as \\, \t, \r and \n.
//   LZSFX_LAUNCH_LOG          file to which each launch appends one line in UTF-8:
//                             the command line TAB the program found (empty if none)
//                             TAB 1 if started, else 0; escaped as above.
//   LZSFX_CODEPAGE            the ANSI code page (default 1252; 65001 passes UTF-8 through).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lzsfx::platform {

// Texts cross this interface as they cross the seam: byte strings in the ANSI code page.
class SystemOverrides {
 public:
  // The Windows-style path ProgramPath() reports; nullptr: the running program's.
  virtual const std::string* ProgramPath() const = 0;
  // The Windows-style text TempDirectory() reports; nullptr: the folder the layer chooses.
  virtual const std::string* TempDirectory() const = 0;
  // String resource `id` as replaced: nullptr when it is not, an empty optional when it
  // was removed.
  virtual const std::optional<std::string>* StringResource(unsigned id) const = 0;
  // The answer the next message box takes; nullopt when answers are not scripted.
  virtual std::optional<int> NextMessageBoxAnswer() = 0;
  // Told of every box shown, with the result it gave.
  virtual void MessageBoxShown(unsigned style, std::string_view caption, std::string_view text, int result) = 0;
  // Asked before a program found for `commandLine` would start (`program` is empty when
  // none was found): true when the launch is recorded instead.
  virtual bool RecordLaunch(std::string_view commandLine, const std::string& program,
                            const std::vector<std::string>& arguments) = 0;

 protected:
  ~SystemOverrides() = default;
};

// The overrides in force; nullptr, the shipped stub's only value: the system answers.
extern SystemOverrides* ActiveOverrides;

}  // namespace lzsfx::platform
