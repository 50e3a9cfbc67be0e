/* The stub's texts: the one table from which the text ids (common/runtime_text.h), the
   Windows string table and dialog texts (stub.rc), the POSIX stub's compiled-in texts, the
   builder's text keys and its language check are all made. Plain preprocessor lists, so
   that the resource compiler reads them as the C++ compiler does.

   X(Key, Id, Text): Key is the name a texts file gives the text (lzsfx create --texts),
   Id its string id, Text the stub's own text as bytes of code page 1250 (octal escapes).
   The classic texts are Czech and Slovak and stay exactly so in the bare stub; the stub's
   own additions are English. A translation keeps every %-field of a text in its order. */
#ifndef LZSFX_STUB_TEXTS_H
#define LZSFX_STUB_TEXTS_H

/* The progress window's texts. Windows keeps them in the dialog template (the blanks pad
   the texts as the classic template did); the POSIX stub shows them, blanks trimmed, on
   its terminal, from its table under these ids. */
#define LZSFX_TEXT_CAPTION "Setup   "
#define LZSFX_TEXT_HEADING "Kopiruje se...                                                  "
#define LZSFX_TEXT_CANCEL_BUTTON "Konec "
#define LZSFX_WINDOW_TEXTS(X)                   \
  X(Caption, 110, LZSFX_TEXT_CAPTION)           \
  X(Heading, 111, LZSFX_TEXT_HEADING)           \
  X(CancelButton, 112, LZSFX_TEXT_CANCEL_BUTTON)

/* The overwrite question's window: Windows keeps its caption and buttons in the dialog
   template of the question (stub.rc); the POSIX stub asks on its terminal under the caption
   of its table. */
#define LZSFX_TEXT_OVERWRITE_CAPTION "File Exists"
#define LZSFX_TEXT_YES_BUTTON "Ano"
#define LZSFX_TEXT_YES_TO_ALL_BUTTON "Ano v\232em"
#define LZSFX_TEXT_NO_BUTTON "Ne"
#define LZSFX_TEXT_NO_TO_ALL_BUTTON "Ne v\232em"
#define LZSFX_TEXT_QUESTION_CANCEL_BUTTON "Storno"
#define LZSFX_QUESTION_CAPTION_TEXTS(X) X(OverwriteCaption, 106, LZSFX_TEXT_OVERWRITE_CAPTION)
#define LZSFX_QUESTION_BUTTON_TEXTS(X)                            \
  X(YesButton, 116, LZSFX_TEXT_YES_BUTTON)                        \
  X(YesToAllButton, 117, LZSFX_TEXT_YES_TO_ALL_BUTTON)            \
  X(NoButton, 118, LZSFX_TEXT_NO_BUTTON)                          \
  X(NoToAllButton, 119, LZSFX_TEXT_NO_TO_ALL_BUTTON)              \
  X(QuestionCancelButton, 120, LZSFX_TEXT_QUESTION_CANCEL_BUTTON)

/* The messages of both stubs, in both string tables. The first five are the run-time
   library's texts of the classic stub, under its ids; the others share the string block
   of the builder's strings 1 to 3 (ids 0 to 15), which keeps the Windows table at the
   classic stub's blocks. */
#define LZSFX_MESSAGE_TEXTS(X)                                                                              \
  X(InvalidInteger, 65408, "'%s' nie je platn\341 integer hodnota")                                       \
  X(InvalidFloat, 65409, "'%s' nie je platn\341 floating point hodnota")                                  \
  X(OutOfMemory, 65415, "Mimo pam\354\235")                                                               \
  X(FailureReport, 65438, "V\375jimka %s v modulu %s na %p.\n%s%s")                                       \
  X(FailureCaption, 65439, "Chyba aplikace")                                                              \
  X(ErrorCaption, 4, "Error")                                                                             \
  X(ArchiveOpenError, 5, "Error opening archive file.\r\nThe file %s cannot be opened for reading.")      \
  X(LaunchError, 6, "The program could not be started:\r\n%s")                                            \
  X(DamagedInstaller, 7,                                                                                  \
    "This installer is damaged or incomplete, probably cut short while it was downloaded or copied.\r\n"  \
    "Download it again, or ask its publisher for a new copy.")                                             \
  X(DamagedInstallerCaption, 8, "Damaged installer")                                                      \
  X(OverwriteQuestion, 9, "%s exists. Overwrite?")                                                        \
  X(DestinationRefused, 10, "Cannot unpack into \"%s\": it is no folder, it cannot be made, or others may change it.")

/* Only in the Windows stub: the help box of /? (the installer's command line). */
#define LZSFX_WINDOWS_TEXTS(X) \
  X(WindowsHelp, 11, "/S\tunattended\n/D=DIR\tfolder (last)\n/NOEXEC\tunpack only\n/CHECK\tcheck only\n/LOG=FILE\n-- ARGS\tfor the program")

/* Only in the POSIX stub: its --help, the answer to an option it does not know, and where
   the files of a run stay. */
#define LZSFX_POSIX_TEXTS(X)                                                                                \
  X(LinuxHelp, 113,                                                                                       \
    "Options:\n"                                                                                          \
    "  --help        show this help\n"                                                                    \
    "  --list        list the files, unpack nothing\n"                                                    \
    "  --check       check every file, write nothing\n"                                                   \
    "  --target DIR  unpack into DIR\n"                                                                   \
    "  --noexec      unpack only, start nothing\n"                                                        \
    "  --keep        keep the files after the program (no cleanup)\n"                                     \
    "  --quiet       no window, no question; messages to stderr\n"                                        \
    "  -- ARGS       pass ARGS to the program")                                                           \
  X(UnknownOption, 114, "%s: unknown option (--help lists the options)")                                   \
  X(FilesKeptIn, 115, "The unpacked files are in %s")

/* Every text of the table. */
#define LZSFX_STUB_TEXTS(X)                                                                         \
  LZSFX_WINDOW_TEXTS(X) LZSFX_QUESTION_CAPTION_TEXTS(X) LZSFX_QUESTION_BUTTON_TEXTS(X) LZSFX_MESSAGE_TEXTS(X) \
  LZSFX_WINDOWS_TEXTS(X) LZSFX_POSIX_TEXTS(X)

#endif
