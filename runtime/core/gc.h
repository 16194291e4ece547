// Registration of containers with the cycle collector (gc.cpp).
#pragma once

#include <memory>

namespace rt::detail {

enum class ContainerKind : unsigned char { Array, Block, Scope, Object };

// Records a container the collector must know; repeated registration of one
// container is harmless.
void trackContainer(const std::shared_ptr<void>& container, ContainerKind kind);
// True when enough containers were made since the last collection to run another.
bool collectionDue();

}  // namespace rt::detail
