// The entry point of the Windows stub: reads the locale settings and runs the program,
// which reads the command line when the installer announces it.
//
// The stub starts at StubStartup, not in the C run-time's start-up code (the program is
// linked with -nostartfiles): it uses none of what that code prepares (argument vectors,
// the environment, stdio modes, thread-local storage, run-time pseudo-relocations), which
// would add some 10 KB to every installer. What it does need is done there.
//
// A raised failure ends in the failure report and exit code 1 (RunProgram installs it). A
// processor fault ends in the same report through the last-chance exception filter. The
// stub links no C++ run-time that could end the program another way.
#include <windows.h>

#include <cstddef>
#include <cstdlib>

#include "extract/failure_report.h"
#include "extract/installer_command_line.h"
#include "extract/program_entry.h"
#include "platform/system.h"

namespace {

constexpr UINT ExitFailure = 1;
constexpr ULONG_PTR AccessKindIndex = 0;
constexpr ULONG_PTR AccessedAddressIndex = 1;

LONG WINAPI ReportFault(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  lzsfx::FaultRecord fault;
  fault.code = record.ExceptionCode;
  fault.address = record.ExceptionAddress;
  if (record.NumberParameters > AccessedAddressIndex) {
    fault.accessKind = static_cast<std::uint32_t>(record.ExceptionInformation[AccessKindIndex]);
    fault.accessedAddress = reinterpret_cast<const void*>(record.ExceptionInformation[AccessedAddressIndex]);
  }
  lzsfx::ShowFaultReport(fault);
  ExitProcess(ExitFailure);
}

}  // namespace

// The static constructors register their destructors here, as with the run-time's
// start-up code: in the C library's exit list, which exit() runs.
extern "C" int atexit(void (*function)()) { return _onexit(reinterpret_cast<_onexit_t>(function)) != nullptr ? 0 : -1; }

// GCC's list of static constructors, which the linker lays out as a count (-1: unknown),
// the constructors and a terminating null.
extern "C" void (*__CTOR_LIST__[])();

namespace {

// Runs the static constructors last to first, as the run-time's __main does; written here
// because __main comes with unwind tables that cost the stub a section of its own. The
// destructor list that __main would also register is empty: the constructors register
// their destructors with atexit.
void RunStaticConstructors() {
  std::size_t count = 0;
  while (__CTOR_LIST__[count + 1] != nullptr) ++count;
  for (; count > 0; --count) __CTOR_LIST__[count]();
}

}  // namespace

// The process's entry point (the linker's --entry). The system calls it with the stack
// aligned to four bytes only.
extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void StubStartup() {
  // The x87 unit as the run-time's start-up leaves it: 64-bit precision, rounding to
  // nearest. The system starts a process with 53-bit precision, and the progress figures
  // and stored dates are worked out in extended precision.
  __asm__ volatile("fninit");
  RunStaticConstructors();
  SetUnhandledExceptionFilter(ReportFault);
  lzsfx::platform::InitializeLocale();
  lzsfx::ChooseRunCodePage();
  // An installer that does not announce its command line reads it as an empty one.
  std::exit(lzsfx::RunProgram(lzsfx::ReadWindowsCommandLine(
      lzsfx::ReadsCommandLine() ? lzsfx::platform::ProgramCommandLine() : std::string_view())));
}
