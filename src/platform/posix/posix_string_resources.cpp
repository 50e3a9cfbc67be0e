// The string resources of the POSIX stub: a compiled-in table in place of the Windows
// string table, with the same ids and the same buffer rule as LoadStringA, and a slot in
// which the builder writes the installer's own texts.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/code_page.h"
#include "common/runtime_text.h"
#include "common/stub_layout.h"
#include "platform/posix/posix_overrides.h"
#include "platform/system.h"

// Strings 1 and 2, the archive offset and the announced features, which the builder
// overwrites in the linked program file (common/stub_layout.h). It finds each slot by the
// name of its ELF section, so a section holds the text and its zero and nothing else.
extern "C" __attribute__((section(".lzsfx_offset"), used))
const char lzsfx_archive_offset_slot[] = LZSFX_ARCHIVE_OFFSET_PLACEHOLDER;
extern "C" __attribute__((section(".lzsfx_features"), used))
const char lzsfx_feature_flags_slot[] = LZSFX_FEATURE_FLAGS_PLACEHOLDER;
// String 3, what this stub honours of an announcement; read by the builder alone.
extern "C" __attribute__((section(".lzsfx_reads"), used))
const char lzsfx_readable_features[] = LZSFX_READABLE_FEATURES;

// The installer's texts (lzsfx create --language, --texts), which replace the compiled-in
// ones, in the records of common/stub_layout.h. The bare stub's slot is all zeros. The
// builder finds it by its section's name, as the other slots.
extern "C" __attribute__((section(".lzsfx_texts"), used))
const unsigned char lzsfx_texts_slot[lzsfx::TextsSectionSize] = {};

namespace lzsfx::platform {
namespace {

// A slot's bytes as they are in the file now. The reads are volatile because the
// compiler sees a constant that the builder changes after linking.
template <std::size_t Size>
std::string SlotText(const char (&slot)[Size]) {
  const volatile char* bytes = slot;
  std::string text;
  for (std::size_t i = 0; i < Size && bytes[i] != '\0'; ++i) text += bytes[i];
  return text;
}

// The builder's text of id, in the ANSI code page. Records that would run past the slot
// end the search: the slot is read like any other part of a hostile file.
std::optional<std::string> InstallerText(unsigned id) {
  const volatile unsigned char* slot = lzsfx_texts_slot;
  for (std::size_t at = 0; at + TextRecordHead <= sizeof lzsfx_texts_slot;) {
    const unsigned recordId = slot[at] | slot[at + 1] << 8;
    const std::size_t length = slot[at + 2] | slot[at + 3] << 8;
    at += TextRecordHead;
    if (recordId == 0 || length > sizeof lzsfx_texts_slot - at) return std::nullopt;
    if (recordId == id) {
      std::string utf8(length, '\0');
      for (std::size_t i = 0; i < length; ++i) utf8[i] = static_cast<char>(slot[at + i]);
      return std::string(Utf8ToCodePageBestFit(utf8, AnsiCodePage()));
    }
    at += length;
  }
  return std::nullopt;
}

std::optional<std::string> CompiledInString(unsigned id) {
  if (id == ArchiveOffsetResource) return SlotText(lzsfx_archive_offset_slot);
  if (id == FeatureFlagsResource) return SlotText(lzsfx_feature_flags_slot);
  if (id == ReadableFeaturesResource) return SlotText(lzsfx_readable_features);
  if (std::optional<std::string> text = InstallerText(id)) return text;
  for (const RuntimeTextEntry& entry : AllRuntimeTexts) {
    if (static_cast<unsigned>(entry.id) == id) return std::string(ConvertedRuntimeText(entry.id));
  }
  return std::nullopt;
}

}  // namespace

Text LoadStringResource(unsigned id, std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  const std::optional<std::string>* replaced = ActiveOverrides != nullptr ? ActiveOverrides->StringResource(id) : nullptr;
  std::string text = (replaced != nullptr ? *replaced : CompiledInString(id)).value_or("");
  if (text.size() > bufferSize - 1) text.resize(bufferSize - 1);
  return Text(text);
}

}  // namespace lzsfx::platform
