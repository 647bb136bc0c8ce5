#pragma once
// Passing a failure on. In a function returning tl::expected<T, E>:
//
//   VORN_TRY(Check(x));                    // returns Check's error, if any
//   VORN_TRY_ASSIGN(auto page, Fetch(c));  // page = *Fetch(c), or returns its error
//
// Both are statements. The expression is evaluated once; an error leaves as
// tl::unexpected, so the callee's error type only has to convert to the
// caller's (a CliError becomes a codes::Error). The error of a temporary is
// moved, that of a named variable copied. VORN_TRY_ASSIGN declares (or
// assigns) `var` in the enclosing scope and moves the value into it; `const
// auto& v` refers to the value kept in a hidden variable of that scope.
// Neither works in a lambda whose return type is deduced. VORN_TRY_ASSIGN
// is several statements: never the unbraced body of an if, else or loop.
#include <utility>

#include <tl/expected.hpp>

#define VORN_TRY_CAT_INNER_(a, b) a##b
#define VORN_TRY_CAT_(a, b) VORN_TRY_CAT_INNER_(a, b)

#define VORN_TRY(expr)                                                                             \
  do {                                                                                             \
    auto&& vorn_try_result_ = (expr);                                                              \
    if (!vorn_try_result_)                                                                         \
      return ::tl::unexpected(std::forward<decltype(vorn_try_result_)>(vorn_try_result_).error()); \
  } while (false)

#define VORN_TRY_ASSIGN(var, expr) VORN_TRY_ASSIGN_(VORN_TRY_CAT_(vorn_try_value_, __COUNTER__), var, expr)

#define VORN_TRY_ASSIGN_(tmp, var, expr)                                       \
  auto&& tmp = (expr);                                                         \
  if (!tmp) return ::tl::unexpected(std::forward<decltype(tmp)>(tmp).error()); \
  var = *std::forward<decltype(tmp)>(tmp)
