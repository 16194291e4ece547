// Memory variables: created by assignment, visible to every later code block.
#include "runtime/core/memvars.h"

#include "runtime/core/machine.h"

namespace rt {

namespace detail {

Value* findMemvarUpper(std::string_view upper) {
  auto& table = machine().memvars;
  auto it = table.find(upper);
  return it == table.end() ? nullptr : &it->second;
}

Value& memvarUpper(std::string_view upper) {
  auto& table = machine().memvars;
  auto it = table.find(upper);
  if (it != table.end()) return it->second;
  return table.try_emplace(std::string(upper)).first->second;
}

}  // namespace detail

Value* findMemvar(std::string_view name) {
  return detail::findMemvarUpper(detail::upperName(name));
}

Value& memvar(std::string_view name) { return detail::memvarUpper(detail::upperName(name)); }

void clearMemvars() {
  // Values may hold blocks that touch memory variables when released: take the
  // table out first so that it is never changed while it is destroyed.
  detail::NameMap<Value> old;
  old.swap(detail::machine().memvars);
}

}  // namespace rt
