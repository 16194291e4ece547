// Paint lists, called by name as server code blocks call them: the registry, the
// current list shared by reference, and the objects that meet the last repaint.
#include "draw/base/paint_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/compiler/compiler.h"
#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/memvars.h"
#include "runtime/core/object.h"
#include "runtime/core/symbols.h"
#include "tests/draw/portable_fixture.h"
#include "tests/support/value_text.h"

namespace draw_test {
namespace {

using rt::Value;
using test_support::valueText;

// The repaint rectangle that WVT_GETPAINTRECT answers here, and how often it was asked.
Value& paintRect() {
  static Value rect;
  return rect;
}
int& paintRectReads() {
  static int reads = 0;
  return reads;
}

Value testPaintRect(rt::Args&) {
  ++paintRectReads();
  return paintRect();
}

// A browse object whose ACOLUMNSSEP answers its SEPS variable.
Value newBrowse(rt::Args& args) {
  static const rt::ClassRef browse = [] {
    auto cls = std::make_shared<rt::Class>("TESTBROWSE");
    const int seps = cls->addData("SEPS");
    cls->addMethod("ACOLUMNSSEP", [seps](rt::Object& self, rt::Args&) { return self.data(seps); });
    return cls;
  }();
  Value object = rt::newObject(browse);
  object.asObject()->data(0) = args[1];
  return object;
}

class PaintListTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    rt::registerModule("DRAWPAINTTEST",
                       {{"WVT_GETPAINTRECT", testPaintRect}, {"NEWBROWSE", newBrowse}});
    draw_ResetPaintLists();
    rt::clearMemvars();
    paintRect() = array({num(5), num(0), num(5), num(79)});
    paintRectReads() = 0;
    errors_.clear();
    previous_ = rt::setErrorHandler([this](const rt::ErrorInfo& e) {
      errors_.push_back(std::to_string(e.subCode) + " " + e.operation);
      return rt::ErrorOutcome{};
    });
    run("LOG := {}");
  }
  void TearDown() override {
    rt::setErrorHandler(previous_);
    HeadlessTest::TearDown();
  }

  // Evaluates an expression as a code block from the server would.
  static Value run(const std::string& expression) { return rt::evaluateExpression(expression); }
  static std::string show(const std::string& expression) { return valueText(run(expression)); }
  // The list ids of the registry, in order.
  static std::string registryIds() {
    std::string ids;
    for (const Value& entry : *draw_PaintRegistry().asArray()) {
      // An entry that is no array, or an empty one, shows as itself.
      const bool hasId = entry.isArray() && !entry.asArray()->empty();
      ids += (ids.empty() ? "" : ",") + valueText(hasId ? (*entry.asArray())[0] : entry);
    }
    return ids;
  }
  const std::vector<std::string>& errors() const { return errors_; }
  void clearErrors() { errors_.clear(); }

 private:
  std::vector<std::string> errors_;
  rt::ErrorHandler previous_;
};

TEST_F(PaintListTest, AtStartTheRegistryHoldsTheEmptyListOnly) {
  EXPECT_EQ(registryIds(), "C:");
  const Value own = run("GETPAINT('')");
  ASSERT_TRUE(own.isArray());
  EXPECT_TRUE(own.asArray()->empty());
  EXPECT_EQ(own.asArray(), (*(*draw_PaintRegistry().asArray())[0].asArray())[1].asArray());
  // Another id gives a new empty array each time and registers nothing.
  const Value other = run("GETPAINT('X')");
  EXPECT_EQ(valueText(other), "A{}");
  EXPECT_NE(other.asArray(), run("GETPAINT('X')").asArray());
  EXPECT_EQ(registryIds(), "C:");
  EXPECT_EQ(show("WVTSETPAINT()"), "A{}");
  EXPECT_TRUE(errors().empty());
}

TEST_F(PaintListTest, SetPaintAppendsReplacesAndIgnoresNilBlocks) {
  run("B1 := {|| 1}, B2 := {|| 2}");
  EXPECT_EQ(show("SETPAINT('L', 1, B1, {1, 2, 3, 4, 5})"), "U");
  EXPECT_EQ(registryIds(), "C:,C:L");
  EXPECT_EQ(show("SETPAINT('L', 1, B2, {9})"), "B");
  EXPECT_TRUE(run("SETPAINT('L', 1, B2, {8}) == B2").asLogical());
  EXPECT_EQ(show("GETPAINT('L')[1][1]"), "N:1");
  EXPECT_TRUE(run("GETPAINT('L')[1][2] == B2").asLogical());
  EXPECT_EQ(show("GETPAINT('L')[1][3]"), "A{N:8}");
  EXPECT_EQ(show("SETPAINT('L', 1, NIL, {7})"), "U");
  EXPECT_EQ(show("GETPAINT('L')[1][3]"), "A{N:8}");
  EXPECT_EQ(show("SETPAINT('M', 1, NIL, {7})"), "U");
  EXPECT_EQ(registryIds(), "C:,C:L");
  EXPECT_EQ(show("SETPAINT('L', 2, B1)"), "U");
  EXPECT_EQ(show("LEN(GETPAINT('L'))"), "N:2");
  EXPECT_EQ(show("GETPAINT('L')[2][3]"), "U");
  // Ids compare exactly: no trimming, no case folding.
  EXPECT_EQ(show("SETPAINT('l', 1, B1)"), "U");
  EXPECT_EQ(show("SETPAINT('L ', 1, B1)"), "U");
  EXPECT_EQ(registryIds(), "C:,C:L,C:l,C:L ");
  EXPECT_TRUE(errors().empty());
}

TEST_F(PaintListTest, DelPaintNeutralisesTheBlockInPlace) {
  run("B2 := {|| AADD(LOG, 2)}");
  run("SETPAINT('L', 1, {|| 1}, NIL), SETPAINT('L', 2, B2, {1, 2, 3, 4, 5})");
  EXPECT_TRUE(run("DELPAINT('L', 2) == B2").asLogical());
  EXPECT_EQ(show("GETPAINT('L')[2][1]"), "N:2");
  EXPECT_EQ(show("GETPAINT('L')[2][3]"), "A{N:1,N:2,N:3,N:4,N:5}");
  EXPECT_EQ(show("EVAL(GETPAINT('L')[2][2])"), "L:T");
  run("TRUEBLOCK := GETPAINT('L')[2][2]");
  EXPECT_TRUE(run("DELPAINT('L', 2) == TRUEBLOCK").asLogical());
  EXPECT_EQ(show("DELPAINT('L', 9)"), "U");
  EXPECT_EQ(show("DELPAINT('NONE', 1)"), "U");
  EXPECT_EQ(show("LEN(GETPAINT('L'))"), "N:2");
  EXPECT_EQ(show("LOG"), "A{}");
}

TEST_F(PaintListTest, PurgeAndInsertArePairs) {
  run("SETPAINT('L', 1, {|| 1}), SETPAINT('K', 1, {|| 1})");
  EXPECT_EQ(registryIds(), "C:,C:L,C:K");
  run("WVTSETPAINT(GETPAINT('K'))");
  // An unknown id answers NIL, and the clear flag still empties the current list.
  EXPECT_EQ(show("PURGEPAINT('M', .T.)"), "U");
  EXPECT_EQ(show("WVTSETPAINT()"), "A{}");
  EXPECT_EQ(show("LEN(GETPAINT('K'))"), "N:1");

  run("E := PURGEPAINT('L')");
  EXPECT_EQ(show("E[1]"), "C:L");
  EXPECT_EQ(registryIds(), "C:,C:K");
  EXPECT_EQ(show("INSERTPAINT('L', E, .T.)"), "U");
  EXPECT_EQ(registryIds(), "C:,C:K,C:L");
  EXPECT_TRUE(run("WVTSETPAINT() == E[2]").asLogical());
  EXPECT_TRUE(run("GETPAINT('L') == E[2]").asLogical());

  // An existing id is replaced in place by the entry as given, whatever its own id.
  EXPECT_EQ(show("INSERTPAINT('K', {'Z', {}})"), "U");
  EXPECT_EQ(registryIds(), "C:,C:Z,C:L");
  EXPECT_TRUE(run("WVTSETPAINT() == E[2]").asLogical());
  EXPECT_EQ(show("PURGEPAINT('')[1]"), "C:");
  EXPECT_EQ(registryIds(), "C:Z,C:L");
  EXPECT_TRUE(errors().empty());
}

// INSERTPAINT(id, PURGEPAINT(id)) for a list that is not there puts nothing back, and
// a value that is no entry {id, objects} is refused: the registry stays whole, so every
// list stays reachable after either.
TEST_F(PaintListTest, WhatIsNoEntryLeavesTheRegistryWhole) {
  const struct {
    const char* entry;
    std::vector<std::string> errors;
  } cases[] = {
      {"PURGEPAINT('M')", {}},
      {"NIL", {}},
      {"{}", {"3012 INSERTPAINT"}},
      {"{'M'}", {"3012 INSERTPAINT"}},
      {"{'M', 5}", {"3012 INSERTPAINT"}},
      {"'M'", {"3012 INSERTPAINT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    draw_ResetPaintLists();
    run("SETPAINT('L', 1, {|| 1}), WVTSETPAINT(GETPAINT('L'))");
    clearErrors();
    EXPECT_EQ(show(std::string("INSERTPAINT('M', ") + c.entry + ", .T.)"), "U");
    EXPECT_EQ(errors(), c.errors);
    EXPECT_EQ(registryIds(), "C:,C:L");
    EXPECT_TRUE(run("WVTSETPAINT() == GETPAINT('L')").asLogical());
    clearErrors();
    run("SETPAINT('N', 1, {|| 1}), DELPAINT('L', 1), GETPAINT('X'), PURGEPAINT('N')");
    EXPECT_TRUE(errors().empty());
  }
}

TEST_F(PaintListTest, TheCurrentListIsSharedWithTheRegistry) {
  run("SETPAINT('L', 1, {|| AADD(LOG, 1)})");
  run("OLD := WVTSETPAINT(GETPAINT('L'))");
  EXPECT_EQ(show("OLD"), "A{}");
  run("SETPAINT('L', 2, {|| AADD(LOG, 2)})");
  EXPECT_EQ(show("LEN(WVTSETPAINT())"), "N:2");
  EXPECT_EQ(show("WVTPAINTOBJECTS()"), "N:0");
  EXPECT_EQ(show("LOG"), "A{N:1,N:2}");
  // No type check: anything given becomes the current list; NIL leaves it.
  run("WVTSETPAINT(NIL)");
  EXPECT_EQ(show("LEN(WVTSETPAINT())"), "N:2");
}

TEST_F(PaintListTest, ObjectsThatMeetTheRepaintRectangleAreEvaluated) {
  struct Case {
    const char* attributes;
    bool due;
  };
  // The repaint rectangle is {5, 0, 5, 79}; attributes are {type, top, left, bottom, right}.
  const std::vector<Case> cases = {
      {"{1, 2, 10, 8, 20}", true},
      {"{1, 6, 10, 8, 20}", false},
      {"NIL", true},
      {"{}", true},
      {"{1, 5, 79, 5, 100}", true},
      {"{1, 0, 80, 5, 90}", false},
      {"{1, 0, 0, 4, 79}", false},
      {"{1, 5, -9, 5, 0}", true},
      {"{7, 5, 0, 5, 0}", true},
      {"{1, 5, -9, 5, -1}", false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    run("SETPAINT('T', " + std::to_string(i) + ", {|| AADD(LOG, " + std::to_string(i) + ")}, " +
        cases[i].attributes + ")");
  }
  run("WVTSETPAINT(GETPAINT('T'))");
  EXPECT_EQ(show("WVTPAINTOBJECTS()"), "N:0");
  std::string expected = "A{";
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].due) expected += (expected.size() > 2 ? ",N:" : "N:") + std::to_string(i);
  }
  EXPECT_EQ(show("LOG"), expected + "}");
  EXPECT_EQ(paintRectReads(), 1);
  EXPECT_TRUE(errors().empty());
}

TEST_F(PaintListTest, BrowseObjectsTakeTheirExtentFromTheirColumnSeparators) {
  struct Case {
    int left, right;
    bool due;
  };
  // Separators {12, 30, 55}: due for left <= 56 and right >= 10.
  const std::vector<Case> cases = {
      {56, 60, true}, {57, 60, false}, {0, 10, true}, {0, 9, false}, {20, 30, true},
  };
  run("SETPAINT('B', 1, {|| AADD(LOG, 'browse')}, {4, 3, 0, 8, 0, NEWBROWSE({12, 30, 55})})");
  run("SETPAINT('B', 2, {|| AADD(LOG, 'empty')}, {4, 0, 0, 24, 79, NEWBROWSE({})})");
  run("WVTSETPAINT(GETPAINT('B'))");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + ".." + std::to_string(c.right));
    run("LOG := {}");
    paintRect() = array({num(5), num(c.left), num(5), num(c.right)});
    run("WVTPAINTOBJECTS()");
    EXPECT_EQ(show("LOG"), c.due ? "A{C:browse}" : "A{}");
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(PaintListTest, AnEmptyCurrentListReadsNoRectangle) {
  EXPECT_EQ(show("WVTPAINTOBJECTS()"), "N:0");
  EXPECT_EQ(paintRectReads(), 0);
}

TEST_F(PaintListTest, ObjectsAddedByABlockWaitForTheNextCall) {
  run("SETPAINT('A', 1, {|| AADD(LOG, 1), SETPAINT('A', LEN(LOG) + 1, {|| AADD(LOG, 9)})})");
  run("WVTSETPAINT(GETPAINT('A'))");
  run("WVTPAINTOBJECTS()");
  EXPECT_EQ(show("LOG"), "A{N:1}");
  run("WVTPAINTOBJECTS()");
  EXPECT_EQ(show("LOG"), "A{N:1,N:1,N:9}");
}

TEST_F(PaintListTest, ABlockThatShrinksTheListEndsTheWalkWithABoundError) {
  run("SETPAINT('S', 1, {|| AADD(LOG, 1), ASIZE(WVTSETPAINT(), 1)})");
  run("SETPAINT('S', 2, {|| AADD(LOG, 2)})");
  run("SETPAINT('S', 3, {|| AADD(LOG, 3)})");
  run("WVTSETPAINT(GETPAINT('S'))");
  EXPECT_EQ(show("WVTPAINTOBJECTS()"), "N:0");
  EXPECT_EQ(show("LOG"), "A{N:1}");
  EXPECT_EQ(errors(), (std::vector<std::string>{"1132 array access"}));
}

TEST_F(PaintListTest, BadArgumentsRaiseTheRuntimesErrors) {
  struct Case {
    const char* setup;
    const char* call;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {
      // A numeric list id meets the initial entry's empty text.
      {"", "GETPAINT(1)", {"1070 =="}},
      {"SETPAINT('S', 1, {|| 1}, {1, 2, 3})",
       "WVTSETPAINT(GETPAINT('S')), WVTPAINTOBJECTS()",
       {"1132 array access"}},
      {"SETPAINT('S', 1, {|| 1}, {4, 0, 0, 9, 9, 12})",
       "WVTSETPAINT(GETPAINT('S')), WVTPAINTOBJECTS()",
       {"1004 ACOLUMNSSEP"}},
      {"SETPAINT('S', 1, {|| 1}, {1, 'a', 0, 9, 9})",
       "WVTSETPAINT(GETPAINT('S')), WVTPAINTOBJECTS()",
       {"1076 >="}},
      {"", "WVTSETPAINT(5), WVTPAINTOBJECTS()", {"1068 array access"}},
      // The comparisons stop first: the missing right edge is never read.
      {"SETPAINT('S', 1, {|| 1}, {1, 6, 0, 9})",
       "WVTSETPAINT(GETPAINT('S')), WVTPAINTOBJECTS()",
       {}},
      {"SETPAINT('S', 1, {|| 1}, {4, 0, 0, 9, 9, NEWBROWSE(7)})",
       "WVTSETPAINT(GETPAINT('S')), WVTPAINTOBJECTS()",
       {"1068 array access"}},
      {"SETPAINT('S', 1, {|| 1}, {4, 0, 0, 9, 9, NEWBROWSE({'a'})})",
       "WVTSETPAINT(GETPAINT('S')), WVTPAINTOBJECTS()",
       {"1081 +"}},
      {"SETPAINT('S', 1, {|| 1}, 'text')",
       "WVTSETPAINT(GETPAINT('S')), WVTPAINTOBJECTS()",
       {"1068 array access"}},
      // What is no entry is refused before the registry takes it.
      {"INSERTPAINT('Q', 5)", "GETPAINT('R')", {"3012 INSERTPAINT"}},
      // A function's name where the block belongs is not called.
      {"SETPAINT('S', 1, 'WVT_GETPAINTRECT', {1, 0, 0, 9, 79})",
       "WVTSETPAINT(GETPAINT('S')), WVTPAINTOBJECTS()",
       {"1004 EVAL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    draw_ResetPaintLists();
    if (*c.setup) run(c.setup);
    paintRectReads() = 0;
    run(c.call);
    EXPECT_EQ(errors(), c.errors);
    // Only the walk itself reads the repaint rectangle.
    EXPECT_LE(paintRectReads(), 1);
    clearErrors();
  }
}

TEST_F(PaintListTest, ABlockThatReplacesOrPurgesTheListBeingWalkedLeavesTheWalkOnIt) {
  struct Case {
    const char* action;  // what the first block does
    const char* after;   // the current list once the walk is over
  };
  const std::vector<Case> cases = {
      {"WVTSETPAINT(GETPAINT('X'))", "A{A{N:7,B,U}}"},
      {"WVTSETPAINT({})", "A{}"},
      {"PURGEPAINT('W', .T.)", "A{}"},
      {"INSERTPAINT('W', {'W', GETPAINT('X')}, .T.)", "A{A{N:7,B,U}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    draw_ResetPaintLists();
    run("LOG := {}");
    run("SETPAINT('X', 7, {|| AADD(LOG, 'other')})");
    run(std::string("SETPAINT('W', 1, {|| AADD(LOG, 1), ") + c.action + "})");
    run("SETPAINT('W', 2, {|| AADD(LOG, 2)})");
    run("SETPAINT('W', 3, {|| AADD(LOG, 3)})");
    run("WVTSETPAINT(GETPAINT('W'))");
    EXPECT_EQ(show("WVTPAINTOBJECTS()"), "N:0");
    EXPECT_EQ(show("LOG"), "A{N:1,N:2,N:3}") << "the list taken at the start, to its end";
    EXPECT_EQ(show("WVTSETPAINT()"), c.after);
    EXPECT_TRUE(errors().empty());
    clearErrors();
  }
}

}  // namespace
}  // namespace draw_test
