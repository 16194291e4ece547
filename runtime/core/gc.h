// The cycle collector, and the registration of the containers it must know.
#pragma once

#include <cstddef>
#include <memory>

namespace rt {

// Garbage: values share arrays, blocks and objects by counted references, which
// cannot free a cycle (an array that holds itself, a block whose parameter holds
// the block). collectGarbage() finds the arrays, blocks and objects that only such
// cycles keep and empties them, so they are freed; returns how many it freed.
// reentrantCall runs it when many containers were made since the last collection;
// the idle step may run it too (its pending garbage collection). Native code keeps what it needs in
// Values or ArrayRefs (counted references), never in bare pointers into arrays.
size_t collectGarbage();

}  // namespace rt

namespace rt::detail {

enum class ContainerKind : unsigned char { Array, Block, Scope, Object };

// Records a container the collector must know; repeated registration of one
// container is harmless.
void trackContainer(const std::shared_ptr<void>& container, ContainerKind kind);
// True when enough containers were made since the last collection to run another.
bool collectionDue();

}  // namespace rt::detail
