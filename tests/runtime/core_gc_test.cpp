// The cycle collector frees what only cycles keep, and nothing that is reachable.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "runtime/core/calls.h"
#include "runtime/core/gc.h"
#include "runtime/core/memvars.h"
#include "runtime/core/object.h"

namespace rt {
namespace {

using testing::CoreTest;

class GarbageTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    collectGarbage();
  }
};

TEST_F(GarbageTest, SelfContainingArrayIsFreedWhenUnreachable) {
  std::weak_ptr<ArrayData> watch;
  {
    Value a = Value::newArray(1);
    (*a.asArray())[0] = a;
    watch = a.asArray();
  }
  EXPECT_FALSE(watch.expired());  // the cycle keeps it
  EXPECT_EQ(collectGarbage(), 1u);
  EXPECT_TRUE(watch.expired());
}

TEST_F(GarbageTest, ReachableCyclesSurvive) {
  Value kept = eval("a := {1}, AADD(a, a), b := {a}, b");
  memvar("B") = Value();  // only the C++ variable `kept` and memvar A hold it now
  EXPECT_EQ(collectGarbage(), 0u);
  const ArrayRef inner = (*kept.asArray())[0].asArray();
  ASSERT_TRUE(inner);
  ASSERT_EQ(inner->size(), 2u);
  EXPECT_EQ((*inner)[1].asArray(), inner);
  clearMemvars();
  EXPECT_EQ(collectGarbage(), 0u);  // `kept` still reaches it
  EXPECT_EQ(inner->size(), 2u);
}

TEST_F(GarbageTest, BlockCapturingItsOwnHolderIsFreed) {
  std::weak_ptr<CodeBlock> watch;
  {
    // The inner block keeps the outer block's parameters, one of which holds it.
    Value outer = compileBlock("{|x| x := {|| x}, x}");
    Value inner = evaluate(outer);
    ASSERT_TRUE(inner.isBlock());
    watch = inner.asBlock();
  }
  EXPECT_FALSE(watch.expired());
  EXPECT_GE(collectGarbage(), 2u);  // the block and the scope it keeps
  EXPECT_TRUE(watch.expired());
}

TEST_F(GarbageTest, ObjectCyclesAreFreed) {
  auto cls = std::make_shared<Class>("NODE");
  const int next = cls->addData("NEXT");
  std::weak_ptr<Object> watch;
  {
    Value a = newObject(cls);
    Value b = newObject(cls);
    a.asObject()->data(next) = b;
    b.asObject()->data(next) = a;
    watch = a.asObject();
    EXPECT_EQ(collectGarbage(), 0u);
  }
  EXPECT_EQ(collectGarbage(), 2u);
  EXPECT_TRUE(watch.expired());
}

TEST_F(GarbageTest, ValuesOnlyInMemvarsStayAlive) {
  eval("keep := {}, AADD(keep, keep)");
  EXPECT_EQ(collectGarbage(), 0u);
  EXPECT_EQ(eval("LEN(keep)").asInteger(), 1);
}

}  // namespace
}  // namespace rt
