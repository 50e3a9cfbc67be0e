// The failures of the system. Every failure is raised through Raise, which records the
// failure's class, its message and the code address that raised it, and never returns.
//
// What happens then depends on how the core was compiled. With C++ exceptions (the builder
// and the unit tests) Raise throws the failure as an object of its class, so callers and
// tests see class, message and address. Without them (the shipped stubs) Raise hands the
// failure to the handler that the program entry installed (the top-level failure report)
// and ends the process with exit code 1, which is what an uncaught failure does. Nothing
// in the core catches a failure.
#pragma once

#include <string_view>

#include "common/text.h"

namespace lzsfx {

enum class FailureClass : unsigned char { Exception, ECompress, EConvertError, EOutOfMemory, EDamagedInstaller };

// The class name under which a failure is reported ("Exception", "EConvertError", ...).
const char* FailureClassName(FailureClass failureClass);

// A raised failure as the builds with exceptions throw it.
class Exception {
 public:
  static constexpr FailureClass Class = FailureClass::Exception;

  Exception(std::string_view message, const void* address) : message_(message), address_(address) {}
  virtual ~Exception() = default;

  const Text& Message() const { return message_; }
  const void* Address() const { return address_; }
  virtual const char* ClassName() const { return FailureClassName(Class); }

 private:
  Text message_;
  const void* address_;
};

// The compressed input ends inside a symbol code.
class ECompress : public Exception {
 public:
  static constexpr FailureClass Class = FailureClass::ECompress;
  using Exception::Exception;
  const char* ClassName() const override { return FailureClassName(Class); }
};

// A number text that does not convert.
class EConvertError : public Exception {
 public:
  static constexpr FailureClass Class = FailureClass::EConvertError;
  using Exception::Exception;
  const char* ClassName() const override { return FailureClassName(Class); }
};

// Memory that cannot be obtained; its message is run-time text 65415 ("Mimo paměť").
class EOutOfMemory : public Exception {
 public:
  static constexpr FailureClass Class = FailureClass::EOutOfMemory;
  using Exception::Exception;
  const char* ClassName() const override { return FailureClassName(Class); }
};

// The installer is damaged or incomplete (cut short, a CRC that does not match, a bad
// record or catalog). The stub tells the user so in one message of its own (run-time text
// DamagedInstaller), not in the failure report; the message names the damage for tests
// and logs.
class EDamagedInstaller : public Exception {
 public:
  static constexpr FailureClass Class = FailureClass::EDamagedInstaller;
  using Exception::Exception;
  const char* ClassName() const override { return FailureClassName(Class); }
};

// The one failure path: raises a failure of the given class, recorded at address.
[[noreturn]] void RaiseFailure(FailureClass failureClass, std::string_view message, const void* address);

// Raises a failure of class E with the given message, recorded at the address of the code
// that called Raise: out of line, so that its return address is the caller's.
template <class E>
[[noreturn]] __attribute__((noinline)) void Raise(std::string_view message) {
  RaiseFailure(E::Class, message, __builtin_extract_return_addr(__builtin_return_address(0)));
}

// Raises EOutOfMemory with its run-time text; the allocation sites of the core call it.
[[noreturn]] void RaiseOutOfMemory();

// Ends the run for a damaged installer: raises EDamagedInstaller with detail, which says
// what is damaged ("The archive ends inside the data of C:\...\setup.ini").
[[noreturn]] void ReportDamagedInstaller(std::string_view detail);

// Where a failure goes in a build without exceptions: the program entry installs the
// top-level failure report here, with the run it reports on as context. A process setting:
// the process ends with exit code 1 when the handler returns.
using FailureHandler = void (*)(void* context, FailureClass failureClass, std::string_view message, const void* address);
void SetFailureHandler(FailureHandler handler, void* context = nullptr);

}  // namespace lzsfx
