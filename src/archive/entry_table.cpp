#include "archive/entry_table.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>

#include "common/number_text.h"

namespace lzsfx {
namespace {

// The slots of the table; slots at and beyond Count hold no text.
struct EntryTableStorage {
  TStringItem* Items = nullptr;  // Capacity slots
  std::int32_t Count = 0;
  std::int32_t Capacity = 0;
};

EntryTableStorage Table;

// Moves the lines into twice as many new slots; false when there is no memory.
bool Grow() {
  if (Table.Capacity > INT32_MAX / 2) return false;
  const std::int32_t capacity = Table.Capacity == 0 ? EntryTableFirstCapacity : 2 * Table.Capacity;
  auto* items = new (std::nothrow_t{}) TStringItem[static_cast<std::size_t>(capacity)];
  if (items == nullptr) return false;
  for (std::int32_t index = 0; index < Table.Count; ++index) items[index].Text.swap(Table.Items[index].Text);
  delete[] Table.Items;
  Table.Items = items;
  Table.Capacity = capacity;
  return true;
}

}  // namespace

void EntryTableReset() { EntryTableClear(); }

bool EntryTableAdd(std::string_view line) {
  if (Table.Count == Table.Capacity && !Grow()) return false;
  Text& slot = Table.Items[Table.Count].Text;
  if (!slot.TryResize(line.size())) return false;
  line.copy(slot.data(), line.size());
  ++Table.Count;
  return true;
}

std::int32_t EntryTableCount() { return Table.Count; }

std::int32_t EntryTableCapacity() { return Table.Capacity; }

Text EntryTableGet(std::int32_t index) {
  assert(index >= 0 && index < Table.Count);
  return Table.Items[index].Text;
}

void EntryTableSetName(std::int32_t index, std::string_view name) {
  assert(index >= 0 && index < Table.Count);
  Text& line = Table.Items[index].Text;
  line.replace(0, std::min(line.find(EntryFieldDelimiter), line.size()), name);
}

void EntryTableClear() {
  delete[] Table.Items;
  Table.Items = nullptr;
  Table.Count = 0;
  Table.Capacity = 0;
}

Text ExtractField(std::string_view line, std::string_view delimiter, int n) {
  auto find = [&](std::string_view text) {
    return text.empty() || delimiter.empty() ? std::string_view::npos : text.find(delimiter);
  };
  std::string_view rest = line;
  int i = 1;
  std::size_t p = find(rest);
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
