// The launch command's placeholders and the directories they stand for. "<AD>" is the
// directory of the running program file, "<WD>" the Windows directory, "<SD>" the system
// directory, "<TD>" the temporary directory and "<ED>" the folder that the entries went to
// (the run's own folder with Subfolder, else the same as <TD>); each ends with one '\'
// ('/' where the system writes paths so, see platform::UserVisiblePath).
// Matching ignores the case of ASCII letters only; only the first occurrence of each
// placeholder is replaced, in the order AD, WD, SD, TD, ED, each search running over the text
// as the earlier replacements left it; a directory is looked up only when it is needed.
#pragma once

#include "common/function_ref.h"
#include "common/text.h"
#include <string_view>

namespace lzsfx {

// Gives the directory text for one placeholder ("<AD>", "<WD>", "<SD>" or "<TD>").
using PlaceholderDirectory = FunctionRef<Text(std::string_view placeholder)>;

// Expands the placeholders with the directories of the running system; <ED> is
// extractionFolder (with its trailing '\'), or the temporary directory when it is empty.
Text ExpandPlaceholders(std::string_view command, std::string_view extractionFolder);

// Expands the placeholders with the directories that directoryFor gives.
Text ExpandPlaceholders(std::string_view command, PlaceholderDirectory directoryFor);

Text ApplicationDir();  // DirectoryPart of the program path
Text WindowsDir();      // with one '\' appended where it is missing
Text SystemDir();       // with one '\' appended where it is missing
Text TempDir();         // as the system reports it, with its trailing '\'

}  // namespace lzsfx
