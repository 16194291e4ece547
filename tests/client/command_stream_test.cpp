// The command stream: taking commands off a block, splitting, inflating and
// interleaving screen planes, and applying whole blocks read from the terminal
// connection.
#include "client/command_stream.h"

#include <zlib.h>

#include <array>
#include <optional>

#include "client/client_module.h"
#include "client_fixture.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/requests.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"
#include "tests/support/allocation_probe.h"

namespace client_test {
namespace {

using client::state;
using test_support::AllocationLimit;
using test_support::AllocationProbe;

std::string deflated(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size,
           reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()));
  out.resize(size);
  return out;
}

// An "SCR" command of a rectangle with its two planes.
std::string screenCommand(int top, int left, int bottom, int right, const std::string& chars,
                          const std::string& attrs) {
  return "<SCR>" + std::to_string(top) + ";" + std::to_string(left) + ";" + std::to_string(bottom) +
         ";" + std::to_string(right) + ";" + std::to_string(chars.size()) + "</E?>" + chars +
         attrs + "</E?></SCR>";
}

std::string withMarker(const std::string& block) {
  return block + std::string(client::kBlockEndMarker);
}

// ---------------------------------------------------------------------------
// Taking commands off a block

struct FetchCase {
  std::string block;
  std::string tag;
  std::string payload;  // "old" when the payload stays as it was
  std::string rest;
};

class FetchCommandTest : public ::testing::TestWithParam<FetchCase> {};

TEST_P(FetchCommandTest, TakesTheCommandAtTheFront) {
  const FetchCase& c = GetParam();
  std::string block = c.block;
  std::string payload = "old";
  EXPECT_EQ(client::fetchCommand(block, payload), c.tag);
  EXPECT_EQ(payload, c.payload);
  EXPECT_EQ(block, c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FetchCommandTest,
    ::testing::Values(FetchCase{"<SCR>abc</SCR><CRS>1</CRS>", "SCR", "abc", "<CRS>1</CRS>"},
                      FetchCase{"<A></A>", "A", "", ""},
                      FetchCase{"<A>a</A>b</A>", "A", "a", "b</A>"},
                      FetchCase{"x<A>a</A>", "", "old", "x<A>a</A>"}, FetchCase{"", "", "old", ""},
                      FetchCase{"<SCR", "", "old", "<SCR"}, FetchCase{"<SCR>abc", "", "old", "abc"},
                      FetchCase{"<a>1</A>", "", "old", "1</A>"},
                      FetchCase{"<A>1</B>", "", "old", "1</B>"},
                      FetchCase{"\r\n<A>1</A>", "", "old", "\r\n<A>1</A>"},
                      FetchCase{"<>x</>rest", "", "x", "rest"}));

struct SplitCase {
  std::string text;
  std::string separator;
  std::vector<std::string> pieces;
  std::string rest;
};

class SplitBySeparatorTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitBySeparatorTest, ReturnsPiecesFollowedBySeparator) {
  const SplitCase& c = GetParam();
  std::string text = c.text;
  EXPECT_EQ(client::splitBySeparator(text, c.separator), c.pieces);
  EXPECT_EQ(text, c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitBySeparatorTest,
    ::testing::Values(SplitCase{"a,b,c", ",", {"a", "b"}, "c"}, SplitCase{"abc", ",", {}, "abc"},
                      SplitCase{"a,,b,", ",", {"a", "", "b"}, ""}, SplitCase{"x,y", "", {}, "x,y"},
                      SplitCase{"h</E?>d</E?>tail", "</E?>", {"h", "d"}, "tail"}));

TEST_F(ClientTest, Str2aLeavesTheLastPartInAVariablePassedByReference) {
  rt::Value text = rt::Value::text("1;2;3");
  std::array<rt::CallArg, 2> args{rt::CallArg::byRef(text), rt::CallArg(rt::Value::text(";"))};
  const rt::Value pieces = rt::callByName("STR2A", args);
  ASSERT_TRUE(pieces.isArray());
  ASSERT_EQ(pieces.asArray()->size(), 2u);
  EXPECT_EQ((*pieces.asArray())[0].asText(), "1");
  EXPECT_EQ((*pieces.asArray())[1].asText(), "2");
  EXPECT_EQ(text.asText(), "3");
}

// A piece per separator: one more than an array holds is the array limit's bound
// error, and the text passed by reference is left as it was.
TEST_F(ClientTest, Str2aOfMorePiecesThanAnArrayHoldsIsABoundError) {
  const size_t arrayLimit = rt::limits().maxArrayLength;
  rt::limits().maxArrayLength = 100;
  std::string repeated;
  for (int i = 0; i < 100; ++i) repeated += "p</E?>";
  for (const std::string& tail : {std::string("last"), std::string("p</E?>last")}) {
    rt::Value text = rt::Value::text(repeated + tail);
    std::array<rt::CallArg, 2> args{rt::CallArg::byRef(text),
                                    rt::CallArg(rt::Value::text("</E?>"))};
    errors_.clear();
    const rt::Value pieces = rt::callByName("STR2A", args);
    if (tail == "last") {
      ASSERT_TRUE(pieces.isArray());
      EXPECT_EQ(pieces.asArray()->size(), 100u);
      EXPECT_EQ(text.asText(), "last");
      EXPECT_TRUE(errors_.empty());
    } else {
      EXPECT_FALSE(pieces.isArray());
      EXPECT_EQ(text.asText(), repeated + tail);
      ASSERT_EQ(errors_.size(), 1u);
      EXPECT_EQ(errors_[0].genCode, rt::kGenBound);
      EXPECT_EQ(errors_[0].subCode, 1131);
      EXPECT_EQ(errors_[0].operation, "STR2A");
    }
  }
  rt::limits().maxArrayLength = arrayLimit;
}

TEST_F(ClientTest, FetchCommandIsNotReachableByName) {
  EXPECT_EQ(rt::findFunction("TRMFETCHCOMMAND"), nullptr);
  EXPECT_EQ(rt::findFunction("TRMRECEIVEALINE"), nullptr);
  EXPECT_EQ(rt::findFunction("EXEFILEPATH"), nullptr);
  EXPECT_NE(rt::findFunction("TRMRECEIVESERVER"), nullptr);
}

// ---------------------------------------------------------------------------
// Planes

TEST(InflatePlaneTest, GivesTheInflatedBytesWithinTheCapacity) {
  const std::string bytes(2000, 'x');
  EXPECT_EQ(client::inflatePlane(deflated(bytes), 2000), bytes);
  EXPECT_EQ(client::inflatePlane(deflated("abc"), 2000), "abc");
  EXPECT_EQ(client::inflatePlane(deflated("abc") + "trailing bytes", 3), "abc");
  EXPECT_EQ(client::inflatePlane(deflated(""), 0), "");
  // Keeping the first bytes only: the whole stream is still inflated and checked.
  EXPECT_EQ(client::inflatePlane(deflated(bytes), 2000, 10), std::string(10, 'x'));
  EXPECT_EQ(client::inflatePlane(deflated("abc"), 2000, 10), "abc");
  EXPECT_EQ(client::inflatePlane(deflated("abc"), 3, 0), "");
}

TEST(InflatePlaneTest, GivesNoneForBadOrOversizedStreams) {
  const std::string stream = deflated(std::string(2000, 'x'));
  EXPECT_EQ(client::inflatePlane(stream, 1999), std::nullopt);
  EXPECT_EQ(client::inflatePlane(stream.substr(0, stream.size() / 2), 2000), std::nullopt);
  std::string damaged = stream;
  damaged[0] = 'Q';
  EXPECT_EQ(client::inflatePlane(damaged, 2000), std::nullopt);
  EXPECT_EQ(client::inflatePlane("", 10), std::nullopt);
  EXPECT_EQ(client::inflatePlane(deflated("abc"), -5), std::nullopt);
  EXPECT_EQ(client::inflatePlane(stream, 1999, 10), std::nullopt);
  EXPECT_EQ(client::inflatePlane(stream.substr(0, stream.size() / 2), 2000, 10), std::nullopt);
  EXPECT_EQ(client::inflatePlane(damaged, 2000, 10), std::nullopt);
}

// Restoring a region from its planes shows what the restore of its cell buffer shows.
struct RegionCase {
  const char* name;
  std::optional<std::string> characters;
  std::optional<std::string> attributes;
  std::string cellBuffer;
};

class RestoreRegionTest : public ClientTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RestoreRegionTest, RestoresTheInterleavedCellBuffer) {
  const RegionCase& c = GetParam();
  rt::writeAt(2, 0, "0123456789", 0x1A);
  const std::vector<rt::ScreenCell> before = screenCells();
  rt::restoreRect(2, 0, 2, 9, c.cellBuffer);
  const std::vector<rt::ScreenCell> expected = screenCells();
  setScreenCells(before);
  client::restoreRegion(2, 0, 2, 9, c.characters, c.attributes);
  EXPECT_EQ(screenCells(), expected);
  EXPECT_EQ(expected == before, c.cellBuffer.empty());
}

using Plane = std::optional<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreRegionTest,
    ::testing::Values(RegionCase{"OneAttributePerCharacter", Plane("ab"), Plane("XY"), "aXbY"},
                      RegionCase{"AttributesUsedAgain", Plane("abc"), Plane("X"), "aXbXcX"},
                      RegionCase{"AttributesUsedAgainInStretches", Plane("abcde"), Plane("XY"),
                                 "aXbYcXdYeX"},
                      RegionCase{"ExtraAttributesUnused", Plane("ab"), Plane("XYZ"), "aXbY"},
                      RegionCase{"FailedAttributesGive32", Plane("ab"), std::nullopt, "a b "},
                      RegionCase{"NoAttributesLeaveTheCharacters", Plane("ab"), Plane(""), "ab"},
                      RegionCase{"FailedCharactersRestoreNothing", std::nullopt, Plane("XY"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Applying blocks read from the terminal connection

class ReceiveTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    peer_ = std::make_shared<FakePeer>();
    fakes().peers[2012] = peer_;
    state().commSocket =
        rt::callByName("INETCONNECT", {rt::Value::text("host"), rt::Value::integer(2012)});
  }

  // Delivers bytes and runs one receive tick.
  void receive(const std::string& bytes) {
    peer_->incoming += bytes;
    rt::callByName("TRMRECEIVESERVER");
  }

  int errorCode() { return fakeConnection(state().commSocket)->errorCode; }

  std::shared_ptr<FakePeer> peer_;
};

std::string seqText(int n) {
  std::string digits = std::to_string(n);
  return std::string(10 - digits.size(), ' ') + digits;
}

TEST_F(ReceiveTest, IdThenCursorMovesTheCursorAndCountsOneCommand) {
  const std::string block = "<ID>whatever</ID><CRS>5;10;1</CRS>";
  receive(withMarker(block));
  EXPECT_EQ(rt::cursorRow(), 5);
  EXPECT_EQ(rt::cursorCol(), 10);
  EXPECT_EQ(rt::cursorShape(), 1);
  EXPECT_EQ(state().commandSeq, 1);
  EXPECT_EQ(state().bytesReceived, static_cast<int64_t>(block.size()));
  ASSERT_EQ(traces().size(), 2u);
  EXPECT_EQ(traces()[0],
            "if INetDataReady( commSocket,100 ) >= 0   " + seqText(1) + "   " + seqText(0));
  EXPECT_EQ(traces()[1], "Client:   " + seqText(1) + "   CRS");
  EXPECT_EQ(callsStartingWith("INETSETTIMEOUT"),
            (std::vector<std::string>{"INETSETTIMEOUT(<conn>,0)", "INETSETTIMEOUT(<conn>,-1)"}));
  EXPECT_FALSE(state().isReceiving);
}

TEST_F(ReceiveTest, IdleConnectionOnlyPolls) {
  rt::callByName("TRMRECEIVESERVER");
  EXPECT_TRUE(traces().empty());
  EXPECT_TRUE(callsStartingWith("INETRECVENDBLOCK").empty());
}

TEST_F(ReceiveTest, NothingHappensWithoutTerminalConnection) {
  state().commSocket = rt::Value();
  receive(withMarker("<CRS>5;10;1</CRS>"));
  EXPECT_EQ(rt::cursorRow(), 0);
  EXPECT_TRUE(traces().empty());
}

TEST_F(ReceiveTest, LineEndBetweenCommandsStopsTheBlock) {
  receive(withMarker("<CRS>5;10;1</CRS>\r\n<CRS>7;3;2</CRS>"));
  EXPECT_EQ(rt::cursorRow(), 5);
  EXPECT_EQ(rt::cursorCol(), 10);
  EXPECT_EQ(state().commandSeq, 1);
}

TEST_F(ReceiveTest, UnknownTagBetweenKnownOnesIsSkipped) {
  receive(withMarker("<CRS>1;1;1</CRS><FOO>bar</FOO><CRS>2;3;2</CRS>"));
  EXPECT_EQ(rt::cursorRow(), 2);
  EXPECT_EQ(rt::cursorCol(), 3);
  EXPECT_EQ(rt::cursorShape(), 2);
  EXPECT_EQ(state().commandSeq, 2);
}

TEST_F(ReceiveTest, BlankBlocksAreDroppedWhole) {
  receive(withMarker(" \r\n\t"));
  EXPECT_EQ(state().bytesReceived, 0);
  receive(withMarker("<CRS>5;10;1</CRS>"));
  EXPECT_EQ(rt::cursorRow(), 5);
}

// A block that comes in pieces is kept by the ticks that find no marker yet and
// applied whole, once, by the tick that finds it; the bytes after a piece are never
// a block of their own. No tick waits for the rest (each reads with time-out 0), and a
// tick with no new bytes only polls and writes no trace line.
TEST_F(ReceiveTest, BlockInPiecesIsAppliedWhenItsMarkerArrives) {
  const std::string block = "<CRS>5;10;1</CRS><CRS>7;3;2</CRS>";
  const std::string bytes = withMarker(block) + withMarker("<CRS>9;9;1</CRS>");
  // Cuts inside a tag, inside a payload, inside the marker, before its last byte.
  const std::vector<size_t> cuts = {3, 22, block.size() + 2, block.size() + 6};
  size_t from = 0;
  int readingTicks = 0;
  for (size_t cut : cuts) {
    receive(bytes.substr(from, cut - from));
    from = cut;
    ++readingTicks;
    EXPECT_EQ(state().commandSeq, 0);
    EXPECT_EQ(errorCode(), -1);
    const size_t tracesBefore = traces().size();
    const size_t readsBefore = callsStartingWith("INETRECVENDBLOCK").size();
    rt::callByName("TRMRECEIVESERVER");  // nothing new
    EXPECT_EQ(traces().size(), tracesBefore);
    EXPECT_EQ(callsStartingWith("INETRECVENDBLOCK").size(), readsBefore);
  }
  receive(bytes.substr(from));
  EXPECT_EQ(rt::cursorRow(), 7);
  EXPECT_EQ(rt::cursorCol(), 3);
  EXPECT_EQ(state().commandSeq, 2);
  EXPECT_EQ(state().bytesReceived, static_cast<int64_t>(block.size()));
  EXPECT_EQ(callsStartingWith("INETRECVENDBLOCK").size(), static_cast<size_t>(readingTicks + 1));
  for (const std::string& call : callsStartingWith("INETSETTIMEOUT")) {
    EXPECT_TRUE(call == "INETSETTIMEOUT(<conn>,0)" || call == "INETSETTIMEOUT(<conn>,-1)") << call;
  }
  // The block after it was pending already and applies at the next tick.
  rt::callByName("TRMRECEIVESERVER");
  EXPECT_EQ(rt::cursorRow(), 9);
  EXPECT_EQ(state().commandSeq, 3);
}

TEST_F(ReceiveTest, ClockSwitchIsOnOnlyForExactlyTrue) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"TRUE", true}, {"true", false}, {"TRUE ", false}, {"FALSE", false}, {"", false}};
  for (const auto& [payload, on] : cases) {
    state().clockOn = !on;
    receive(withMarker("<CLK_ONOFF>" + payload + "</CLK_ONOFF>"));
    EXPECT_EQ(state().clockOn, on) << "payload '" << payload << "'";
  }
  EXPECT_EQ(traces().back(), "Client:   " + seqText(5) + "   CLK_ONOFF");
}

TEST_F(ReceiveTest, ClockSettingsAndMusicAreApplied) {
  std::vector<double> frequencies;
  static std::vector<double>* recorded;
  recorded = &frequencies;
  rt::terminalOps(terminal_.get()).Tone = [](rt::Terminal*, double frequency, double) {
    recorded->push_back(frequency);
  };
  receive(withMarker("<CLK_INFO>2;70;W+/B</CLK_INFO><MUSIC>WAITON</MUSIC>"));
  ASSERT_EQ(state().clockInfo.asArray()->size(), 3u);
  EXPECT_EQ((*state().clockInfo.asArray())[1].asInteger(), 70);
  EXPECT_EQ(frequencies, (std::vector<double>{800, 1600}));
  EXPECT_EQ(traces().back(), "Client:   " + seqText(2) + "   MUSIC");
}

TEST_F(ReceiveTest, FullScreenRegionRepaintsEveryCell) {
  std::string chars(2000, ' ');
  std::string attrs(2000, '\0');
  for (size_t i = 0; i < chars.size(); ++i) {
    chars[i] = static_cast<char>('A' + i % 26);
    attrs[i] = static_cast<char>(i % 256);
  }
  receive(withMarker(screenCommand(0, 0, 24, 79, deflated(chars), deflated(attrs))));
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const size_t i = static_cast<size_t>(row * 80 + col);
      ASSERT_EQ(cell(row, col).character, static_cast<uint8_t>(chars[i])) << row << "," << col;
      ASSERT_EQ(cell(row, col).colour, static_cast<uint8_t>(attrs[i])) << row << "," << col;
    }
  }
  EXPECT_EQ(state().screensReceived, 1);
  ASSERT_EQ(traces().size(), 3u);
  EXPECT_EQ(traces()[1], "Client:   " + seqText(1) + "   SCR   " + seqText(0));
  EXPECT_EQ(traces()[2], "Client:   " + seqText(1) + "   SCR   " + seqText(1));
}

TEST_F(ReceiveTest, DamagedAttributePlaneShowsAttribute32) {
  std::string attrs = deflated(std::string(10, '\x1F'));
  attrs[2] ^= 0x55;
  attrs[3] ^= 0x55;
  receive(withMarker(screenCommand(3, 0, 3, 9, deflated("0123456789"), attrs)));
  for (int col = 0; col < 10; ++col) {
    EXPECT_EQ(cell(3, col).character, static_cast<uint16_t>('0' + col));
    EXPECT_EQ(cell(3, col).colour, 32);
  }
}

TEST_F(ReceiveTest, ShortCellBufferRestoresOnlyItsCompleteCells) {
  // Ten cells in the rectangle, five characters in the plane.
  receive(withMarker(screenCommand(1, 0, 1, 9, deflated("ABCDE"), deflated("\x1E"))));
  EXPECT_EQ(rowText(1).substr(0, 10), "ABCDE     ");
  EXPECT_EQ(cell(1, 4).colour, 0x1E);
  EXPECT_EQ(cell(1, 5).colour, rt::ScreenCell().colour);
  // An attribute plane of no bytes: the buffer is the characters alone.
  receive(withMarker(screenCommand(2, 0, 2, 3,
                                   deflated("a\x1b"
                                            "c\x1d"),
                                   deflated(""))));
  EXPECT_EQ(cell(2, 0).character, 'a');
  EXPECT_EQ(cell(2, 0).colour, 0x1B);
  EXPECT_EQ(cell(2, 1).character, 'c');
  EXPECT_EQ(cell(2, 2).character, ' ');
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ReceiveTest, HeaderClaimingAHugeRectangleRestoresWhatTheBufferHolds) {
  const std::string chars = deflated("XY");
  receive(withMarker("<SCR>-99999999999;-5;99999999999;4000000000;" + std::to_string(chars.size()) +
                     "</E?>" + chars + deflated("\x1C") + "</E?></SCR>"));
  EXPECT_EQ(rowText(0).substr(0, 3), "XY ");
  EXPECT_EQ(cell(0, 1).colour, 0x1C);
  EXPECT_TRUE(errors_.empty());
}

// Whatever rectangle a header claims, applying the region holds no more of its planes
// than the restore takes from the start of the cell buffer: the cells of the rectangle
// clamped to the screen. The planes are still inflated whole and checked.
TEST_F(ReceiveTest, RegionHoldsOnlyWhatTheScreenShows) {
  constexpr size_t kPlane = size_t{16} << 20;  // inflated bytes of each plane
  auto repeated = [](const std::string& unit, size_t size) {
    std::string out;
    out.reserve(size);
    while (out.size() < size) out += unit;
    return out;
  };
  struct Case {
    const char* what;
    std::string header;  // top;left;bottom;right
    std::string chars;
    std::string attrs;
    int firstRow;  // the screen rows that show the region
    char first;    // character of the first cell shown, and its colour
    uint8_t colour;
    char last;  // character of the screen's last cell
    uint8_t lastColour;
  };
  const Case cases[] = {
      {"a claim of 10^10 cells", "0;0;99999;99999", "AB" + std::string(kPlane - 2, 'x'),
       std::string(kPlane, '\x1C'), 0, 'A', 0x1C, 'x', 0x1C},
      {"a claim reaching far off every edge", "-99999999999;-5;99999999999;4000000000",
       "CD" + std::string(kPlane - 2, 'y'), std::string(kPlane, '\x2E'), 0, 'C', 0x2E, 'y', 0x2E},
      {"an attribute plane of no bytes", "0;0;99999;99999", repeated("a\x1B", kPlane), "", 0, 'a',
       0x1B, 'a', 0x1B},
      {"rows past the bottom", "20;0;29;79", "E" + std::string(799, 'z'), std::string(800, '\x3F'),
       20, 'E', 0x3F, 'z', 0x3F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string chars = deflated(c.chars);
    const std::string block = "<SCR>" + c.header + ";" + std::to_string(chars.size()) + "</E?>" +
                              chars + deflated(c.attrs) + "</E?></SCR>";
    size_t largest = 0;
    {
      AllocationProbe probe;
      client::applyBlock(block);
      largest = probe.largest();
    }
    EXPECT_LE(largest, size_t{64} << 10) << "bytes held at once";
    EXPECT_EQ(cell(c.firstRow, 0).character, static_cast<uint8_t>(c.first));
    EXPECT_EQ(cell(c.firstRow, 0).colour, c.colour);
    EXPECT_EQ(cell(24, 79).character, static_cast<uint8_t>(c.last));
    EXPECT_EQ(cell(24, 79).colour, c.lastColour);
  }
  EXPECT_TRUE(errors_.empty());
}

// A payload that lacks a piece or a field is an array access beyond its end: the bound
// error goes to the default handler, whose "Quit" ends the program with exit code 1.
TEST_F(ReceiveTest, MissingPiecesAndFieldsAreBoundErrorsThatQuit) {
  struct Case {
    const char* what;
    std::string block;
    int64_t screens;  // screensReceived when the program ends
  };
  const Case cases[] = {
      {"full header, no data piece", "<SCR>0;0;0;0;5</E?></SCR>", 1},
      {"header of four fields", "<SCR>0;0;0;0</E?></SCR>", 1},
      {"no piece at all", "<SCR>0;0;0;0;5</SCR>", 1},
      {"cursor of two fields", "<CRS>4;4</CRS>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state().screensReceived = 0;
    std::vector<std::string> questions;
    std::string errorOutput;
    rt::setErrorHandler(nullptr);
    rt::setErrorChoiceFunction([&questions](const std::string& text, const auto&) {
      questions.push_back(text);
      return 1;  // Quit
    });
    rt::setErrorOutput([&errorOutput](std::string_view text) { errorOutput += text; });
    int exitCode = -1;
    try {
      receive(withMarker(c.block));
    } catch (const ProgramExit& exit) {
      exitCode = exit.code;
    }
    rt::setErrorChoiceFunction(nullptr);
    rt::setErrorOutput(nullptr);
    rt::setErrorLevel(0);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(questions, std::vector<std::string>{"Error BASE/1132  Bound error: array access"});
    EXPECT_EQ(errorOutput.rfind("Error BASE/1132  Bound error: array access", 0), 0u)
        << errorOutput;
    EXPECT_EQ(state().screensReceived, c.screens);
    EXPECT_FALSE(state().isReceiving);
  }
}

TEST_F(ReceiveTest, BreakEndsTheCodeBlockAndTheNextCommandApplies) {
  receive(withMarker("<BLK>BREAK(1), UIDEBUG('not reached')</BLK><CRS>3;4;1</CRS>"));
  EXPECT_EQ(rt::cursorRow(), 3);
  EXPECT_EQ(rt::cursorCol(), 4);
  for (const std::string& line : traces()) EXPECT_EQ(line.find("not reached"), std::string::npos);
  EXPECT_EQ(traces()[traces().size() - 2], "Client:   " + seqText(1) + "   BLK");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ReceiveTest, CodeBlockEvaluatesItsExpressionsInOrder) {
  receive(withMarker("<BLK>UIDEBUG('one'), UIDEBUG('two', v)</BLK>"));
  ASSERT_GE(traces().size(), 3u);
  EXPECT_EQ(traces()[1], "one");
  EXPECT_EQ(traces()[2], "two");
}

TEST_F(ReceiveTest, CodeBlockThatDoesNotCompileGoesToTheErrorHandler) {
  receive(withMarker("<BLK>1 +* )</BLK><CRS>3;4;1</CRS>"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].subsystem, "BASE");
  EXPECT_EQ(errors_[0].subCode, 1449);
  EXPECT_EQ(errors_[0].description, "Syntax error");
  EXPECT_EQ(errors_[0].operation, "&");
  EXPECT_FALSE(errors_[0].canRetry);
  EXPECT_FALSE(errors_[0].canDefault);
  // The test handler returns; the client goes on with the block.
  EXPECT_EQ(rt::cursorRow(), 3);
}

TEST_F(ReceiveTest, CodeBlockCannotReachPrivateFunctions) {
  receive(withMarker("<BLK>TRMFETCHCOMMAND('<A>1</A>', '')</BLK>"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].subCode, 1001);
}

TEST_F(ReceiveTest, NestedReceiveReturnsAtOnceWhileABlockIsApplied) {
  peer_->incoming = withMarker("<BLK>TRMRECEIVESERVER()</BLK>") + withMarker("<CRS>9;9;1</CRS>");
  rt::callByName("TRMRECEIVESERVER");
  EXPECT_EQ(rt::cursorRow(), 0);  // the nested call read nothing
  rt::callByName("TRMRECEIVESERVER");
  EXPECT_EQ(rt::cursorRow(), 9);
}

// A block longer than the runtime's text limit is read up to its end marker and
// dropped whole with a trace line; the next block is read and applied as usual.
TEST_F(ReceiveTest, BlockLongerThanTheTextLimitIsDroppedUpToItsMarker) {
  rt::limits().maxTextLength = 100;
  const std::string dropped = "ZemraClient - ReceiveServer : block dropped   Buffer overrun";
  // 100 bytes: the longest block applied; one more, and nothing of it is.
  const std::string longest = "<CRS>5;10;1</CRS><ID>" + std::string(74, 'x') + "</ID>";
  ASSERT_EQ(longest.size(), 100u);
  const std::string tooLong = "<CRS>2;3;1</CRS><ID>" + std::string(76, 'x') + "</ID>";
  ASSERT_EQ(tooLong.size(), 101u);
  peer_->incoming = withMarker(tooLong) + withMarker(longest);
  rt::callByName("TRMRECEIVESERVER");
  EXPECT_EQ(callsStartingWith("INETRECVENDBLOCK"),
            std::vector<std::string>{"INETRECVENDBLOCK(<conn>,\"|/END\\|\",NIL,107)"});
  EXPECT_EQ(rt::cursorRow(), 0);
  EXPECT_EQ(state().commandSeq, 0);
  EXPECT_EQ(state().bytesReceived, 0);
  EXPECT_EQ(traces().back(), dropped);
  EXPECT_EQ(peer_->incoming, withMarker(longest));
  rt::callByName("TRMRECEIVESERVER");
  EXPECT_EQ(rt::cursorRow(), 5);
  EXPECT_EQ(rt::cursorCol(), 10);
  EXPECT_EQ(state().bytesReceived, 100);
  // Without its marker, a block is dropped as soon as it is too long, and the ticks
  // after it drop the rest of it up to its marker, however the rest comes.
  receive(std::string(300, '<'));
  EXPECT_EQ(traces().back(), dropped);
  const int64_t seq = state().commandSeq;
  receive("<CRS>1;1;1</CRS>");
  EXPECT_EQ(state().commandSeq, seq);
  // The rest ends at this marker; the block after it is read by the same tick.
  receive(withMarker("<CRS>2;2;1</CRS>") + withMarker("<CRS>7;8;1</CRS>"));
  EXPECT_EQ(rt::cursorRow(), 7);
  EXPECT_EQ(state().commandSeq, seq + 1);
  EXPECT_TRUE(errors_.empty());
}

// A block that was read but that memory cannot copy for its code block: the commands
// before it stay applied, the rest of the block is dropped with a trace line, and
// the session goes on.
TEST_F(ReceiveTest, BlockThatCannotBeCopiedIsDroppedFromThere) {
  const std::string payload = "LEN('" + std::string(size_t{1} << 20, 'a') + "')";
  std::optional<AllocationLimit> noRoom;
  fakes().afterBlockRead = [&] { noRoom.emplace(payload.size()); };
  receive(withMarker("<CRS>5;10;1</CRS><BLK>" + payload + "</BLK><CRS>7;7;1</CRS>"));
  ASSERT_TRUE(noRoom.has_value());
  EXPECT_GE(noRoom->refused(), 1u);
  noRoom.reset();
  fakes().afterBlockRead = nullptr;
  EXPECT_EQ(rt::cursorRow(), 5);
  EXPECT_EQ(rt::cursorCol(), 10);
  EXPECT_EQ(state().commandSeq, 1);
  EXPECT_EQ(traces().back(), "ZemraClient - ReceiveServer : block dropped   Memory low");
  EXPECT_FALSE(state().isReceiving);
  receive(withMarker("<CRS>8;8;1</CRS>"));
  EXPECT_EQ(rt::cursorRow(), 8);
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace client_test
