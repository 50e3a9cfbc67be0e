// The C++ library's failure hooks for the stub. The library's header code (a view's
// substr, say) reports a misuse by calling one of these; the library's own definitions
// would throw, which would bring its whole exception machinery into the stub. Here each
// one raises a failure through the one failure path instead. Every hook of the library's
// list is defined, so that none of its definitions is ever linked.
#include <bits/functexcept.h>

#include "common/failure.h"

namespace {

// Raised at the address of the library code that called the hook.
#define LZSFX_RAISE_LIBRARY_FAILURE(message)                                   \
  lzsfx::RaiseFailure(lzsfx::FailureClass::Exception, message,             \
                      __builtin_extract_return_addr(__builtin_return_address(0)))

constexpr char OutOfRangeMessage[] = "An index lies outside its range";
constexpr char TypeMessage[] = "A value is not of the type asked for";
constexpr char LibraryMessage[] = "The C++ library reports a failure";

}  // namespace

namespace std {

void __throw_bad_exception() { LZSFX_RAISE_LIBRARY_FAILURE(LibraryMessage); }
void __throw_bad_alloc() { lzsfx::RaiseOutOfMemory(); }
void __throw_bad_array_new_length() { lzsfx::RaiseOutOfMemory(); }
void __throw_bad_cast() { LZSFX_RAISE_LIBRARY_FAILURE(TypeMessage); }
void __throw_bad_typeid() { LZSFX_RAISE_LIBRARY_FAILURE(TypeMessage); }
void __throw_logic_error(const char* message) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
void __throw_domain_error(const char* message) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
void __throw_invalid_argument(const char* message) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
void __throw_length_error(const char* message) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
void __throw_out_of_range(const char* message) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
// The pattern's arguments are left out: the report names the place, not the numbers.
void __throw_out_of_range_fmt(const char*, ...) { LZSFX_RAISE_LIBRARY_FAILURE(OutOfRangeMessage); }
void __throw_runtime_error(const char* message) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
void __throw_range_error(const char* message) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
void __throw_overflow_error(const char* message) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
void __throw_underflow_error(const char* message) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
void __throw_ios_failure(const char* message) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
void __throw_ios_failure(const char* message, int) { LZSFX_RAISE_LIBRARY_FAILURE(message); }
void __throw_system_error(int) { LZSFX_RAISE_LIBRARY_FAILURE(LibraryMessage); }
void __throw_future_error(int) { LZSFX_RAISE_LIBRARY_FAILURE(LibraryMessage); }
void __throw_bad_function_call() { LZSFX_RAISE_LIBRARY_FAILURE(LibraryMessage); }

}  // namespace std
