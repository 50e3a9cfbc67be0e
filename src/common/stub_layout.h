/* The stub's layout constants, shared by the stub and the builder: the string resources
   that the builder patches in a copy of the stub before it appends the archive, and the
   ELF sections that hold them in the POSIX stub. The resource compiler reads the two
   macros (stub.rc); C++ reads the rest.

   String 1, the archive offset: nine decimal digits.
   String 2, the announced features: eight hexadecimal digits, a mask of InstallerFeature.
   What a stub must rely on (that a record exists, that names have a Unicode table, that
   the command line is read) is announced here, before the archive, so that a cut or
   zero-filled tail cannot switch it off. A fresh stub announces nothing.
   String 3, the features the stub can honour, in the same form: written when the stub is
   built and only read by the builder, which announces nothing a stub cannot honour. A stub
   without it honours the integrity record when it has string 2, and nothing otherwise.
   The POSIX stub's texts (lzsfx create --language, --texts), which the Windows stub keeps
   in its dialog template and string table, lie in the ELF section .lzsfx_texts: records of
   a 16-bit little-endian string id (common/stub_texts.h), a 16-bit little-endian length and
   that many bytes of UTF-8, ended by the id 0. The bare stub's section is all zeros, and
   it shows its compiled-in texts. */
#ifndef LZSFX_STUB_LAYOUT_H
#define LZSFX_STUB_LAYOUT_H

#define LZSFX_ARCHIVE_OFFSET_PLACEHOLDER "000000000"
#define LZSFX_FEATURE_FLAGS_PLACEHOLDER "00000000"
/* What every stub of this version honours: the integrity record and the name table. */
#define LZSFX_READABLE_FEATURES "00000003"

/* The Windows stub's overwrite question: its dialog template's id and the ids of its
   controls, which the builder finds to change their texts. The buttons' ids are the
   answers (IDYES 6, IDNO 7, IDCANCEL 2, which Escape and the close box give too, and two
   of ours for the answers for all). */
#define LZSFX_QUESTION_DIALOG 1
#define LZSFX_QUESTION_TEXT 1
#define LZSFX_QUESTION_YES 6
#define LZSFX_QUESTION_NO 7
#define LZSFX_QUESTION_CANCEL 2
#define LZSFX_QUESTION_YES_TO_ALL 14
#define LZSFX_QUESTION_NO_TO_ALL 15

#ifndef RC_INVOKED
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lzsfx {

inline constexpr unsigned ArchiveOffsetResource = 1;
inline constexpr int ArchiveOffsetDigits = 9;
inline constexpr const char* ArchiveOffsetPlaceholder = LZSFX_ARCHIVE_OFFSET_PLACEHOLDER;
inline constexpr const char* ArchiveOffsetSectionName = ".lzsfx_offset";

inline constexpr unsigned FeatureFlagsResource = 2;
inline constexpr int FeatureFlagsDigits = 8;
inline constexpr const char* FeatureFlagsPlaceholder = LZSFX_FEATURE_FLAGS_PLACEHOLDER;
inline constexpr const char* FeatureFlagsSectionName = ".lzsfx_features";

inline constexpr unsigned ReadableFeaturesResource = 3;
inline constexpr const char* ReadableFeaturesSectionName = ".lzsfx_reads";

inline constexpr const char* TextsSectionName = ".lzsfx_texts";
inline constexpr std::size_t TextsSectionSize = 4096;
inline constexpr std::size_t TextRecordHead = 4;  // bytes: the id and the length
// The longest text a stub shows, in bytes and the zero: the Windows stub's LoadStringA
// buffer, and the POSIX stub's, which takes its help in one text.
inline constexpr std::size_t WindowsTextBufferSize = 256;
inline constexpr std::size_t PosixTextBufferSize = 1024;

enum InstallerFeature : std::uint32_t {
  FeatureIntegrityRecord = 0x1,  // the archive ends in an integrity record
  FeatureUnicodeNames = 0x2,     // the archive carries a table of UTF-8 names
  FeatureCommandLine = 0x4,      // the stub reads its command line
};
inline constexpr std::uint32_t KnownFeatures = FeatureIntegrityRecord | FeatureUnicodeNames | FeatureCommandLine;

// The mask of an announcement text: exactly eight hexadecimal digits (either case) naming
// only features this program knows; anything else is nullopt, a damaged announcement.
constexpr std::optional<std::uint32_t> ParseFeatureFlags(std::string_view text) {
  if (text.size() != FeatureFlagsDigits) return std::nullopt;
  std::uint32_t flags = 0;
  for (const char c : text) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else return std::nullopt;
    flags = (flags << 4) | digit;
  }
  if ((flags & ~KnownFeatures) != 0) return std::nullopt;
  return flags;
}

// The announcement text of a mask: eight upper-case hexadecimal digits and a zero.
constexpr std::array<char, FeatureFlagsDigits + 1> FeatureFlagsText(std::uint32_t flags) {
  std::array<char, FeatureFlagsDigits + 1> text{};
  for (int i = FeatureFlagsDigits - 1; i >= 0; --i, flags >>= 4) {
    text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[flags & 0xF];
  }
  return text;
}

}  // namespace lzsfx
#endif

#endif
