// Text: the core's owning byte string. The stub is linked without the C++ library, so the
// core keeps its texts in this small type rather than std::string. Its member names are
// those of std::string, so that code reads the same and std::string_view meets it
// everywhere: a Text converts to std::string_view, and functions take std::string_view.
//
// The bytes are always followed by a NUL (c_str), also when the text is empty. Memory
// comes from operator new; when none can be had, the operations raise EOutOfMemory,
// except TryResize, which gives false and leaves the text as it was.
#pragma once

#include <compare>
#include <cstddef>
#include <string_view>

namespace lzsfx {

class Text {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  Text() noexcept = default;
  Text(std::string_view text);  // NOLINT: converts implicitly, as std::string does
  Text(const char* text);  // out of line: one copy in the stub, not one per file that uses it
  Text(std::size_t count, char fill);
  Text(const Text& other) : Text(other.view()) {}
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  Text& operator=(std::string_view text);
  Text& operator=(const char* text) { return *this = std::string_view(text); }
  ~Text();

  std::size_t size() const noexcept { return size_; }
  std::size_t length() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const char* data() const noexcept { return bytes_ != nullptr ? bytes_ : ""; }
  char* data() noexcept { return bytes_ != nullptr ? bytes_ : const_cast<char*>(""); }  // never written: size 0
  const char* c_str() const noexcept { return data(); }
  std::string_view view() const noexcept { return {data(), size_}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: implicit, as std::string's

  char& operator[](std::size_t index) noexcept { return bytes_[index]; }
  const char& operator[](std::size_t index) const noexcept { return bytes_[index]; }
  char& back() noexcept { return bytes_[size_ - 1]; }
  char back() const noexcept { return bytes_[size_ - 1]; }
  char front() const noexcept { return bytes_[0]; }
  char* begin() noexcept { return data(); }
  char* end() noexcept { return data() + size_; }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size_; }

  Text& append(std::string_view text);
  Text& append(std::size_t count, char fill);
  Text& operator+=(std::string_view text) { return append(text); }
  Text& operator+=(const char* text) { return append(std::string_view(text)); }
  Text& operator+=(char byte) { return append(1, byte); }
  void push_back(char byte) { append(1, byte); }
  void pop_back() noexcept { bytes_[--size_] = '\0'; }
  Text& insert(std::size_t position, std::string_view text);
  Text& insert(std::size_t position, std::size_t count, char fill);
  Text& erase(std::size_t position = 0, std::size_t count = npos) noexcept;
  Text& replace(std::size_t position, std::size_t count, std::string_view text);
  void resize(std::size_t size, char fill = '\0');
  [[nodiscard]] bool TryResize(std::size_t size, char fill = '\0');
  void reserve(std::size_t capacity);
  void clear() noexcept;
  void swap(Text& other) noexcept;

  std::size_t find(std::string_view text, std::size_t position = 0) const noexcept {
    return view().find(text, position);
  }
  std::size_t find(char byte, std::size_t position = 0) const noexcept { return view().find(byte, position); }
  std::size_t rfind(std::string_view text, std::size_t position = npos) const noexcept {
    return view().rfind(text, position);
  }
  std::size_t rfind(char byte, std::size_t position = npos) const noexcept { return view().rfind(byte, position); }
  std::size_t find_first_of(std::string_view bytes, std::size_t position = 0) const noexcept {
    return view().find_first_of(bytes, position);
  }
  std::size_t find_last_of(std::string_view bytes, std::size_t position = npos) const noexcept {
    return view().find_last_of(bytes, position);
  }
  bool starts_with(std::string_view text) const noexcept { return view().starts_with(text); }
  bool ends_with(std::string_view text) const noexcept { return view().ends_with(text); }
  Text substr(std::size_t position, std::size_t count = npos) const { return Text(view().substr(position, count)); }
  int compare(std::string_view text) const noexcept { return view().compare(text); }

  friend bool operator==(const Text& left, std::string_view right) noexcept { return left.view() == right; }
  friend std::strong_ordering operator<=>(const Text& left, std::string_view right) noexcept {
    return left.view() <=> right;
  }
  // Written to any stream that takes a std::string_view (the builder's and the tests').
  template <class Stream>
    requires requires(Stream& stream, std::string_view text) { stream << text; }
  friend Stream& operator<<(Stream& stream, const Text& text) {
    stream << text.view();
    return stream;
  }

 private:
  // Makes room for at least capacity bytes and the NUL; false when no memory can be had.
  bool Reserve(std::size_t capacity) noexcept;

  char* bytes_ = nullptr;  // capacity_ + 1 bytes, or null while nothing is allocated
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

Text operator+(const Text& left, std::string_view right);
Text operator+(Text&& left, std::string_view right);
Text operator+(const Text& left, const Text& right);
Text operator+(Text&& left, const Text& right);
Text operator+(std::string_view left, const Text& right);
Text operator+(const char* left, const Text& right);
Text operator+(const Text& left, const char* right);
Text operator+(Text&& left, const char* right);
Text operator+(const Text& left, char right);
Text operator+(Text&& left, char right);
Text operator+(char left, const Text& right);

}  // namespace lzsfx
