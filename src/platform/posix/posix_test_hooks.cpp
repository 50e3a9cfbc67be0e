/*
 * Test setters over one process-wide HookState, made by Hooks() at its first use and shared with
 * whatever reads posix_hook_state.h; each setter stores a value or appends an entry there, and
 * ResetAll puts back a default-constructed state.
 */
#include "platform/posix/posix_test_hooks.h"

#include "platform/posix/posix_hook_state.h"

namespace lzsfx::platform {
namespace detail {

HookState& Hooks() {
  static HookState state;
  return state;
}

}  // namespace detail

namespace testing {

using detail::Hooks;

void SetProgramPath(std::string windowsPath) { Hooks().programPath = std::move(windowsPath); }

void SetTempDirectory(std::string windowsPath) { Hooks().tempDirectory = std::move(windowsPath); }

void SetStringResource(unsigned id, std::string text) { Hooks().strings.emplace_back(id, std::move(text)); }

// Appends an entry with no text after any earlier entry for the same id, instead of erasing those
// entries.
void RemoveStringResource(unsigned id) { Hooks().strings.emplace_back(id, std::nullopt); }

void ScriptMessageBoxAnswers(std::vector<int> answers) {
  Hooks().messageBoxAnswers.emplace(answers.begin(), answers.end());
}

const std::vector<MessageBoxRecord>& MessageBoxesShown() { return Hooks().messageBoxes; }

void RecordLaunchesInstead() { Hooks().recordLaunches = true; }

const std::vector<LaunchRecord>& LaunchesRecorded() { return Hooks().launches; }

void ResetAll() { Hooks() = detail::HookState{}; }

}  // namespace testing
}  // namespace lzsfx::platform
