#include "draw/primitives/pictures.h"

#include <olectl.h>

#include <cstring>

#include "draw/base/cell_pixels.h"
#include "draw/base/context.h"
#include "draw/primitives/control_layout.h"
#include "runtime/core/args.h"

namespace {

// Lets the picture loader read `size` bytes from a movable block; the stream owns
// the block and frees it when released (the block is freed here when no stream
// could be made).
//
// The loader is asked not to run in "run mode". Run mode only drops the picture's
// copy of its original file bytes (nothing here saves pictures), but Wine's loader
// also makes a run-mode picture leave its bitmap behind when released: one GDI
// object lost at every load.
IPicture* pictureFromBlock(HGLOBAL block, DWORD size) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
    GlobalFree(block);
    return nullptr;
  }
  IPicture* picture = nullptr;
  if (FAILED(OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                            reinterpret_cast<void**>(&picture)))) {
    picture = nullptr;
  }
  stream->Release();
  return picture;
}

// Steps of a picture drawing on one device context: the area is clipped to its
// rectangle region (which leaves out the last column and row) and each tile gets
// the whole picture, upside up (the picture's own units run bottom to top).
void renderPicture(HDC dc, IPicture* picture, int32_t x, int32_t y, int32_t width, int32_t height,
                   OLE_XSIZE_HIMETRIC pictureWidth, OLE_YSIZE_HIMETRIC pictureHeight) {
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  HRGN clip = CreateRectRgn(draw_Wrap32(int64_t{x} + origin.x), draw_Wrap32(int64_t{y} + origin.y),
                            draw_Wrap32(int64_t{x} + width - 1 + origin.x),
                            draw_Wrap32(int64_t{y} + height - 1 + origin.y));
  SelectClipRgn(dc, clip);
  for (const draw::PixelPoint& tile : draw::pictureTiles(x, y, width, height)) {
    picture->Render(dc, tile.x, tile.y, width, height, 0, pictureHeight, pictureWidth,
                    -pictureHeight, nullptr);
  }
  SelectClipRgn(dc, nullptr);
  if (clip) DeleteObject(clip);
}

// The size rule and the rendering, on each device context that `draw` is handed.
template <typename EachDc>
void paintPicture(IPicture* picture, int32_t x, int32_t y, int32_t width, int32_t height,
                  EachDc&& eachDc) {
  OLE_XSIZE_HIMETRIC pictureWidth = 0;
  OLE_YSIZE_HIMETRIC pictureHeight = 0;
  picture->get_Width(&pictureWidth);
  picture->get_Height(&pictureHeight);
  const draw::PictureSize size = draw::pictureDrawSize(width, height, pictureWidth, pictureHeight);
  eachDc([&](HDC dc) {
    renderPicture(dc, picture, x, y, size.width, size.height, pictureWidth, pictureHeight);
  });
}

// Stores a loaded picture into a slot, releasing the one it held; a failed load
// leaves the slot as it was.
rt::Value storeInSlot(rt::Args& args, IPicture* (*load)(const rt::Args&)) {
  WvtWindow* w = draw_Window();
  const int32_t slot = draw_ArgInt(args, 1);
  if (!w || !draw_IsSlot(slot)) return rt::Value::logical(false);
  IPicture* picture = load(args);
  if (!picture) return rt::Value::logical(false);
  IPicture*& held = w->pictures[slot - 1];
  if (held) held->Release();
  held = picture;
  return rt::Value::logical(true);
}

// The pixels of whole cells that the screen-bitmap functions copy: from where cell
// (top, left) begins to just before cell (bottom + 1, right + 1) begins.
struct CellPixels {
  int32_t left, top, width, height;
};
CellPixels cellPixels(const WvtWindow* w, const rt::Args& args) {
  const RECT r = draw_CellPixelRectArgs(w, args, 1, 0);
  return CellPixels{r.left, r.top, draw_Wrap32(int64_t{r.right} - r.left + 1),
                    draw_Wrap32(int64_t{r.bottom} - r.top + 1)};
}

rt::Value savedCells(int64_t width, int64_t height, HBITMAP bitmap) {
  rt::Value saved = rt::Value::newArray(3);
  rt::ArrayData& items = *saved.asArray();
  items[0] = rt::Value::integer(width);
  items[1] = rt::Value::integer(height);
  items[2] = draw_HandleValue(bitmap);
  return saved;
}

}  // namespace

IPicture* draw_PictureFromResource(const std::string& name, const std::string& type) {
  HMODULE module = draw_Instance();
  HRSRC resource = FindResourceA(module, name.c_str(), type.c_str());
  if (!resource) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(module, resource);
  if (!bytes || size == 0) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  void* copy = GlobalLock(block);
  if (!copy) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(copy, bytes, size);
  GlobalUnlock(block);
  return pictureFromBlock(block, size);
}

IPicture* draw_PictureFromFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  IPicture* picture = nullptr;
  const DWORD size = GetFileSize(file, nullptr);
  HGLOBAL block = size != INVALID_FILE_SIZE && size != 0 ? GlobalAlloc(GHND, size) : nullptr;
  if (block) {
    void* bytes = GlobalLock(block);
    DWORD read = 0;
    const bool whole = bytes && ReadFile(file, bytes, size, &read, nullptr) && read == size;
    if (bytes) GlobalUnlock(block);
    if (whole) {
      picture = pictureFromBlock(block, size);
    } else {
      GlobalFree(block);
    }
  }
  CloseHandle(file);
  return picture;
}

bool draw_PaintPicture(const WvtWindow* w, int32_t x, int32_t y, int32_t width, int32_t height,
                       IPicture* picture) {
  if (!picture) return false;
  paintPicture(picture, x, y, width, height, [w](auto&& render) {
    render(w->windowDc);
    if (w->guiMode) render(w->memoryDc);
  });
  return true;
}

bool draw_ReleasePicture(IPicture* picture) {
  if (!picture) return false;
  picture->Release();
  return true;
}

bool draw_PaintPictureFile(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           const std::string& path) {
  IPicture* picture = draw_PictureFromFile(path);
  if (!picture) return false;
  paintPicture(picture, x, y, width, height, [dc](auto&& render) { render(dc); });
  draw_ReleasePicture(picture);
  return true;
}

IPicture* draw_SlotPicture(const WvtWindow* w, int32_t slot) {
  return w && draw_IsSlot(slot) ? w->pictures[slot - 1] : nullptr;
}

rt::Value draw_LoadSlotPicture(rt::Args& args) {
  return storeInSlot(args,
                     [](const rt::Args& a) { return draw_PictureFromFile(draw_ArgText(a, 2)); });
}

rt::Value draw_LoadSlotPictureResource(rt::Args& args) {
  return storeInSlot(args, [](const rt::Args& a) {
    return draw_PictureFromResource(draw_ArgText(a, 2), draw_ArgText(a, 3));
  });
}

rt::Value draw_PaintCellPicture(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(true);
  const RECT r = draw_CellPixelRectArgs(w, args, 1, 6);
  const int32_t width = draw_Wrap32(int64_t{r.right} - r.left + 1);
  const int32_t height = draw_Wrap32(int64_t{r.bottom} - r.top + 1);
  if (args[5].isNumber()) {
    draw_PaintPicture(w, r.left, r.top, width, height, draw_SlotPicture(w, draw_ArgInt(args, 5)));
  } else {
    const std::string& path = draw_ArgText(args, 5);
    draw_PaintPictureFile(w->windowDc, r.left, r.top, width, height, path);
    if (w->guiMode) draw_PaintPictureFile(w->memoryDc, r.left, r.top, width, height, path);
  }
  return rt::Value::logical(true);
}

rt::Value draw_PaintSlotPicture(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value();
  IPicture* picture = draw_SlotPicture(w, draw_ArgInt(args, 5));
  if (!picture) return rt::Value();
  const RECT r = draw_CellPixelRectArgs(w, args, 1, 6);
  return rt::Value::logical(draw_PaintPicture(w, r.left, r.top,
                                              draw_Wrap32(int64_t{r.right} - r.left + 1),
                                              draw_Wrap32(int64_t{r.bottom} - r.top + 1), picture));
}

rt::Value draw_SaveCellsBitmap(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return savedCells(0, 0, nullptr);
  const CellPixels cells = cellPixels(w, args);
  HBITMAP bitmap = CreateCompatibleBitmap(w->windowDc, cells.width, cells.height);
  HGDIOBJ previous = SelectObject(w->compatibleDc, bitmap);
  BitBlt(w->compatibleDc, 0, 0, cells.width, cells.height, w->windowDc, cells.left, cells.top,
         SRCCOPY);
  if (previous) SelectObject(w->compatibleDc, previous);
  return savedCells(cells.width, cells.height, bitmap);
}

rt::Value draw_RestoreCellsBitmap(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(false);
  const CellPixels cells = cellPixels(w, args);
  const rt::Value& saved = args[5];
  const int32_t savedWidth = draw_ElementInt(saved, 1);
  const int32_t savedHeight = draw_ElementInt(saved, 2);
  // The number of element 3, widened like a handle argument.
  auto bitmap = reinterpret_cast<HBITMAP>(static_cast<intptr_t>(draw_ElementInt(saved, 3)));
  // A restore that deleted the bitmap set its number to 0: nothing is selected or
  // deleted again, so a handle the system has since given to another object is safe.
  if (!bitmap) return rt::Value::logical(false);
  // Only a bitmap is selected and deleted: any other object number (a pen of the
  // record or of a slot, say) stays with its owner, who deletes it.
  if (GetObjectType(bitmap) != OBJ_BITMAP) return rt::Value::logical(false);
  bool copied = false;
  if (HGDIOBJ previous = SelectObject(w->compatibleDc, bitmap)) {
    if (cells.width == savedWidth && cells.height == savedHeight) {
      copied = BitBlt(w->windowDc, cells.left, cells.top, cells.width, cells.height,
                      w->compatibleDc, 0, 0, SRCCOPY) != 0;
    } else {
      copied = StretchBlt(w->windowDc, cells.left, cells.top, cells.width, cells.height,
                          w->compatibleDc, 0, 0, savedWidth, savedHeight, SRCCOPY) != 0;
    }
    SelectObject(w->compatibleDc, previous);
  }
  if (!draw_ArgFlag(args, 6, false)) {
    draw_DeleteObject(w, bitmap);
    (*saved.asArray())[2] = rt::Value::integer(0);
  }
  return rt::Value::logical(copied);
}

rt::Value draw_DrawPictureFile(rt::Args& args) {
  HDC dc = draw_HandleArg<HDC>(args, 1);
  return rt::Value::logical(draw_PaintPictureFile(dc, draw_ArgInt(args, 2), draw_ArgInt(args, 3),
                                                  draw_ArgInt(args, 4), draw_ArgInt(args, 5),
                                                  draw_ArgText(args, 6)));
}
