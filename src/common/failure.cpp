/*
 * Routes every raised failure: with exceptions compiled in, RaiseFailure throws an object of the
 * failure's class; without them, it passes the failure to the handler SetFailureHandler stored,
 * then exits with code 1. Handler and HandlerContext are shared process state, so the handler must
 * be set before any failure that is to be reported. RaiseOutOfMemory and ReportDamagedInstaller
 * record the return address into their caller.
 */
#include "common/failure.h"

#include <cstdlib>

#include "common/runtime_text.h"

namespace lzsfx {
namespace {

// Unused in builds with exceptions, hence the attribute.
[[maybe_unused]] FailureHandler Handler = nullptr;
[[maybe_unused]] void* HandlerContext = nullptr;
[[maybe_unused]] constexpr int ExitFailure = 1;

#if defined(__cpp_exceptions)
template <class E>
[[noreturn]] void Throw(std::string_view message, const void* address) {
  throw E(message, address);
}
#endif

}  // namespace

const char* FailureClassName(FailureClass failureClass) {
  switch (failureClass) {
    case FailureClass::ECompress: return "ECompress";
    case FailureClass::EConvertError: return "EConvertError";
    case FailureClass::EOutOfMemory: return "EOutOfMemory";
    case FailureClass::EDamagedInstaller: return "EDamagedInstaller";
    case FailureClass::Exception: break;
  }
  return "Exception";
}

void RaiseFailure(FailureClass failureClass, std::string_view message, const void* address) {
#if defined(__cpp_exceptions)
  // Each Throw never returns, so no case falls through; only FailureClass::Exception reaches the
  // final throw.
  switch (failureClass) {
    case FailureClass::ECompress: Throw<ECompress>(message, address);
    case FailureClass::EConvertError: Throw<EConvertError>(message, address);
    case FailureClass::EOutOfMemory: Throw<EOutOfMemory>(message, address);
    case FailureClass::EDamagedInstaller: Throw<EDamagedInstaller>(message, address);
    case FailureClass::Exception: break;
  }
  Throw<Exception>(message, address);
#else
  // With no handler set, the process exits with code 1 and no report.
  if (Handler != nullptr) Handler(HandlerContext, failureClass, message, address);
  // As a return from the program's entry point would: the run-time's exit runs.
  std::exit(ExitFailure);
#endif
}

void RaiseOutOfMemory() {
  RaiseFailure(FailureClass::EOutOfMemory, RuntimeText(RuntimeTextId::OutOfMemory),
               __builtin_extract_return_addr(__builtin_return_address(0)));
}

void ReportDamagedInstaller(std::string_view detail) {
  RaiseFailure(FailureClass::EDamagedInstaller, detail, __builtin_extract_return_addr(__builtin_return_address(0)));
}

void SetFailureHandler(FailureHandler handler, void* context) {
  Handler = handler;
  HandlerContext = context;
}

}  // namespace lzsfx
