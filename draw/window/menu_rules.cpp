#include "draw/window/menu_rules.h"

#include <algorithm>
#include <array>

#include "draw/base/arguments.h"

namespace draw {

namespace {

constexpr int32_t kStandardArrow = 32512;

// Shapes 1 to 16, in order.
constexpr std::array<int32_t, 16> kPointerIds = {
    kStandardArrow,  // 1 standard arrow
    32513,           // 2 text I-beam
    32514,           // 3 hourglass
    32515,           // 4 cross-hair
    32516,           // 5 vertical arrow
    32640,           // 6 size
    32641,           // 7 icon
    32642,           // 8 double arrow north-west / south-east
    32643,           // 9 double arrow north-east / south-west
    32644,           // 10 double arrow west / east
    32645,           // 11 double arrow north / south
    32646,           // 12 four-pointed arrow
    32648,           // 13 slashed circle
    32649,           // 14 hand
    32650,           // 15 arrow with hourglass
    32651,           // 16 arrow with question mark
};

constexpr size_t kLongestMarkedItem = 255;

}  // namespace

std::string menuItemText(const std::string& text) {
  if (text.empty() || text.size() > kLongestMarkedItem) return text;
  std::string marked = text;
  std::replace(marked.begin(), marked.end(), '~', '&');
  return marked;
}

int32_t pointerShapeId(int32_t shape) {
  if (shape < 1 || shape > static_cast<int32_t>(kPointerIds.size())) return kStandardArrow;
  return kPointerIds[static_cast<size_t>(shape - 1)];
}

WindowPlace menuRefit(const RefitInput& in) {
  const uint16_t width =
      static_cast<uint16_t>(int64_t{in.cols} * in.cellWidth + int64_t{in.frameWidth});
  const uint16_t height =
      static_cast<uint16_t>(int64_t{in.rows} * in.cellHeight + int64_t{in.frameHeight});
  WindowPlace place{in.left, in.top, width, height};
  if (in.centre && in.haveWorkArea) {
    place.left = draw_Wrap32(int64_t{in.workLeft} + (int64_t{in.workWidth} - width) / 2);
    place.top = draw_Wrap32(int64_t{in.workTop} + (int64_t{in.workHeight} - height) / 2);
  }
  return place;
}

}  // namespace draw
