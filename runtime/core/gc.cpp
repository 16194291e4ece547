// The cycle collector. Reference counts free everything but cycles; this finds the
// containers (arrays, blocks, heap scopes of blocks, objects) that are kept alive
// only by references from other containers of the same set, by subtracting the
// references containers make to each other from their counts: what keeps a count
// above zero is referenced from outside (a C++ variable, a memory variable, the
// stack of a running block) and is live with everything it reaches. The rest is
// emptied, which breaks the cycles and lets the counts free it.
#include "runtime/core/gc.h"

#include <unordered_map>

#include "runtime/compiler/compiled_code.h"
#include "runtime/core/machine.h"
#include "runtime/core/object.h"

namespace rt {

namespace detail {

namespace {

struct Entry {
  std::weak_ptr<void> container;
  ContainerKind kind;
};

struct Registry {
  std::unordered_map<const void*, Entry> entries;
  size_t liveAfterLastCollection = 0;
  size_t sinceCompaction = 0;
};

Registry& registry() {
  static Registry* instance = new Registry;  // never destroyed, like the machine
  return *instance;
}

constexpr size_t kCollectAfter = 50000;

void compact(Registry& r) {
  for (auto it = r.entries.begin(); it != r.entries.end();) {
    it = it->second.container.expired() ? r.entries.erase(it) : std::next(it);
  }
  r.sinceCompaction = 0;
}

}  // namespace

void trackContainer(const std::shared_ptr<void>& container, ContainerKind kind) {
  if (!container) return;
  Registry& r = registry();
  auto [it, added] = r.entries.try_emplace(container.get(), Entry{container, kind});
  if (!added) {
    if (!it->second.container.expired()) return;  // already known
    it->second = Entry{container, kind};          // a new container at a reused address
  }
  // Expired entries pile up as containers die; drop them once they may outnumber
  // the live ones.
  if (++r.sinceCompaction > r.entries.size() / 2 + 1024) compact(r);
}

bool collectionDue() {
  const Registry& r = registry();
  return r.entries.size() > r.liveAfterLastCollection + kCollectAfter;
}

struct Collector {
  struct Node {
    std::shared_ptr<void> strong;
    ContainerKind kind;
    long references;
    bool live = false;
  };

  std::vector<Node> nodes;
  std::unordered_map<const void*, size_t> index;

  static const void* payload(const Value& v) {
    switch (v.type()) {
      case Type::Array:
        return v.asArray().get();
      case Type::Block:
        return v.asBlock().get();
      case Type::Object:
        return v.asObject().get();
      default:
        return nullptr;
    }
  }

  template <typename Visit>
  void children(const Node& node, Visit&& visit) {
    switch (node.kind) {
      case ContainerKind::Array:
        for (const Value& v : *static_cast<ArrayData*>(node.strong.get())) visit(payload(v));
        break;
      case ContainerKind::Block:
        visit(static_cast<CodeBlock*>(node.strong.get())->outer_.get());
        break;
      case ContainerKind::Scope: {
        auto* scope = static_cast<Scope*>(node.strong.get());
        for (size_t i = 0; i < scope->size; ++i) visit(payload(scope->slots[i]));
        visit(scope->parent.get());
        break;
      }
      case ContainerKind::Object: {
        auto* object = static_cast<Object*>(node.strong.get());
        const int count = object->objectClass().dataCount();
        for (int i = 0; i < count; ++i) visit(payload(object->data(i)));
        break;
      }
    }
  }

  static void empty(Node& node) {
    switch (node.kind) {
      case ContainerKind::Array: {
        ArrayData taken;
        taken.swap(*static_cast<ArrayData*>(node.strong.get()));
        break;
      }
      case ContainerKind::Block:
        static_cast<CodeBlock*>(node.strong.get())->outer_.reset();
        break;
      case ContainerKind::Scope: {
        auto* scope = static_cast<Scope*>(node.strong.get());
        for (size_t i = 0; i < scope->size; ++i) scope->slots[i] = Value();
        scope->parent.reset();
        break;
      }
      case ContainerKind::Object: {
        auto* object = static_cast<Object*>(node.strong.get());
        const int count = object->objectClass().dataCount();
        for (int i = 0; i < count; ++i) object->data(i) = Value();
        break;
      }
    }
  }

  size_t run() {
    Registry& r = registry();
    for (auto it = r.entries.begin(); it != r.entries.end();) {
      std::shared_ptr<void> strong = it->second.container.lock();
      if (!strong) {
        it = r.entries.erase(it);
        continue;
      }
      index.emplace(strong.get(), nodes.size());
      const long count = strong.use_count() - 1;  // without the lock just taken
      nodes.push_back({std::move(strong), it->second.kind, count});
      ++it;
    }
    for (const Node& node : nodes) {
      children(node, [&](const void* child) {
        if (!child) return;
        auto found = index.find(child);
        if (found != index.end()) --nodes[found->second].references;
      });
    }
    std::vector<size_t> pending;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].references > 0) {
        nodes[i].live = true;
        pending.push_back(i);
      }
    }
    while (!pending.empty()) {
      const size_t i = pending.back();
      pending.pop_back();
      children(nodes[i], [&](const void* child) {
        if (!child) return;
        auto found = index.find(child);
        if (found == index.end() || nodes[found->second].live) return;
        nodes[found->second].live = true;
        pending.push_back(found->second);
      });
    }
    size_t freed = 0;
    for (Node& node : nodes) {
      if (node.live) continue;
      empty(node);
      ++freed;
    }
    r.liveAfterLastCollection = nodes.size() - freed;
    nodes.clear();  // the last references to the garbage go here
    compact(r);
    return freed;
  }
};

}  // namespace detail

size_t collectGarbage() {
  detail::Collector collector;
  return collector.run();
}

}  // namespace rt
