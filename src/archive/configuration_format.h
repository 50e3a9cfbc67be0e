// The configuration entry, the catalog's last entry: INI text that the stub reads with the
// system's profile reader after extracting it, and that the builder writes. Both sides take
// the section, the keys, the limits of a value and the on/off rule from here.
//
//   [VESK Configuration]      one section; lines end in CR LF, an empty line ends the text
//   UseDirs=1                 the four options, each off only for exactly "0"
//   OverWrite=1               (any other value, a missing key included, leaves it on)
//   Attributes=1
//   FileDate=1
//   Executable=setup.exe      the program to start, relative to the destination
//   Parameters=/lang=cs <AD>  appended after one blank, only with an Executable
#pragma once

#include <cstddef>
#include <string_view>

namespace lzsfx {

inline constexpr char ConfigurationSection[] = "VESK Configuration";
inline constexpr char ConfigurationLineEnd[] = "\r\n";

inline constexpr char ExecutableKey[] = "Executable";
inline constexpr char ParametersKey[] = "Parameters";
inline constexpr char UseDirsKey[] = "UseDirs";
inline constexpr char OverWriteKey[] = "OverWrite";
inline constexpr char AttributesKey[] = "Attributes";
inline constexpr char FileDateKey[] = "FileDate";

// Keys of our own, which older stubs ignore; each is off unless its value is given and
// not "0", so a configuration without them runs as it always did.
inline constexpr char SubfolderKey[] = "Subfolder";  // extract into a new folder of the run's own
inline constexpr char WaitKey[] = "Wait";            // wait for the program, end with its exit code
inline constexpr char CleanupKey[] = "Cleanup";      // with Wait: afterwards remove what was extracted
// With the name table (name_table.h) the text is UTF-16 after its byte-order mark, and the
// stub reads these in place of Executable and Parameters, which keep the classic names
// for older stubs.
inline constexpr char UnicodeExecutableKey[] = "UnicodeExecutable";
inline constexpr char UnicodeParametersKey[] = "UnicodeParameters";

// The stub reads each value into a buffer of this many bytes (UTF-16 units with the name
// table), terminating zero included,
// so a longer value would be cut; the builder refuses one instead. A value holds no line
// break, which would end it early.
inline constexpr std::size_t ConfigValueBufferSize = 260;
inline constexpr std::size_t MaxConfigValueLength = ConfigValueBufferSize - 1;  // bytes

inline constexpr std::string_view OptionOffText = "0";
inline constexpr std::string_view OptionOnText = "1";

// The placeholders that the stub expands in the launch command (Executable, a blank and
// Parameters), each with a folder of the user's system: the installer's own folder, the
// Windows folder, the system folder, the temporary folder, and <ED>, ours: the folder the
// entries went to (the run's own with Subfolder, else <TD>). Letter case does not matter,
// and only the first occurrence of each is expanded. (Arrays, not views: the stub then has no
// pointers to them to relocate.)
inline constexpr char LaunchPlaceholders[][sizeof "<AD>"] = {"<AD>", "<WD>", "<SD>", "<TD>", "<ED>"};

// "false", "no", "00" and the empty text all leave an option on.
constexpr bool IsOptionOn(std::string_view value) { return value != OptionOffText; }

constexpr std::string_view OptionText(bool on) { return on ? OptionOnText : OptionOffText; }

}  // namespace lzsfx
