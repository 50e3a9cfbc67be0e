/*
 * Keeps an owned byte string whose buffer stays null until it first grows, then holds capacity_
 * bytes plus a NUL after size_. All growth goes through Reserve, which only reports failure:
 * reserve and resize raise it, and TryResize gives false. Appends and inserts of a view funnel
 * into replace, and assignments build a separate Text and swap it in.
 */
#include "common/text.h"

#include <cstring>
#include <new>

#include "common/failure.h"

namespace lzsfx {
namespace {

constexpr std::size_t MinimumCapacity = 15;  // bytes, so that short texts grow once

char* Allocate(std::size_t bytes) noexcept {
  // The nothrow form: running out of memory is raised as the system's failure, or refused
  // quietly by TryResize. A local tag, not std::nothrow, which lives in the C++ library.
  return static_cast<char*>(::operator new(bytes, std::nothrow_t{}));
}

}  // namespace

Text::Text(const char* text) : Text(std::string_view(text)) {}

// An empty source allocates nothing: bytes_ stays null and data() gives a literal empty string.
Text::Text(std::string_view text) {
  if (text.empty()) return;
  reserve(text.size());
  std::memcpy(bytes_, text.data(), text.size());
  size_ = text.size();
  bytes_[size_] = '\0';
}

Text::Text(std::size_t count, char fill) { append(count, fill); }

// The members still hold their defaults, so the swap leaves other empty and without a buffer.
Text::Text(Text&& other) noexcept { swap(other); }

Text& Text::operator=(const Text& other) {
  if (this != &other) *this = other.view();
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  // Moving into a local first keeps a self-move intact, because moved takes the bytes and the swap
  // hands them back; otherwise this text's old buffer is freed when moved ends.
  Text moved(static_cast<Text&&>(other));
  swap(moved);
  return *this;
}

Text& Text::operator=(std::string_view text) {
  // The view may point into this text, so the new bytes are gathered first.
  Text copy(text);
  swap(copy);
  return *this;
}

Text::~Text() { ::operator delete(bytes_); }

bool Text::Reserve(std::size_t capacity) noexcept {
  if (bytes_ != nullptr && capacity <= capacity_) return true;
  // Refuses requests of half the size range or more, before any arithmetic is done on them.
  if (capacity >= npos / 2) return false;
  // Example: capacity_ 15 and a request of 20 give 30, so 31 bytes are allocated; a request of 100
  // gives 100.
  std::size_t grown = capacity_ < MinimumCapacity ? MinimumCapacity : capacity_ * 2;
  if (grown < capacity) grown = capacity;
  char* bytes = Allocate(grown + 1);
  if (bytes == nullptr) return false;
  std::memcpy(bytes, data(), size_);
  bytes[size_] = '\0';
  ::operator delete(bytes_);
  bytes_ = bytes;
  capacity_ = grown;
  return true;
}

void Text::reserve(std::size_t capacity) {
  if (!Reserve(capacity)) RaiseOutOfMemory();
}

Text& Text::append(std::string_view text) { return replace(size_, 0, text); }

Text& Text::append(std::size_t count, char fill) { return insert(size_, count, fill); }

Text& Text::insert(std::size_t position, std::string_view text) { return replace(position, 0, text); }

Text& Text::insert(std::size_t position, std::size_t count, char fill) {
  if (position > size_) position = size_;
  // Keeps size_ + count from wrapping; Reserve then refuses whatever is still too large.
  if (count > npos / 2) RaiseOutOfMemory();
  reserve(size_ + count);
  // Example: inserting 3 'x' at 2 in abcd moves cd to 5, fills 2 to 4 and gives abxxxcd.
  std::memmove(bytes_ + position + count, bytes_ + position, size_ - position);
  std::memset(bytes_ + position, fill, count);
  size_ += count;
  bytes_[size_] = '\0';
  return *this;
}

Text& Text::erase(std::size_t position, std::size_t count) noexcept {
  if (position >= size_) return *this;
  // Clamping makes the default npos erase to the end: erase(2) on abcdef removes 4 bytes and
  // leaves ab.
  if (count > size_ - position) count = size_ - position;
  std::memmove(bytes_ + position, bytes_ + position + count, size_ - position - count);
  size_ -= count;
  bytes_[size_] = '\0';
  return *this;
}

Text& Text::replace(std::size_t position, std::size_t count, std::string_view text) {
  if (position > size_) position = size_;
  if (count > size_ - position) count = size_ - position;
  if (text.size() > npos / 2) RaiseOutOfMemory();
  // A text with no buffer stays unallocated.
  if (count == 0 && text.empty()) return *this;
  // The test includes the NUL slot past capacity_. The copy's bytes lie in another buffer, so the
  // call below recurses once at most.
  if (bytes_ != nullptr && text.data() >= bytes_ && text.data() <= bytes_ + capacity_) {
    // The new bytes lie inside this text: copied first, as growing may move them.
    const Text copy(text);
    return replace(position, count, copy.view());
  }
  reserve(size_ - count + text.size());
  // Example: replace(1, 3, "EY") on hello moves o from 4 to 3, writes EY at 1 and gives hEYo, size
  // 4.
  std::memmove(bytes_ + position + text.size(), bytes_ + position + count, size_ - position - count);
  // An empty view may carry a null pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(bytes_ + position, text.data(), text.size());
  size_ = size_ - count + text.size();
  bytes_[size_] = '\0';
  return *this;
}

void Text::resize(std::size_t size, char fill) {
  if (!TryResize(size, fill)) RaiseOutOfMemory();
}

bool Text::TryResize(std::size_t size, char fill) {
  if (size > size_) {
    if (!Reserve(size)) return false;
    std::memset(bytes_ + size_, fill, size - size_);
  }
  size_ = size;
  // The buffer is null only for a text that never grew and is resized to 0.
  if (bytes_ != nullptr) bytes_[size_] = '\0';
  return true;
}

void Text::clear() noexcept {
  size_ = 0;
  if (bytes_ != nullptr) bytes_[0] = '\0';
}

void Text::swap(Text& other) noexcept {
  char* bytes = bytes_;
  bytes_ = other.bytes_;
  other.bytes_ = bytes;
  const std::size_t size = size_;
  size_ = other.size_;
  other.size_ = size;
  const std::size_t capacity = capacity_;
  capacity_ = other.capacity_;
  other.capacity_ = capacity;
}

Text operator+(const Text& left, std::string_view right) {
  Text result;
  result.reserve(left.size() + right.size());
  result.append(left);
  result.append(right);
  return result;
}
Text operator+(Text&& left, std::string_view right) {
  // Takes over left's buffer, so the append often fits without copying left's bytes.
  Text result(static_cast<Text&&>(left));
  result.append(right);
  return result;
}
Text operator+(const Text& left, const Text& right) { return left + right.view(); }
Text operator+(Text&& left, const Text& right) { return static_cast<Text&&>(left) + right.view(); }
Text operator+(std::string_view left, const Text& right) { return Text(left) + right.view(); }
Text operator+(const char* left, const Text& right) { return std::string_view(left) + right; }
Text operator+(const Text& left, const char* right) { return left + std::string_view(right); }
Text operator+(Text&& left, const char* right) { return static_cast<Text&&>(left) + std::string_view(right); }
Text operator+(const Text& left, char right) { return left + std::string_view(&right, 1); }
Text operator+(Text&& left, char right) { return static_cast<Text&&>(left) + std::string_view(&right, 1); }
Text operator+(char left, const Text& right) { return std::string_view(&left, 1) + right; }

}  // namespace lzsfx
