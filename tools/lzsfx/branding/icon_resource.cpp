/*
 * Turns an .ico file into the resources Windows reads an executable's icon from: each image
 * becomes an RT_ICON numbered from 1, and one RT_GROUP_ICON with id 1 repeats the file's directory
 * with those numbers. PutIcon checks the header and the directory's size before touching the tree,
 * then each image's bounds as it goes. DescribeIcon reads the first group back for listing.
 */
#include "branding/icon_resource.h"

#include <algorithm>
#include <iterator>

#include "branding/resource_bytes.h"

namespace lzsfx::tool {
namespace {

constexpr std::uint16_t IconGroupId = 1;
constexpr std::size_t MaxIconImages = 64;

}  // namespace

void PutIcon(ResourceTree& resources, std::span<const std::uint8_t> icoFile) {
  // The file header is 6 bytes and each directory entry 16; an entry's first 8 bytes describe the
  // image, then its 32-bit size and 32-bit offset follow.
  constexpr std::size_t HeaderSize = 6, EntrySize = 16, EntryHeadSize = 8;
  ResourceCursor in(icoFile);
  const std::uint16_t reserved = in.U16(), type = in.U16(), count = in.U16();
  constexpr std::uint8_t PngSignature[] = {0x89, 'P', 'N', 'G'};
  if (icoFile.size() >= sizeof PngSignature && std::equal(std::begin(PngSignature), std::end(PngSignature), icoFile.begin())) {
    throw ToolError("a PNG image, not an icon file (.ico): convert it first, e.g. convert logo.png -define icon:auto-resize logo.ico");
  }
  if (!in.Ok() || reserved != 0 || type != 1) throw ToolError("not an icon file (.ico)");
  if (count == 0 || count > MaxIconImages) throw ToolError("an icon file must hold 1 to 64 images, not " + std::to_string(count));
  // For example, 3 images need at least 6 + 3 × 16 = 54 bytes.
  if (icoFile.size() < HeaderSize + EntrySize * count) throw ToolError("the icon file ends inside its directory");

  // Icons the stub had are dropped so that none of their ids or groups remain beside the new ones.
  resources.RemoveType(RtGroupIcon);
  resources.RemoveType(RtIcon);
  // The group repeats each directory entry, with the image's resource id in place of its offset.
  ResourceWriter group;
  group.U16(0);
  group.U16(1);
  group.U16(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t entry = HeaderSize + EntrySize * i;
    ResourceCursor sizes(icoFile, entry + EntryHeadSize);
    const std::uint32_t size = sizes.U32(), offset = sizes.U32();
    // Checking offset first keeps size - offset from wrapping, and comparing size against the rest
    // avoids overflow in offset + size.
    if (size == 0 || offset > icoFile.size() || size > icoFile.size() - offset) {
      throw ToolError("icon image " + std::to_string(i + 1) + " lies outside the file");
    }
    const auto id = static_cast<std::uint16_t>(i + 1);
    resources.Put(ResourceItem{{RtIcon, false, {}}, {id, false, {}}, LanguageNeutral, 0,
                               {icoFile.begin() + offset, icoFile.begin() + offset + size}, 0});
    // A group entry keeps the 8 image bytes, the 32-bit size and a 16-bit id in place of the
    // offset: 14 bytes instead of 16.
    group.Bytes(icoFile.subspan(entry, EntryHeadSize));
    group.U32(size);
    group.U16(id);
  }
  resources.Put(ResourceItem{{RtGroupIcon, false, {}}, {IconGroupId, false, {}}, LanguageNeutral, 0, group.Take(), 0});
}

std::optional<std::string> DescribeIcon(const ResourceTree& resources) {
  std::vector<std::string> sizes;
  for (const ResourceItem& item : resources.Items()) {
    if (!(item.type == ResourceKey{RtGroupIcon, false, {}})) continue;
    // Skips the group header's reserved and type words to reach its count.
    ResourceCursor in(item.data, 4);
    const std::uint16_t count = in.U16();
    for (std::uint16_t i = 0; i < count && in.Ok(); ++i) {
      const std::uint16_t size = in.U16();
      in.Skip(12);
      if (!in.Ok()) break;
      // The width and height bytes read as one word: low byte width, high byte height, 0 meaning
      // 256, so 0x2010 gives 16x32 and 0x0000 gives 256x256.
      const unsigned width = (size & 0xFF) ? (size & 0xFF) : 256, height = (size >> 8) ? (size >> 8) : 256;
      sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
    }
    std::string line = "icon: " + std::to_string(sizes.size()) + " images";
    // The sizes follow the count in parentheses, separated by commas.
    for (std::size_t i = 0; i < sizes.size(); ++i) line += (i ? ", " : " (") + sizes[i] + (i + 1 == sizes.size() ? ")" : "");
    // Only the first group found is described.
    return line;
  }
  return std::nullopt;
}

}  // namespace lzsfx::tool
