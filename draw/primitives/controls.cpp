/*
 * Paints push buttons, status panels with a size grip, scroll arrows, scroll tracks and progress
 * bars with GDI. Each entry point fetches the current window through draw_Window and returns at
 * once when there is none. It then turns its cell arguments into a pixel RECT through the
 * draw_*RectArgs helpers, takes positions from control_layout, and hands the drawing to
 * draw_Mirrored. The panels are the exception and draw straight on windowDc.
 */
#include "draw/primitives/controls.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>

#include "draw/base/cell_pixels.h"
#include "draw/base/context.h"
#include "draw/primitives/control_layout.h"
#include "draw/primitives/frame_segments.h"
#include "draw/primitives/frames.h"
#include "draw/primitives/pictures.h"
#include "runtime/core/args.h"

namespace {

using draw::FrameKind;

// The light grey ground of a scroll-bar track.
constexpr COLORREF kTrackGround = RGB(230, 230, 230);

// A given colour is read as an integer and kept as its low 32 bits, so -1 becomes 0xFFFFFFFF; an
// argument that was not given yields the fallback.
COLORREF colourNumber(const rt::Args& args, int i, COLORREF fallback) {
  return args.given(i) ? static_cast<COLORREF>(static_cast<uint32_t>(draw_ArgInt(args, i)))
                       : fallback;
}

draw::PixelBox boxOf(const RECT& r) { return draw::PixelBox{r.left, r.top, r.right, r.bottom}; }

// A fill of the inclusive box in a new solid brush, mirrored.
void fillBox(const WvtWindow* w, const draw::PixelBox& box, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  // FillRect leaves out the right and bottom edges, so the inclusive box is widened by one, summed
  // in 64 bits before wrapping.
  const RECT r{box.left, box.top, draw_Wrap32(int64_t{box.right} + 1),
               draw_Wrap32(int64_t{box.bottom} + 1)};
  draw_Mirrored(w, [&](HDC dc) { return FillRect(dc, &r, brush) != 0; });
  draw_DeleteObject(w, brush);
}

// A picture file drawn over an inclusive box, on windowDc and, in GUI mode, memoryDc.
void pictureFileOver(const WvtWindow* w, const std::string& path, int32_t x, int32_t y,
                     int32_t width, int32_t height) {
  draw_Mirrored(w, [&](HDC dc) { return draw_PaintPictureFile(dc, x, y, width, height, path); });
}

// Raised and sunken frames put their outer ring one pixel outside the edges they are given, so
// shrinking r by one lays that ring on r's own edges. The lines frame is drawn on r as it is.
void buttonFrame(const WvtWindow* w, HDC dc, int32_t format, const RECT& r) {
  const int32_t t = r.top, l = r.left, b = r.bottom, rr = r.right;
  auto inset = [](int32_t v, int64_t d) { return draw_Wrap32(int64_t{v} + d); };
  switch (format) {
    case 1:
      draw_Frame(w, dc, FrameKind::Sunken, inset(t, 1), inset(l, 1), inset(b, -1), inset(rr, -1));
      break;
    case 2:
    case 4:
      break;
    case 3:
      draw_Frame(w, dc, FrameKind::Lines, t, l, b, rr);
      break;
    default:
      draw_Frame(w, dc, FrameKind::Raised, inset(t, 1), inset(l, 1), inset(b, -1), inset(rr, -1));
      break;
  }
}

// A track and its thumb, vertical or horizontal.
void paintTrack(rt::Args& args, bool vertical) {
  const WvtWindow* w = draw_Window();
  if (!w) return;
  const RECT r = draw_InnerRectArgs(w, args, 1, 5);
  const int32_t thumbAt = draw_ArgInt(args, 6);
  const draw::Thumb thumb = vertical ? draw::verticalThumb(boxOf(r), thumbAt, w->cellHeight)
                                     : draw::horizontalThumb(boxOf(r), thumbAt, w->cellWidth);
  // The hatch brush is drawn with an opaque background so the gaps between its lines show
  // kTrackGround, and the null pen leaves no outline. Rectangle leaves out the right and bottom
  // edges, hence the +1. The thumb must be drawn after the track or the track would cover it.
  draw_Mirrored(w, [&](HDC dc) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kTrackGround);
    SelectObject(dc, w->brushHatch);
    SelectObject(dc, w->penNull);
    Rectangle(dc, r.left, r.top, draw_Wrap32(int64_t{r.right} + 1),
              draw_Wrap32(int64_t{r.bottom} + 1));
    SelectObject(dc, w->brushPalette7);
    SelectObject(dc, w->penPalette7);
    Rectangle(dc, thumb.shape.left, thumb.shape.top, thumb.shape.right, thumb.shape.bottom);
    draw_Frame(w, dc, FrameKind::Raised, thumb.frame.top, thumb.frame.left, thumb.frame.bottom,
               thumb.frame.right);
    return true;
  });
}

}  // namespace

rt::Value draw_PaintPushButton(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(true);
  const RECT r = draw_CellPixelRectArgs(w, args, 1, 11);
  const bool hasCaption = args[5].isText();
  // Any given picture argument counts: a number is taken as a picture slot, and anything else is
  // read as a file path.
  const bool hasPicture = args.given(6);
  const int32_t format = draw_ArgInt(args, 7, 0);
  const COLORREF captionColour = colourNumber(args, 8, w->palette[0]);
  const COLORREF faceColour = colourNumber(args, 9, w->palette[7]);
  const std::string& caption = draw_ArgText(args, 5);
  // The caption is measured on windowDc before the layout, because the layout needs its height; -1
  // means there is no caption. The font is selected again inside the mirrored drawing for each
  // device context.
  HGDIOBJ guiFont = GetStockObject(DEFAULT_GUI_FONT);

  fillBox(w, boxOf(r), faceColour);
  int32_t captionHeight = -1;
  if (hasCaption) {
    SelectObject(w->windowDc, guiFont);
    SIZE extent{};
    GetTextExtentPoint32A(w->windowDc, caption.data(), static_cast<int>(caption.size()), &extent);
    captionHeight = extent.cy;
  }
  const draw::ButtonLayout layout =
      draw::pushButtonLayout(boxOf(r), format, captionHeight, hasPicture);
  draw_Mirrored(w, [&](HDC dc) {
    buttonFrame(w, dc, format, r);
    if (hasCaption) {
      SelectObject(dc, guiFont);
      SetTextAlign(dc, TA_CENTER | TA_TOP);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, captionColour);
      ExtTextOutA(dc, layout.caption.x, layout.caption.y, 0, nullptr, caption.data(),
                  static_cast<UINT>(caption.size()), nullptr);
    }
    return true;
  });
  if (hasPicture) {
    const draw::PixelPoint at = layout.pictureOrigin;
    if (args[6].isNumber()) {
      draw_PaintPicture(w, at.x, at.y, layout.pictureWidth, layout.pictureHeight,
                        draw_SlotPicture(w, draw_ArgInt(args, 6)));
    } else {
      pictureFileOver(w, draw_ArgText(args, 6), at.x, at.y, layout.pictureWidth,
                      layout.pictureHeight);
    }
  }
  return rt::Value::logical(true);
}

rt::Value draw_PaintPanels(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  const int32_t requested = draw_ArgInt(args, 1);
  // Returning here before any drawing when the count is 0 or less keeps last, below, from ever
  // being negative.
  if (!w || requested <= 0) return rt::Value();
  const rt::Value& panels = args[2];
  // Past the array's end every panel reads {0, 0, 0, 0}: one of them (and its grip)
  // shows them all, so a huge count stops after it, and the element index stays
  // small in the 32-bit build.
  const int64_t count =
      std::min<int64_t>(requested, (static_cast<int64_t>(draw_ArrayLength(panels)) + 3) / 4 + 1);
  // For the count above, an array of 8 numbers gives (8 + 3) / 4 + 1 = 3, so any larger request
  // draws its two panels and one all-zero panel. Entry k (1 to 4) of panel i sits at 4 * i + k.
  auto element = [&](int64_t panel, int64_t k) {
    return draw_ElementInt(panels, static_cast<size_t>(4 * panel + k));
  };
  // The panels are drawn on the window only, never into the memory bitmap.
  for (int64_t i = 0; i < count; ++i) {
    const POINT start = draw_CellToPixel(w, element(i, 2), element(i, 1));
    // This is the corner after the panel's bottom-right cell, so the panel covers its last row and
    // column fully.
    const POINT after = draw_CellToPixel(w, draw_Wrap32(int64_t{element(i, 4)} + 1),
                                         draw_Wrap32(int64_t{element(i, 3)} + 1));
    draw_PaintSegments(w, w->windowDc, draw::panelSegments(start.x, start.y, after.x, after.y),
                       nullptr);
  }
  const int64_t last = count - 1;
  const POINT grip =
      draw_CellToPixel(w, element(last, 4), draw_Wrap32(int64_t{element(last, 3)} + 1));
  draw_PaintSegments(w, w->windowDc, draw::sizeGripSegments(grip.x, grip.y), nullptr);
  return rt::Value();
}

rt::Value draw_PaintScrollArrow(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value();
  const RECT r = draw_InnerRectArgs(w, args, 1, 5);
  const FrameKind frame = draw_ArgFlag(args, 7, false) ? FrameKind::Sunken : FrameKind::Raised;
  std::array<draw::PixelPoint, 3> corners{};
  // An unknown direction leaves the corners at zero and triangle false, so only the frame is
  // drawn.
  const bool triangle = draw::scrollArrowTriangle(boxOf(r), draw_ArgInt(args, 6), &corners);
  const POINT points[3] = {
      {corners[0].x, corners[0].y}, {corners[1].x, corners[1].y}, {corners[2].x, corners[2].y}};
  draw_Mirrored(w, [&](HDC dc) {
    // The inset keeps the frame's outer ring inside r: it reaches one pixel past the given left,
    // top and bottom edges and two past the right.
    draw_Frame(w, dc, frame, draw_Wrap32(int64_t{r.top} + 1), draw_Wrap32(int64_t{r.left} + 1),
               draw_Wrap32(int64_t{r.bottom} - 2), draw_Wrap32(int64_t{r.right} - 2));
    if (triangle) {
      // The outline is the pen the frame left selected.
      SelectObject(dc, w->brushBlack);
      Polygon(dc, points, 3);
    }
    return true;
  });
  return rt::Value();
}

rt::Value draw_PaintScrollTrackVert(rt::Args& args) {
  paintTrack(args, true);
  return rt::Value();
}

rt::Value draw_PaintScrollTrackHorz(rt::Args& args) {
  paintTrack(args, false);
  return rt::Value();
}

rt::Value draw_PaintProgress(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value();
  const RECT r = draw_InnerRectArgs(w, args, 1, 5);
  const draw::PixelBox bar = draw::progressBar(
      boxOf(r), draw_ArgInt(args, 6), draw_ArgFlag(args, 10, false), draw_ArgFlag(args, 11, false));
  // A picture file is stretched over the inclusive bar, so each size adds one: left 10 and right
  // 59 give a width of 50. Otherwise the bar is filled in argument 8's colour.
  if (args.given(9)) {
    pictureFileOver(w, draw_ArgText(args, 9), bar.left, bar.top,
                    draw_Wrap32(int64_t{bar.right} - bar.left + 1),
                    draw_Wrap32(int64_t{bar.bottom} - bar.top + 1));
  } else {
    fillBox(w, bar, colourNumber(args, 8, w->palette[0]));
  }
  return rt::Value();
}
