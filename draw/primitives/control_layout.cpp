/*
 * Computes where pictures, text, push-button parts, progress bars, scroll thumbs and arrow
 * triangles go inside a pixel rectangle, with no device involved. Every function widens its inputs
 * to 64 bits, does its sums there and wraps each result back to 32 bits through draw_Wrap32. None
 * of them keeps state, so they may be called in any order.
 */
#include "draw/primitives/control_layout.h"

#include "draw/base/arguments.h"

namespace draw {

int32_t pixelFromDouble(double value) {
  return draw_Wrap32(draw_Integer64(rt::Value::number(value, 0)));
}

PictureSize pictureDrawSize(int32_t width, int32_t height, int32_t pictureWidth,
                            int32_t pictureHeight) {
  // The proportions of a picture without width or height are unknown: the side
  // they would give stays 0.
  if (width == 0) {
    // Width is derived before height, so the height test below sees the new width. Asking 0 x 50
    // for a 200 x 100 picture gives 50 * 200 / 100 = 100, so 100 x 50, while 0 x 0 stays 0 x 0.
    width = pictureHeight == 0
                ? 0
                : pixelFromDouble(static_cast<double>(height) * pictureWidth / pictureHeight);
  }
  if (height == 0) {
    height = pictureWidth == 0
                 ? 0
                 : pixelFromDouble(static_cast<double>(width) * pictureHeight / pictureWidth);
  }
  return PictureSize{width, height};
}

std::vector<PixelPoint> pictureTiles(int32_t x, int32_t y, int32_t width, int32_t height) {
  std::vector<PixelPoint> tiles;
  // Besides skipping an empty area, this guard keeps both loop steps positive; a step of 0 or less
  // would never pass the end.
  if (width <= 0 || height <= 0) return tiles;
  // The end is summed in 64 bits so it cannot overflow. With x 0 and width 10, xEnd is 9, which
  // gives one tile column at 0, because the next start, 10, is past it.
  const int64_t xEnd = int64_t{x} + width - 1;
  const int64_t yEnd = int64_t{y} + height - 1;
  for (int64_t tx = x; tx < xEnd; tx += width) {
    for (int64_t ty = y; ty < yEnd; ty += height) {
      tiles.push_back(PixelPoint{draw_Wrap32(tx), draw_Wrap32(ty)});
    }
  }
  return tiles;
}

TextPlacement textInRect(const PixelBox& box, int32_t horizontal, int32_t vertical,
                         int32_t textHeight) {
  const int64_t l = box.left, t = box.top, r = box.right, b = box.bottom, h = textHeight;
  TextPlacement place;
  switch (horizontal) {
    case 1:
      place.x = box.right;
      place.anchor = TextAnchor::Right;
      break;
    case 2:
      place.x = draw_Wrap32(l + (r - l + 1) / 2);
      place.anchor = TextAnchor::Centre;
      break;
    default:
      place.x = box.left;
      break;
  }
  switch (vertical) {
    case 1:
      place.y = draw_Wrap32(b - h);
      break;
    case 2:
      // This centres the text in the inclusive height: t 0, b 99 and h 16 give (100 - 16) / 2 =
      // 42.
      place.y = draw_Wrap32(t + (b - t + 1 - h) / 2);
      break;
    default:
      place.y = box.top;
      break;
  }
  return place;
}

ButtonLayout pushButtonLayout(const PixelBox& box, int32_t format, int32_t captionHeight,
                              bool hasPicture) {
  const int64_t l = box.left, t = box.top, r = box.right, b = box.bottom, h = captionHeight;
  const int64_t pressed = format == 1 ? 2 : 0;
  ButtonLayout layout;
  layout.caption.x = draw_Wrap32(l + (r - l + 1) / 2 + pressed);
  // With a picture, the caption's top sits 2 + h above b, which leaves the space above it for the
  // picture; without a picture the caption is centred as in textInRect.
  layout.caption.y = draw_Wrap32((hasPicture ? b - 2 - h : t + (b - t + 1 - h) / 2) + pressed);
  layout.pictureOrigin = PixelPoint{draw_Wrap32(l + 4), draw_Wrap32(t + 4)};
  // The picture starts and ends 4 pixels inside the box: l 0 and r 99 give a width of 92, covering
  // 4..95. Its height also gives up h, so with no caption (h -1) the picture is one pixel taller.
  layout.pictureWidth = draw_Wrap32(r - l - 7);
  layout.pictureHeight = draw_Wrap32(b - t - 7 - h);
  return layout;
}

PixelBox progressBar(const PixelBox& box, int32_t percent, bool vertical, bool fromFarEnd) {
  const int64_t l = box.left, t = box.top, r = box.right, b = box.bottom, p = percent;
  PixelBox bar = box;
  if (!vertical) {
    // With l 0, r 200 and 25 percent, filled is 50, so the bar ends at 50, or starts at 150 from
    // the far end. Percent is not clamped, so 150 percent reaches past the box.
    const int64_t filled = (r - l) * p / 100;
    if (fromFarEnd) {
      bar.left = draw_Wrap32(r - filled);
    } else {
      bar.right = draw_Wrap32(l + filled);
    }
  } else {
    const int64_t filled = (b - t) * p / 100;
    if (fromFarEnd) {
      bar.top = draw_Wrap32(b - filled);
    } else {
      bar.bottom = draw_Wrap32(t + filled);
    }
  }
  return bar;
}

Thumb verticalThumb(const PixelBox& box, int32_t thumbRow, int32_t cellHeight) {
  // The top comes from the row and the cell height alone, not from box.top, which is never used;
  // row 3 with 16-pixel cells spans 48..63.
  const int64_t top = int64_t{thumbRow} * cellHeight;
  const int64_t bottom = top + cellHeight - 1;
  Thumb thumb;
  thumb.shape = PixelBox{box.left, draw_Wrap32(top), draw_Wrap32(int64_t{box.right} + 1),
                         draw_Wrap32(bottom)};
  thumb.frame = PixelBox{draw_Wrap32(int64_t{box.left} + 1), draw_Wrap32(top + 1),
                         draw_Wrap32(int64_t{box.right} - 2), draw_Wrap32(bottom - 2)};
  return thumb;
}

Thumb horizontalThumb(const PixelBox& box, int32_t thumbColumn, int32_t cellWidth) {
  const int64_t left = int64_t{thumbColumn} * cellWidth;
  const int64_t right = left + 2 * int64_t{cellWidth} - 1;
  Thumb thumb;
  thumb.shape = PixelBox{draw_Wrap32(left), box.top, draw_Wrap32(right), box.bottom};
  thumb.frame = PixelBox{draw_Wrap32(left + 1), draw_Wrap32(int64_t{box.top} + 1),
                         draw_Wrap32(right - 2), draw_Wrap32(int64_t{box.bottom} - 2)};
  return thumb;
}

bool scrollArrowTriangle(const PixelBox& box, int32_t direction,
                         std::array<PixelPoint, 3>* points) {
  const int64_t l = box.left, t = box.top, r = box.right, b = box.bottom;
  const int64_t cx = l + (r - l + 1) / 2, cy = t + (b - t + 1) / 2;
  auto at = [](int64_t x, int64_t y) { return PixelPoint{draw_Wrap32(x), draw_Wrap32(y)}; };
  switch (direction) {
    case 1:
      *points = {at(cx, t + 5), at(l + 5, b - 7), at(r - 5, b - 7)};
      return true;
    case 2:
      *points = {at(l + 6, cy), at(r - 7, t + 5), at(r - 7, b - 5)};
      return true;
    case 3:
      *points = {at(cx, b - 6), at(l + 5, t + 6), at(r - 5, t + 6)};
      return true;
    case 4:
      *points = {at(r - 7, cy), at(l + 7, t + 5), at(l + 7, b - 5)};
      return true;
    default:
      return false;
  }
}

}  // namespace draw
