/*
 * Opens the platform's font chooser, colour chooser and message box over the console window and
 * turns their results into script values. The font chooser builds a font description from the
 * arguments, converting the point size to a pixel height with the window's vertical resolution,
 * and converts the chosen height back to points. A cancel, or a missing window, gives the empty
 * array. Both colour functions share one helper that fills sixteen custom colours and the dialog
 * record; they differ only in the owner window.
 */
#include "draw/window/choosers.h"

#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>

#include <cstring>
#include <string>

#include "draw/base/context.h"
#include "runtime/core/args.h"

namespace {

#ifndef _WIN64
// The record sizes the dialogs are described with in the 32-bit build.
static_assert(sizeof(CHOOSEFONTA) == 60);
static_assert(sizeof(CHOOSECOLORA) == 36);
#endif

// Flags of the font chooser: screen fonts, the Help button, start from the font
// description, effects.
constexpr DWORD kFontChooserFlags =
    CF_SCREENFONTS | CF_SHOWHELP | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
// Flags of the colour chooser when none are given: start from the colour, open the
// custom-colour part, any colour.
constexpr DWORD kColourChooserFlags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;

// Pixels per logical inch, measured vertically on the window's device context, used for the
// conversions between points and pixels.
int verticalDpi(const WvtWindow* w) { return GetDeviceCaps(w->windowDc, LOGPIXELSY); }

rt::Value fontResult(const std::string& face, int32_t pointSize, int32_t width, int32_t weight,
                     int32_t quality, bool italic, bool underline, bool strikeOut) {
  // The elements come in the same order as draw_FontChooser's arguments 1 to 8.
  rt::Value result = rt::Value::newArray(8);
  rt::ArrayData& items = *result.asArray();
  items[0] = rt::Value::text(face);
  items[1] = rt::Value::integer(pointSize);
  items[2] = rt::Value::integer(width);
  items[3] = rt::Value::integer(weight);
  items[4] = rt::Value::integer(quality);
  items[5] = rt::Value::logical(italic);
  items[6] = rt::Value::logical(underline);
  items[7] = rt::Value::logical(strikeOut);
  return result;
}

rt::Value cancelledFont() { return fontResult("", 0, 0, 0, 0, false, false, false); }

rt::Value chooseColour(const rt::Args& args, HWND owner) {
  COLORREF custom[16];
  const rt::Value& table = args[2];
  // A non-array argument 2 fills all sixteen custom colours with the button face colour. An array
  // gives its elements 1 to 16 as numbers.
  for (size_t i = 0; i < 16; ++i) {
    custom[i] = table.isArray()
                    ? static_cast<COLORREF>(static_cast<uint32_t>(draw_ElementInt(table, i + 1)))
                    : GetSysColor(COLOR_BTNFACE);
  }
  CHOOSECOLORA dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.rgbResult = static_cast<COLORREF>(static_cast<uint32_t>(draw_ArgInt(args, 1, 0)));
  dialog.lpCustColors = custom;
  // Flags that are given keep only their low 16 bits. The default 0x103 is CC_RGBINIT |
  // CC_FULLOPEN | CC_ANYCOLOR.
  dialog.Flags = args.given(3) ? static_cast<DWORD>(static_cast<uint16_t>(draw_ArgInt(args, 3)))
                               : kColourChooserFlags;
  // The result is -1 on cancel. Custom colours edited in the dialog stay in the local table and
  // are not returned.
  if (!ChooseColorA(&dialog)) return rt::Value::integer(-1);
  return rt::Value::integer(static_cast<int64_t>(dialog.rgbResult));
}

}  // namespace

rt::Value draw_FontChooser(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return cancelledFont();
  LOGFONTA font{};
  // The point size becomes a negative height, which asks for the character height: for example, 12
  // points at 96 dpi gives -MulDiv(12, 96, 72) = -16. If no size is given, the height is 0.
  font.lfHeight = args.given(2) ? -MulDiv(draw_ArgInt(args, 2), verticalDpi(w), 72) : 0;
  font.lfWidth = draw_ArgInt(args, 3, 0);
  font.lfWeight = draw_ArgInt(args, 4, 0);
  font.lfQuality = static_cast<BYTE>(draw_ArgInt(args, 5, 0));
  font.lfItalic = draw_ArgFlag(args, 6, false) ? 1 : 0;
  font.lfUnderline = draw_ArgFlag(args, 7, false) ? 1 : 0;
  font.lfStrikeOut = draw_ArgFlag(args, 8, false) ? 1 : 0;
  font.lfCharSet = DEFAULT_CHARSET;
  const std::string& face = draw_ArgText(args, 1);
  // At most LF_FACESIZE - 1 bytes are copied; the zeroed record supplies the terminator.
  std::memcpy(font.lfFaceName, face.data(), strnlen(face.c_str(), LF_FACESIZE - 1));

  CHOOSEFONTA dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = w->windowHandle;
  dialog.lpLogFont = &font;
  dialog.Flags = kFontChooserFlags;
  dialog.nFontType = SCREEN_FONTTYPE;
  if (!ChooseFontA(&dialog)) return cancelledFont();
  // The height is converted back to points: -16 at 96 dpi gives -MulDiv(-16, 72, 96) = 12.
  return fontResult(font.lfFaceName, -MulDiv(font.lfHeight, 72, verticalDpi(w)), font.lfWidth,
                    font.lfWeight, font.lfQuality, font.lfItalic != 0, font.lfUnderline != 0,
                    font.lfStrikeOut != 0);
}

rt::Value draw_ColourChooser(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::integer(-1);
  return chooseColour(args, w->windowHandle);
}

// The owner comes from argument 4, or there is none; no console window record is needed.
rt::Value draw_ColourChooserOwned(rt::Args& args) {
  return chooseColour(args, args.given(4) ? draw_HandleArg<HWND>(args, 4) : nullptr);
}

rt::Value draw_ConsoleMessageBox(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::integer(0);
  // An argument that is not text is passed as null, which MessageBoxA shows as no text or as its
  // default caption.
  const char* text = args[1].isText() ? draw_ArgText(args, 1).c_str() : nullptr;
  const char* caption = args[2].isText() ? draw_ArgText(args, 2).c_str() : nullptr;
  const UINT style = static_cast<UINT>(draw_ArgInt(args, 3, 0));
  return rt::Value::integer(MessageBoxA(w->windowHandle, text, caption, style));
}
