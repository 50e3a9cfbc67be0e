/*
 * A single static HookState implements SystemOverrides. Every setter reaches it through Hooks(),
 * which installs it as ActiveOverrides, so the platform layer sees no overrides until a test calls
 * some hook. String resources form an append-only log that is searched from the newest end, so the
 * latest set or remove of an id wins. ResetAll replaces the whole state but leaves it installed,
 * with every field back to normal behaviour.
 */
#include "support/posix_test_hooks.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/posix/posix_overrides.h"

namespace lzsfx::platform::testing {
namespace {

// What the hooks replace and record. Empty optionals and flags mean "behave normally".
class HookState final : public SystemOverrides {
 public:
  std::optional<std::string> programPath;
  std::optional<std::string> tempDirectory;
  // A nullopt text records a removal, which is distinct from having no entry at all.
  std::vector<std::pair<unsigned, std::optional<std::string>>> strings;  // the latest last
  // Disengaged means no script, so the box asks normally; an engaged but empty deque means the
  // script has run out.
  std::optional<std::deque<int>> messageBoxAnswers;
  std::vector<MessageBoxRecord> messageBoxes;
  bool recordLaunches = false;
  std::vector<LaunchRecord> launches;

  // The pointers refer to this object's optionals and stay valid only until that field is
  // reassigned.
  const std::string* ProgramPath() const override { return programPath ? &*programPath : nullptr; }
  const std::string* TempDirectory() const override { return tempDirectory ? &*tempDirectory : nullptr; }

  const std::optional<std::string>* StringResource(unsigned id) const override {
    // The search runs in reverse so the newest entry for the id wins. A removal returns a pointer
    // to a nullopt, which is not the same as nullptr (no override).
    const auto found = std::find_if(strings.rbegin(), strings.rend(), [&](const auto& item) { return item.first == id; });
    return found != strings.rend() ? &found->second : nullptr;
  }

  std::optional<int> NextMessageBoxAnswer() override {
    if (!messageBoxAnswers) return std::nullopt;
    if (messageBoxAnswers->empty()) return 0;
    const int answer = messageBoxAnswers->front();
    messageBoxAnswers->pop_front();
    return answer;
  }

  void MessageBoxShown(unsigned style, std::string_view caption, std::string_view text, int result) override {
    messageBoxes.push_back({style, std::string(caption), std::string(text), result});
  }

  bool RecordLaunch(std::string_view commandLine, const std::string& program,
                    const std::vector<std::string>& arguments) override {
    if (recordLaunches) launches.push_back({std::string(commandLine), program, arguments});
    // A false result tells the caller that nothing was recorded and the launch proceeds normally.
    return recordLaunches;
  }
};

// The state, put in force by the first hook a test uses.
HookState& Hooks() {
  static HookState state;
  ActiveOverrides = &state;
  return state;
}

}  // namespace

void SetProgramPath(std::string windowsPath) { Hooks().programPath = std::move(windowsPath); }

void SetTempDirectory(std::string windowsPath) { Hooks().tempDirectory = std::move(windowsPath); }

void SetStringResource(unsigned id, std::string text) { Hooks().strings.emplace_back(id, std::move(text)); }

void RemoveStringResource(unsigned id) { Hooks().strings.emplace_back(id, std::nullopt); }

void ScriptMessageBoxAnswers(std::vector<int> answers) {
  // This replaces any earlier script, including one that was partly used up.
  Hooks().messageBoxAnswers.emplace(answers.begin(), answers.end());
}

const std::vector<MessageBoxRecord>& MessageBoxesShown() { return Hooks().messageBoxes; }

void RecordLaunchesInstead() { Hooks().recordLaunches = true; }

const std::vector<LaunchRecord>& LaunchesRecorded() { return Hooks().launches; }

// Hooks() has just installed the state, so after this assignment the layer keeps consulting a
// fresh state that behaves normally.
void ResetAll() { Hooks() = HookState{}; }

}  // namespace lzsfx::platform::testing
