/*
 * Reads and writes single strings of a PE string table, where each RtString resource holds 16
 * consecutive counted UTF-16 strings. PutString decodes the whole block that holds the id,
 * replaces one entry and re-encodes all sixteen, so the other fifteen keep their text. FindString
 * decodes the block and picks out the one entry.
 */
#include "branding/string_table.h"

#include <array>

#include "branding/resource_bytes.h"

namespace lzsfx::tool {
namespace {

constexpr unsigned StringsPerBlock = 16;

std::array<std::u16string, StringsPerBlock> DecodeStringBlock(std::span<const std::uint8_t> block) {
  std::array<std::u16string, StringsPerBlock> strings;
  if (block.empty()) return strings;  // a block that is being made
  ResourceCursor in(block);
  for (std::u16string& text : strings) {
    const std::uint16_t length = in.U16();
    // A length that runs past the bytes turns the cursor off, so a short block throws instead of
    // giving a cut-off string.
    for (std::uint16_t i = 0; i < length && in.Ok(); ++i) text.push_back(in.U16());
    if (!in.Ok()) throw ToolError("the stub's string table is damaged");
  }
  return strings;
}

std::vector<std::uint8_t> EncodeStringBlock(const std::array<std::u16string, StringsPerBlock>& strings) {
  ResourceWriter out;
  for (const std::u16string& text : strings) {
    // No terminator is written: each entry is its length word and that many UTF-16 units, so an
    // empty entry is a single zero word.
    out.U16(static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) out.U16(c);
  }
  return out.Take();
}

}  // namespace

void PutString(ResourceTree& resources, unsigned id, const std::u16string& text) {
  // Block ids start at 1: id 37 goes to block 37 / 16 + 1 = 3, at entry 37 % 16 = 5.
  const auto block = static_cast<std::uint16_t>(id / StringsPerBlock + 1);
  ResourceItem item;
  if (const ResourceItem* existing = resources.Find(RtString, block)) item = *existing;
  else item = ResourceItem{{RtString, false, {}}, {block, false, {}}, LanguageNeutral, 0, {}, 0};
  std::array<std::u16string, StringsPerBlock> strings = DecodeStringBlock(item.data);
  strings[id % StringsPerBlock] = text;
  item.data = EncodeStringBlock(strings);
  resources.Put(std::move(item));
}

std::optional<std::u16string> FindString(const ResourceTree& resources, unsigned id) {
  const ResourceItem* block = resources.Find(RtString, static_cast<std::uint16_t>(id / StringsPerBlock + 1));
  if (block == nullptr) return std::nullopt;
  return DecodeStringBlock(block->data)[id % StringsPerBlock];
}

}  // namespace lzsfx::tool
