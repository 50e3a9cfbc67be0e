#include "files/interruption.h"

#include <csignal>

#include "files/tool_error.h"

namespace lzsfx::tool {
namespace {

volatile std::sig_atomic_t Interrupted = 0;

extern "C" void NoteInterruption(int) { Interrupted = 1; }

// Every signal that would end the process and can be caught: Ctrl+C, kill, a terminal
// that closes (SIGHUP), a reader that goes away (SIGPIPE), limits that are reached. Those
// the system lacks are left out.
constexpr int EndingSignals[] = {
    SIGINT, SIGTERM,
#ifdef SIGHUP
    SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#endif
};

}  // namespace

void CatchInterruptions() {
  for (const int signal : EndingSignals) std::signal(signal, NoteInterruption);
}

void ThrowIfInterrupted() {
  if (Interrupted) throw ToolError("interrupted", ExitKind::Interrupted);
}

}  // namespace lzsfx::tool
