// The bytes of a resource as the branding reads and writes them: little-endian values being
// assembled, bounds-checked reads, and the small files (icon, texts) it takes them from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_order.h"

namespace lzsfx::tool {

// Little-endian bytes being assembled.
class ResourceWriter {
 public:
  void U16(std::uint32_t value) { Put(value, 2); }
  void U32(std::uint32_t value) { Put(value, 4); }
  void Text(std::u16string_view text) {
    for (char16_t c : text) U16(c);
    U16(0);
  }
  void Bytes(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void Align4() { out_.resize((out_.size() + 3) / 4 * 4, 0); }
  void SetU16(std::size_t at, std::size_t value) {
    out_[at] = static_cast<std::uint8_t>(value);
    out_[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  std::size_t Size() const { return out_.size(); }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  void Put(std::uint32_t value, int width) {
    out_.resize(out_.size() + static_cast<std::size_t>(width));
    StoreLittleEndian(value, &out_[out_.size() - static_cast<std::size_t>(width)], width);
  }
  std::vector<std::uint8_t> out_;
};

// Bounds-checked little-endian reads of a resource; Ok() turns false after any read
// outside it, and every later read gives 0.
class ResourceCursor {
 public:
  explicit ResourceCursor(std::span<const std::uint8_t> bytes, std::size_t position = 0) : bytes_(bytes), position_(position) {}
  std::uint16_t U16() {
    if (!Has(2)) return 0;
    const auto value = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    position_ += 2;
    return value;
  }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | (std::uint32_t{U16()} << 16);
  }
  std::u16string Text() {
    std::u16string text;
    while (ok_) {
      const char16_t c = U16();
      if (c == 0 || !ok_) break;
      text.push_back(c);
    }
    return text;
  }
  void Skip(std::size_t count) {
    if (Has(count)) position_ += count;
  }
  // Padding may be missing at the very end of the bytes.
  void Align4() { position_ = std::min(bytes_.size(), (position_ + 3) / 4 * 4); }
  std::size_t Position() const { return position_; }
  bool Ok() const { return ok_; }

 private:
  bool Has(std::size_t count) {
    if (!ok_ || position_ > bytes_.size() || count > bytes_.size() - position_) ok_ = false;
    return ok_;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t position_;
  bool ok_ = true;
};

// Whether a text can be stored as a resource's text: the zero ends a text in a dialog
// template, in version information and for LoadString, and a text that starts with U+FFFF
// is read as an ordinal; neither is a character a text needs.
inline bool IsResourceText(std::u16string_view text) {
  return text.find(u'\0') == std::u16string_view::npos && text.find(u'\uFFFF') == std::u16string_view::npos;
}

// The bytes of a file of at most 16 MiB; throws ToolError naming it as `what` ("icon").
std::vector<std::uint8_t> ReadSmallFile(const std::filesystem::path& path, const char* what);

}  // namespace lzsfx::tool
