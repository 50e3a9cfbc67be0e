#include "cli/json_text.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/shown_text.h"
#include "common/code_page.h"

namespace lzsfx::tool {

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t next = 0; next < text.size();) {
    const std::size_t start = next;
    const std::optional<char32_t> code = NextCodePoint(text, next);
    if (!code) {
      next = start + 1;
      quoted += "\\ufffd";  // a byte that is not UTF-8: JSON text must be
      continue;
    }
    switch (*code) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        // Controls (C0, DEL, C1) and the characters that reorder text are escaped too, so
        // that the output is safe to show on a terminal; the value stays the same.
        if (IsHiddenControlCharacter(*code)) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(*code));
          quoted += escaped;
        } else {
          // The code point's original bytes are copied rather than re-encoded, so valid UTF-8
          // passes through byte for byte.
          quoted.append(text.substr(start, next - start));
        }
    }
  }
  return quoted + "\"";
}

std::string HexBytes(std::string_view bytes) {
  std::string hex;
  for (const char byte : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
    hex += pair;
  }
  return hex;
}

void JsonWriter::Key(std::string_view key) {
  if (depth_ > 0) {
    // The first member after an opening bracket only starts a new line, and later members get a
    // comma first. Indentation is two spaces a level, so depth 2 gives four spaces.
    text_ += first_ ? "\n" : ",\n";
    text_.append(2 * static_cast<std::size_t>(depth_), ' ');
  }
  first_ = false;
  // An empty key writes no "key": prefix, which is how array elements and the outermost value are
  // written.
  if (!key.empty()) text_ += JsonString(key) + ": ";
}

void JsonWriter::Open(std::string_view key, char bracket) {
  Key(key);
  text_ += bracket;
  ++depth_;
  first_ = true;
}

void JsonWriter::Close(char bracket) {
  --depth_;
  // A container with no members closes right after its opening bracket, giving {} or [] on one
  // line.
  if (!first_) {
    text_ += '\n';
    text_.append(2 * static_cast<std::size_t>(depth_), ' ');
  }
  text_ += bracket;
  first_ = false;
  // Closing the outermost value adds the final line end that Text describes.
  if (depth_ == 0) text_ += '\n';
}

JsonWriter& JsonWriter::BeginObject(std::string_view key) {
  Open(key, '{');
  return *this;
}
JsonWriter& JsonWriter::EndObject() {
  Close('}');
  return *this;
}
JsonWriter& JsonWriter::BeginArray(std::string_view key) {
  Open(key, '[');
  return *this;
}
JsonWriter& JsonWriter::EndArray() {
  Close(']');
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view key, std::string_view value) {
  Key(key);
  text_ += JsonString(value);
  return *this;
}

JsonWriter& JsonWriter::ExactText(std::string_view key, std::string_view text, std::string_view bytes, bool exact) {
  String(key, text);
  // The second member's name is the key with "Bytes" appended, so key "name" gives "nameBytes".
  if (!exact) String(std::string(key) + "Bytes", HexBytes(bytes));
  return *this;
}

JsonWriter& JsonWriter::Integer(std::string_view key, std::int64_t value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Boolean(std::string_view key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Real(std::string_view key, double value) {
  Key(key);
  if (!std::isfinite(value)) {
    // JSON has no NaN or infinity, so those values are written as null.
    text_ += "null";
    return *this;
  }
  char number[32];
  // Seventeen significant digits are enough for a double to read back as the same value; 0.1
  // prints as 0.10000000000000001.
  std::snprintf(number, sizeof number, "%.17g", value);
  text_ += number;
  return *this;
}

}  // namespace lzsfx::tool
