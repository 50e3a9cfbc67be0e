/*
 * Keeps a run's entry lines in a heap array of TStringItem slots that doubles when full, and
 * converts between a CatalogEntry and its tab-separated line. FormatEntryLine builds the line that
 * Add stores. ExtractField splits a stored line by field number, and ParseEntryLine uses it to
 * rebuild the entry.
 */
#include "archive/entry_table.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>

#include "common/number_text.h"

namespace lzsfx {
// Moves the lines into twice as many new slots; false when there is no memory.
bool EntryTable::Grow() {
  // Doubling a capacity above INT32_MAX / 2 would overflow the 32-bit count, so growth stops
  // there.
  if (capacity_ > INT32_MAX / 2) return false;
  const std::int32_t capacity = capacity_ == 0 ? EntryTableFirstCapacity : 2 * capacity_;
  auto* items = new (std::nothrow_t{}) TStringItem[static_cast<std::size_t>(capacity)];
  if (items == nullptr) return false;
  // Swapping hands each text to its new slot without copying it, so delete[] only frees emptied
  // slots.
  for (std::int32_t index = 0; index < count_; ++index) items[index].Text.swap(items_[index].Text);
  delete[] items_;
  items_ = items;
  capacity_ = capacity;
  return true;
}

bool EntryTable::Add(std::string_view line) {
  if (count_ == capacity_ && !Grow()) return false;
  Text& slot = items_[count_].Text;
  if (!slot.TryResize(line.size())) return false;
  line.copy(slot.data(), line.size());
  // count_ advances only after the copy succeeds, so a line that gets no memory leaves no entry
  // behind.
  ++count_;
  return true;
}

const Text& EntryTable::Line(std::int32_t index) const {
  assert(index >= 0 && index < count_);
  return items_[index].Text;
}

void EntryTable::SetName(std::int32_t index, std::string_view name) {
  assert(index >= 0 && index < count_);
  Text& line = items_[index].Text;
  // Without a tab the whole line counts as the Name, because min clamps npos to the line's size.
  line.replace(0, std::min(line.find(EntryFieldDelimiter), line.size()), name);
}

void EntryTable::Clear() {
  delete[] items_;
  items_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

Text ExtractField(std::string_view line, std::string_view delimiter, int n) {
  auto find = [&](std::string_view text) {
    return text.empty() || delimiter.empty() ? std::string_view::npos : text.find(delimiter);
  };
  std::string_view rest = line;
  int i = 1;
  std::size_t p = find(rest);
  // For "a\tb\tc" and n = 2, the loop drops "a\t" once and stops with p at the next tab, so "b" is
  // returned.
  while (p != std::string_view::npos && i < n) {
    ++i;
    rest.remove_prefix(p + delimiter.size());
    p = find(rest);
  }
  if (i != n) return {};
  return Text(p == std::string_view::npos ? rest : rest.substr(0, p));
}

Text FormatEntryLine(const CatalogEntry& entry) {
  // The Date is shown as the double it rounds to, not with the extra digits of the
  // 80-bit value.
  const long double date = static_cast<double>(entry.Date);
  // The loop appends the fields in the order 2 to 6, matching the EntryField numbers that
  // ParseEntryLine reads.
  Text line = entry.Name;
  for (std::string_view field : {FormatDecimal(entry.OriginalSize), FormatDecimal(entry.CompressedSize),
                                   FormatDecimal(entry.Attributes), FormatGeneral(date),
                                   FormatDecimal(entry.Offset)}) {
    line += EntryFieldDelimiter;
    line += field;
  }
  return line;
}

CatalogEntry ParseEntryLine(std::string_view line) {
  CatalogEntry entry;
  entry.Name = ExtractField(line, EntryFieldDelimiter, FieldName);
  entry.OriginalSize = ParseDecimal(ExtractField(line, EntryFieldDelimiter, FieldOriginalSize));
  entry.CompressedSize = ParseDecimal(ExtractField(line, EntryFieldDelimiter, FieldCompressedSize));
  entry.Attributes = ParseDecimal(ExtractField(line, EntryFieldDelimiter, FieldAttributes));
  entry.Date = ParseFloatText(ExtractField(line, EntryFieldDelimiter, FieldDate));
  entry.Offset = ParseDecimal(ExtractField(line, EntryFieldDelimiter, FieldOffset));
  return entry;
}

}  // namespace lzsfx
