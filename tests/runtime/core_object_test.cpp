// Classes defined in C++, messages sent from script code.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/memvars.h"
#include "runtime/core/object.h"

namespace rt {
namespace {

using testing::CoreTest;

// A two-level hierarchy: TBrowse derives from Shape, so every TBrowse object also has Shape's NAME
// data and describe method. SetUp builds the classes, creates one object and gives it to scripts
// as memvar O.
class ObjectTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    auto base = std::make_shared<Class>("Shape");
    base->addData("name", Value::text("shape"));
    base->addMethod("describe", [](Object& self, Args&) {
      return Value::text("I am " + send(self.self(), "NAME").asText());
    });
    auto browse = std::make_shared<Class>("TBrowse", base);
    // addData returns the slot index. It is kept in columns so that the method and SetUp reach the
    // same slot through data().
    columns = browse->addData("COLUMNS");
    // Captures this to count the calls, so the first test can check that both spellings of the
    // message ran the method.
    browse->addMethod("aColumnsSep", [this](Object& self, Args&) {
      ++calls;
      return self.data(columns);
    });
    browse->addMethod("ADD", [](Object&, Args& args) {
      // The first operand is widened to int64_t before the addition, so the sum is taken in at
      // least 64 bits.
      return Value::integer(int64_t{args.integer(1)} + args.integer(2));
    });
    browse->addMethod("SETBYREF", [](Object&, Args& args) {
      // setRef writes through argument 1, so a caller that passed @x sees x become "set".
      args.setRef(1, Value::text("set"));
      return Value();
    });
    browseClass = browse;
    object = newObject(browseClass);
    // A three-element array, so LEN(o:aColumnsSep) is 3 and element 3 is 55.
    object.asObject()->data(columns) = eval("{12, 30, 55}");
    memvar("O") = object;
  }

  ClassRef browseClass;
  Value object;
  // Stays -1 until SetUp stores the real slot index.
  int columns = -1;
  int calls = 0;
};

TEST_F(ObjectTest, ScriptSendsMessagesWithAndWithoutArguments) {
  EXPECT_EQ(eval("LEN(o:aColumnsSep)").asInteger(), 3);
  // Upper case and trailing parentheses reach the same method, so calls becomes 2.
  EXPECT_EQ(eval("o:ACOLUMNSSEP()[3]").asInteger(), 55);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(eval("o:Add(2, 3)").asInteger(), 5);
  // ClassName answers in upper case, although the class was created as "TBrowse".
  EXPECT_EQ(eval("o:ClassName").asText(), "TBROWSE");
  EXPECT_TRUE(errors.empty());
}

TEST_F(ObjectTest, InstanceVariablesReadAndAssign) {
  EXPECT_EQ(eval("o:name").asText(), "shape");
  EXPECT_EQ(eval("o:name := 'grid', o:NAME").asText(), "grid");
  EXPECT_EQ(eval("o:describe()").asText(), "I am grid");
  // 4, then += 1 gives 5, and ++ gives 6.
  EXPECT_EQ(eval("o:columns := 4, o:columns += 1, o:columns++, o:columns").asInteger(), 6);
  EXPECT_TRUE(errors.empty());
  // Slot 0 of a new object holds the inherited default "shape"; the script's assignment changed
  // only o.
  EXPECT_TRUE(newObject(browseClass).asObject()->data(0).asText() == "shape");
}

TEST_F(ObjectTest, ByReferenceArgumentsReachMethods) {
  EXPECT_EQ(eval("x := 1, o:SetByRef(@x), x").asText(), "set");
}

TEST_F(ObjectTest, UnknownMessagesAndNonObjectsRaise1004) {
  // The handler answers with this substitute, so eval returns it in place of failing.
  substitute = Value::text("substituted");
  EXPECT_EQ(eval("o:NoSuchMessage(1)").asText(), "substituted");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].subCode, 1004);
  EXPECT_EQ(errors[0].operation, "NOSUCHMESSAGE");
  EXPECT_EQ(errors[0].description, "No exported method");
  // The error carries two arguments, the first being the receiver object.
  ASSERT_EQ(errors[0].arguments.size(), 2u);
  EXPECT_TRUE(errors[0].arguments[0].isObject());
  errors.clear();
  eval("'text':ACOLUMNSSEP");
  EXPECT_EQ(lastErrorCode(), 1004);
}

TEST_F(ObjectTest, MethodsShowInTheCallStack) {
  // Static, so the lambda can store into it without capturing anything.
  static std::vector<Frame> seen;
  auto cls = std::make_shared<Class>("Probe");
  cls->addMethod("LOOK", [](Object&, Args&) {
    seen = callStack();
    return Value();
  });
  memvar("P") = newObject(cls);
  eval("p:Look()");
  ASSERT_FALSE(seen.empty());
  // Frame 0 is the running method, named CLASS:MESSAGE in upper case.
  EXPECT_EQ(seen[0].function, "PROBE:LOOK");
}

TEST_F(ObjectTest, AnswersReportsMessages) {
  // Lookup ignores case. _NAME, the assignment form of the NAME data, also counts, as does the
  // inherited ClassName.
  EXPECT_TRUE(browseClass->answers("acolumnssep"));
  EXPECT_TRUE(browseClass->answers("NAME"));
  EXPECT_TRUE(browseClass->answers("_NAME"));
  EXPECT_TRUE(browseClass->answers("ClassName"));
  EXPECT_FALSE(browseClass->answers("NOPE"));
}

}  // namespace
}  // namespace rt
