// The entry point of the POSIX stub: reads the locale settings and runs the program,
// which reads the command line when the installer announces it.
//
// A raised failure ends in the failure report and exit code 1 (RunProgram installs it). A
// processor fault, which bypasses it, writes one line to the standard error (nothing more
// is safe inside a signal handler), also when the stack has run out, and ends with exit
// code 1 too. Like the Windows stub it links nothing of the C++ run-time, so no end of the
// program comes from there.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <span>

#include "common/runtime_text.h"
#include "extract/installer_command_line.h"
#include "extract/program_catalog.h"
#include "extract/program_entry.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

constexpr int ExitFailure = 1;
constexpr std::size_t FaultStackSize = 64 * 1024;  // bytes, enough for the handler below

alignas(16) char FaultStack[FaultStackSize];

const char* FaultLine(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "Access violation: the program ends.\n";
    case SIGBUS:
      return "Bus error: the program ends.\n";
    case SIGFPE:
      return "Arithmetic fault: the program ends.\n";
    default:
      return "Illegal instruction: the program ends.\n";
  }
}

void ReportFault(int signal) {
  const char* line = FaultLine(signal);
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
  _exit(ExitFailure);
}

void InstallFaultHandlers() {
  stack_t stack{};
  stack.ss_sp = FaultStack;
  stack.ss_size = sizeof FaultStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = ReportFault;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  InstallFaultHandlers();
  lzsfx::platform::InitializeLocale();
  lzsfx::ChooseRunCodePage();
  const lzsfx::InstallerRequest request =
      lzsfx::ReadsCommandLine()
          ? lzsfx::ReadPosixArguments(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0))
          : lzsfx::InstallerRequest{};
  if (!request.UnknownOption.empty()) {
    lzsfx::platform::WriteLogLine(lzsfx::platform::OpenLog({}), {lzsfx::FormatRuntimeText(lzsfx::RuntimeTextId::UnknownOption, request.UnknownOption)});
    return ExitFailure;
  }
  if (request.List && !request.Help) return lzsfx::ListStoredFiles();
  return lzsfx::RunProgram(request);
}
