/*
 * RecordingProgressDialog keeps item texts in a map and logs every change to them.
 * MeasurePathLabel hands out a RecordingMeasure that reads labelWidth and textWidth from the
 * dialog and logs each measured text back into it. PumpMessages counts pumps, runs onPump and
 * reports a cancel at exactly one pump number.
 */
#include "support/recording_progress_dialog.h"

#include "progress/dialog_item_text.h"

namespace lzsfx::test_support {
namespace {

class RecordingMeasure final : public TextMeasure {
 public:
  // The measure holds a reference, so it must not outlive the dialog that created it.
  explicit RecordingMeasure(RecordingProgressDialog& window) : window_(window) {}
  int ClientWidth() const override { return window_.labelWidth; }
  int TextWidth(std::string_view text) override {
    window_.measuredTexts.emplace_back(text);
    return window_.textWidth(text);
  }

 private:
  RecordingProgressDialog& window_;
};

}  // namespace

// operator[] inserts an empty text for an item that was never set.
const std::string& RecordingProgressDialog::Text(int item) { return texts_[item]; }

std::vector<std::string> RecordingProgressDialog::TextsSet(int item) const {
  std::vector<std::string> texts;
  for (const TextChange& change : textChanges) {
    if (change.item == item) texts.push_back(change.text);
  }
  return texts;
}

void RecordingProgressDialog::InvalidateAll() { ++invalidations; }

lzsfx::Text RecordingProgressDialog::ItemText(int item) { return CutToItemTextBuffer(texts_[item]); }

void RecordingProgressDialog::SetItemText(int item, std::string_view text) {
  texts_[item] = text;
  textChanges.push_back({item, std::string(text)});
}

std::int32_t RecordingProgressDialog::ItemInt(int item) { return ItemTextToInt(texts_[item]); }

std::unique_ptr<TextMeasure> RecordingProgressDialog::MeasurePathLabel() {
  ++measures;
  return std::make_unique<RecordingMeasure>(*this);
}

bool RecordingProgressDialog::PumpMessages() {
  ++pumps;
  if (onPump) onPump(pumps);
  // Pumps are numbered from 1, so the default cancelAtPump of 0 never cancels. Only the chosen
  // pump reports a cancel, e.g. with 3 the third pump returns true and the fourth returns false.
  return pumps == cancelAtPump;
}

}  // namespace lzsfx::test_support
