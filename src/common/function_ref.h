// FunctionRef: a reference to any callable with a given signature, for callbacks that are
// called during the one call they are passed to. It holds the callable's address and one
// function pointer: no copy, no allocation and no C++ library, unlike std::function. The
// callable must outlive the FunctionRef (a lambda passed as an argument lives to the end of
// the call).
#pragma once

#include <type_traits>
#include <utility>

namespace lzsfx {

template <class Signature>
class FunctionRef;

template <class Result, class... Arguments>
class FunctionRef<Result(Arguments...)> {
 public:
  template <class Callable>
    requires(!std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef> &&
             std::is_invocable_r_v<Result, Callable&, Arguments...>)
  FunctionRef(Callable&& callable)  // NOLINT: converts implicitly from a lambda, as std::function does
      : callable_(const_cast<void*>(static_cast<const void*>(&callable))),
        call_([](void* target, Arguments... arguments) -> Result {
          return (*static_cast<std::remove_reference_t<Callable>*>(target))(std::forward<Arguments>(arguments)...);
        }) {}

  Result operator()(Arguments... arguments) const { return call_(callable_, std::forward<Arguments>(arguments)...); }

 private:
  void* callable_;
  Result (*call_)(void*, Arguments...);
};

}  // namespace lzsfx
