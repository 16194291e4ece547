// A handle to an entry added to one of the runtime's lists (an exit procedure, an idle
// task): it removes the entry when it is destroyed or when remove() is called, so that
// whoever adds an entry can take it out again, a test before its stack frame ends.
// release() leaves the entry in the list for good.
#pragma once

#include <functional>
#include <utility>

namespace rt {

class [[nodiscard]] EntryHandle {
 public:
  EntryHandle() = default;
  explicit EntryHandle(std::function<void()> remove) : remove_(std::move(remove)) {}
  ~EntryHandle() { remove(); }
  EntryHandle(EntryHandle&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  EntryHandle& operator=(EntryHandle&& other) noexcept {
    if (this != &other) {
      remove();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }
  EntryHandle(const EntryHandle&) = delete;
  EntryHandle& operator=(const EntryHandle&) = delete;

  // Takes the entry out of its list (once; nothing when it is gone already).
  void remove() {
    if (std::function<void()> remove = std::exchange(remove_, nullptr)) remove();
  }
  // Leaves the entry where it is; the handle no longer removes it.
  void release() { remove_ = nullptr; }

 private:
  std::function<void()> remove_;
};

}  // namespace rt
