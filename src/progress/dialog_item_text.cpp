/*
 * Reads item texts as signed numbers and cuts them as the window's read buffer would.
 */
#include "progress/dialog_item_text.h"

#include "common/number_text.h"
#include "progress/progress_dialog.h"

namespace lzsfx {
std::int32_t ItemTextToInt(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  // Trailing blanks go as well, so "  42 " becomes "42" before parsing (first 2, last 3, length 3
  // + 1 - 2 = 2).
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  return ParseInteger(text).value_or(0);
}

Text CutToItemTextBuffer(std::string_view text) {
  return Text(text.substr(0, ItemTextBufferSize - 1));
}

}  // namespace lzsfx
