// The one failure type of the lzsfx tool. Whatever goes wrong in a command (a usage
// mistake, a file that cannot be read, a damaged installer, an interruption) is thrown as
// a ToolError that carries the exit code it ends the command with; main prints it and
// exits with that code. Layers do not throw a new one in its place: a layer that knows
// which file a failure concerns, when the thrower did not, names it in the same object, and
// one that knows what was being done says so in the same object, so the kind stays.
#pragma once

#include <cerrno>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>

#include "common/code_page.h"
#include "common/failure.h"

namespace lzsfx::tool {

// The exit codes of the tool.
enum class ExitKind : int {
  Done = 0,
  Failure = 1,       // a failure, or damage found
  Usage = 2,         // a command line that makes no sense
  Interrupted = 130  // Ctrl-C or a termination signal, as shells report SIGINT
};

class ToolError : public std::exception {
 public:
  explicit ToolError(std::string message, ExitKind kind = ExitKind::Failure)
      : message_(std::move(message)), kind_(kind) {
    Compose();
  }

  ExitKind Kind() const noexcept { return kind_; }
  int ExitCode() const noexcept { return static_cast<int>(kind_); }
  const std::string& Message() const noexcept { return message_; }
  const std::string& File() const noexcept { return file_; }

  // "FILE: message" once a file is named, the message alone before.
  const char* what() const noexcept override { return text_.c_str(); }

  // Puts what was being done before the message ("CONTEXT: message"); the kind and the
  // file stay.
  void AddContext(std::string_view context) {
    message_ = std::string(context) + ": " + message_;
    Compose();
  }

  // Names the file that the failure concerns, unless the thrower named one already.
  void NameFile(std::string_view utf8Path) {
    if (!file_.empty() || utf8Path.empty()) return;
    file_ = utf8Path;
    Compose();
  }

 private:
  void Compose() { text_ = file_.empty() ? message_ : file_ + ": " + message_; }

  std::string message_;
  std::string file_;
  std::string text_;
  ExitKind kind_;
};

// The system's words for an error number ("No such file or directory").
inline std::string SystemReason(int errorNumber) { return std::generic_category().message(errorNumber); }
inline std::string SystemReason(const std::error_code& error) { return error.message(); }

// A failure of a file operation: "FILE: cannot ACTION: REASON", with the system's reason
// for the error number that the failed call left behind.
inline ToolError FileError(std::string_view utf8Path, std::string_view action, int errorNumber = errno) {
  ToolError error("cannot " + std::string(action) + ": " + SystemReason(errorNumber));
  error.NameFile(utf8Path);
  return error;
}

inline ToolError FileError(std::string_view utf8Path, std::string_view action, const std::error_code& reason) {
  ToolError error("cannot " + std::string(action) + ": " + SystemReason(reason));
  error.NameFile(utf8Path);
  return error;
}

// A failure raised by the shared core (common/failure.h) as the tool reports it: the core's
// message, which is in the code page of the texts it was working on, in UTF-8; exit 1.
// Core failures become the tool's here and nowhere else.
inline ToolError CoreFailure(const Exception& failure, int codePage = DefaultAnsiCodePage) {
  const Text utf8 = CodePageToUtf8(failure.Message(), codePage);
  return ToolError(std::string(utf8.data(), utf8.size()));
}

}  // namespace lzsfx::tool
