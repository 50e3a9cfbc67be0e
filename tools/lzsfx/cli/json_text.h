// JSON for the tool's --json output: a small writer of objects and arrays, enough for
// flat records of strings, numbers and booleans. The output is always valid JSON and safe
// to show on a terminal: strings are UTF-8, a byte that is not UTF-8 becomes U+FFFD, and
// the two JSON specials, controls (C0, DEL, C1) and the characters that reorder text are
// escaped. A text that may not survive that (a stored name, a file argument) is written
// with ExactText, which keeps its bytes beside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lzsfx::tool {

// A JSON string literal of UTF-8 text, quotes included.
std::string JsonString(std::string_view text);

// Two lower-case hexadecimal digits a byte: "e9" for "\xE9".
std::string HexBytes(std::string_view bytes);

// Writes one JSON value as text: Begin/End objects and arrays, then keys and values.
// Commas and the indentation of nested values are its business.
class JsonWriter {
 public:
  JsonWriter& BeginObject(std::string_view key = {});
  JsonWriter& EndObject();
  JsonWriter& BeginArray(std::string_view key);
  JsonWriter& EndArray();
  // Members of an object (with a key) or elements of an array (with an empty key).
  JsonWriter& String(std::string_view key, std::string_view value);
  // `key` with the text and, unless `exact` (the text gives back bytes unchanged), a second
  // member `key`Bytes with the bytes as HexBytes: distinct bytes stay distinct.
  JsonWriter& ExactText(std::string_view key, std::string_view text, std::string_view bytes, bool exact);
  JsonWriter& Integer(std::string_view key, std::int64_t value);
  JsonWriter& Boolean(std::string_view key, bool value);
  JsonWriter& Real(std::string_view key, double value);  // null when not finite

  // The text written so far, with a final line end once the outermost value is closed.
  const std::string& Text() const { return text_; }

 private:
  void Key(std::string_view key);
  void Open(std::string_view key, char bracket);
  void Close(char bracket);

  std::string text_;
  int depth_ = 0;
  bool first_ = true;  // no member yet at this depth
};

}  // namespace lzsfx::tool
