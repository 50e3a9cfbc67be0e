// The run-time texts that reach the user, kept once in src/common/runtime_texts.h
// (which the Windows string table includes too) and handed out in the ANSI code page.
#pragma once

#include "common/text.h"

namespace lzsfx {

enum class RuntimeTextId : unsigned {
  InvalidInteger = 65408,    // "'%s' nie je platná integer hodnota"
  InvalidFloat = 65409,      // "'%s' nie je platná floating point hodnota"
  OutOfMemory = 65415,       // "Mimo paměť"
  FailureReport = 65438,     // "Výjimka %s v modulu %s na %p.\n%s%s"
  FailureCaption = 65439,    // "Chyba aplikace"
  // The stub's own message boxes, translatable like the texts above.
  ErrorCaption = 100,           // "Error" (the archive-open and launch messages)
  ArchiveOpenError = 101,       // "Error opening archive file.\r\nThe file %s cannot be opened for reading."
  LaunchError = 102,            // "The program could not be started:\r\n%s"
  InvalidArchive = 103,         // "This is not a valid archive"
  InvalidArchiveCaption = 104,  // "Archive read error"
  OverwriteQuestion = 105,      // "%s exists. Overwrite?"
  OverwriteCaption = 106,       // "File Exists"
};

// Every text, for a string table made of them.
inline constexpr RuntimeTextId AllRuntimeTextIds[] = {
    RuntimeTextId::InvalidInteger,   RuntimeTextId::InvalidFloat,          RuntimeTextId::OutOfMemory,
    RuntimeTextId::FailureReport,    RuntimeTextId::FailureCaption,        RuntimeTextId::ErrorCaption,
    RuntimeTextId::ArchiveOpenError, RuntimeTextId::LaunchError,           RuntimeTextId::InvalidArchive,
    RuntimeTextId::InvalidArchiveCaption, RuntimeTextId::OverwriteQuestion, RuntimeTextId::OverwriteCaption,
};

// The text in code page 1250, as stored in the resources.
const char* RuntimeTextSource(RuntimeTextId id);

// The source text converted to AnsiCodePage(), as the system converts its string table.
Text ConvertedRuntimeText(RuntimeTextId id);

// The text as the program shows it. The Windows stub loads it from its own string table
// (the system converts it, and an installer built with other texts shows those); every
// other program takes ConvertedRuntimeText. So it is defined by the program, not here:
// stub/win32_runtime_text.cpp for the Windows stub, common/runtime_text_default.cpp
// for every other program.
Text RuntimeText(RuntimeTextId id);

// The text with its one "%s" replaced by argument.
Text FormatRuntimeText(RuntimeTextId id, std::string_view argument);

}  // namespace lzsfx
