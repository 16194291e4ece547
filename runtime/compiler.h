// The expression compiler: code-block text and plain expressions in the xBase
// expression syntax, compiled once into a form that evaluates fast.
#pragma once

#include <string_view>

#include "runtime/value.h"

namespace rt {

// Compiles text such as "{|v| F(v), G()}" into a code block value. A text that does
// not compile raises error 1449 "Syntax error" (operation "&") through the error
// handler and yields the handler's substitute (NIL); it never crashes, whatever its
// bytes.
Value compileBlock(std::string_view text);

// Compiles and evaluates a plain expression (the & macro operator).
Value evaluateExpression(std::string_view text);

}  // namespace rt
