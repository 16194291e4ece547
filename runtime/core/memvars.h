// Memory variables: created by assignment, readable by later code blocks.
#pragma once

#include <string_view>

#include "runtime/core/value.h"

namespace rt {

Value* findMemvar(std::string_view name);  // upper-cased; null when it does not exist
Value& memvar(std::string_view name);      // created as NIL when missing
void clearMemvars();                       // forgets every memory variable (tests)
// A memory variable's storage never moves while it exists: a Value* stays valid
// until clearMemvars().

}  // namespace rt
