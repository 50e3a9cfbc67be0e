// MessageBoxA on POSIX. The answer comes, in this order of precedence, from the answers
// a test scripts in-process (posix_overrides.h), from LZSFX_MESSAGEBOX_ANSWERS, or from the
// user at the controlling terminal; without a terminal the box cannot be shown, the
// result is 0 and its caption and text are written to stderr. Every box is told to the
// overrides and, with LZSFX_MESSAGEBOX_LOG, logged.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "common/ascii_text.h"
#include "common/runtime_text.h"
#include "platform/posix/posix_log.h"
#include "platform/posix/posix_overrides.h"
#include "platform/posix/posix_paths.h"
#include "platform/system.h"

namespace lzsfx::platform {
namespace {

constexpr unsigned ButtonsMask = 0x0F;
constexpr unsigned DefaultButtonMask = 0xF00;
constexpr unsigned DefaultButtonShift = 8;
constexpr int IdAbort = 3, IdRetry = 4, IdIgnore = 5;

struct Button {
  char key;  // typed at the terminal, either case; its first place in the label is marked
  const char* label;
  int result;
};

constexpr Button Ok{'o', "OK", IdOk}, Cancel{'c', "Cancel", IdCancel}, Abort{'a', "Abort", IdAbort},
    Retry{'r', "Retry", IdRetry}, Ignore{'i', "Ignore", IdIgnore}, Yes{'y', "Yes", IdYes}, No{'n', "No", IdNo},
    YesToAll{'a', "Yes to all", IdYesToAll}, NoToAll{'s', "Skip all", IdNoToAll};

// The buttons of each MB_ button set, by its value (MB_OK 0 to MB_RETRYCANCEL 5), and of
// the overwrite question.
constexpr Button ButtonSets[][5] = {{Ok}, {Ok, Cancel}, {Abort, Retry, Ignore},
                                    {Yes, No, Cancel}, {Yes, No}, {Retry, Cancel}};
constexpr int ButtonCounts[] = {1, 2, 3, 3, 2, 2};
constexpr Button OverwriteQuestionButtons[] = {Yes, YesToAll, No, NoToAll, Cancel};

std::span<const Button> ButtonsOf(unsigned style) {
  if (style == MbOverwriteQuestion) return OverwriteQuestionButtons;
  const unsigned set = (style & ButtonsMask) < std::size(ButtonCounts) ? style & ButtonsMask : 0;
  return {ButtonSets[set], static_cast<std::size_t>(ButtonCounts[set])};
}

// "Yes to (A)ll": the label with its key marked.
std::string MarkedLabel(const Button& button) {
  std::string label = button.label;
  std::size_t at = 0;
  while (at < label.size() && AsciiLower(label[at]) != button.key) ++at;
  if (at < label.size()) label.replace(at, 1, std::string("(") + AsciiUpper(button.key) + ")");
  return label;
}

// The next answer of LZSFX_MESSAGEBOX_ANSWERS, its words read one a box as the boxes come;
// nullopt when it is not set.
std::optional<int> EnvironmentAnswer() {
  static const char* rest = std::getenv("LZSFX_MESSAGEBOX_ANSWERS");
  if (rest == nullptr) return std::nullopt;
  const std::string_view word(rest, std::strcspn(rest, ","));
  rest += word.size() + (rest[word.size()] == ',' ? 1 : 0);
  return word == "ok"           ? IdOk
         : word == "yes"        ? IdYes
         : word == "no"         ? IdNo
         : word == "cancel"     ? IdCancel
         : word == "yes-to-all" ? IdYesToAll
         : word == "no-to-all"  ? IdNoToAll
                                : 0;
}

std::optional<int> ScriptedAnswer() {
  if (ActiveOverrides != nullptr) {
    if (const std::optional<int> answer = ActiveOverrides->NextMessageBoxAnswer()) return answer;
  }
  return EnvironmentAnswer();
}

void WriteAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// One line from the terminal; nullopt at its end.
std::optional<std::string> ReadLine(int descriptor) {
  std::string line;
  char c;
  for (;;) {
    const ssize_t got = read(descriptor, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return line.empty() ? std::nullopt : std::optional(line);
    if (c == '\n') return line;
    line += c;
  }
}

// Closing the box without choosing (the end of the terminal's input) answers as the
// Escape key does: Cancel where there is one, OK in a box that has only OK.
int ClosedWithoutChoice(std::span<const Button> buttons) {
  for (const Button& button : buttons) {
    if (button.result == IdCancel) return IdCancel;
  }
  return buttons.size() == 1 ? buttons[0].result : 0;
}

int AskOnTerminal(const std::string& text, const std::string& caption, unsigned style) {
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return 0;
  const std::span<const Button> buttons = ButtonsOf(style);
  const std::size_t defaultIndex = (style & DefaultButtonMask) >> DefaultButtonShift;
  const Button& preset = buttons[defaultIndex < buttons.size() ? defaultIndex : 0];

  std::string prompt;
  for (const Button& button : buttons) {
    prompt += prompt.empty() ? "" : ", ";
    prompt += MarkedLabel(button);
  }
  prompt += std::string(" [") + preset.label + "]: ";
  WriteAll(terminal, "\n== " + detail::AnsiToUtf8(caption) + " ==\n" + detail::AnsiToUtf8(text) + "\n");

  int result = 0;
  while (result == 0) {
    WriteAll(terminal, prompt);
    const std::optional<std::string> line = ReadLine(terminal);
    if (!line) {
      result = ClosedWithoutChoice(buttons);
      break;
    }
    const std::string_view answer = detail::TrimLine(*line);
    if (answer.empty()) result = preset.result;
    for (const Button& button : buttons) {
      if (!answer.empty() && AsciiLower(answer[0]) == button.key) result = button.result;
    }
  }
  close(terminal);
  return result;
}

// The style as the log writes it: "0x" and upper-case hexadecimal digits. Not with the C
// library's printf, which would bring its whole formatter, floats included, into the stub.
std::string StyleText(unsigned style) {
  char digits[8];
  const char* end = std::to_chars(digits, digits + sizeof digits, style, 16).ptr;
  std::string text = "0x";
  for (const char* digit = digits; digit != end; ++digit) text += AsciiUpper(*digit);
  return text;
}

}  // namespace

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) {
  // The overwrite question comes without its caption, which the Windows stub keeps in the
  // question's dialog template; here it is a text of the table.
  const Text questionCaption = style == MbOverwriteQuestion && caption.empty()
                                   ? LoadStringResource(static_cast<unsigned>(RuntimeTextId::OverwriteCaption), PosixTextBufferSize)
                                   : Text();
  if (!questionCaption.empty()) caption = questionCaption;
  const std::optional<int> scripted = ScriptedAnswer();
  const int result = scripted ? *scripted : AskOnTerminal(std::string(text), std::string(caption), style);
  // Without a terminal the box cannot be shown; its text goes to stderr, so that what
  // went wrong is seen wherever the stub was started.
  if (result == 0) {
    WriteAll(STDERR_FILENO, detail::AnsiToUtf8(caption) + ": " + detail::AnsiToUtf8(text) + "\n");
  }
  if (ActiveOverrides != nullptr) ActiveOverrides->MessageBoxShown(style, caption, text, result);
  detail::AppendLogRecord("LZSFX_MESSAGEBOX_LOG", {StyleText(style), detail::AnsiToUtf8(caption),
                                                   detail::AnsiToUtf8(text), std::to_string(result)});
  return result;
}

}  // namespace lzsfx::platform
