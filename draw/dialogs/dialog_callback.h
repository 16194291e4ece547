// The script callbacks of the library's dialogs: how argument 3 of the dialog
// functions becomes a callback, and how a callback's return value becomes the
// dialog procedure's answer.
//
// Portable: no Windows header, so the native build tests it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/value.h"

// Callback kinds of a dialog slot (the console window record's WVT_CALLBACK_*).
inline constexpr int DRAW_CALLBACK_NONE = 0;
inline constexpr int DRAW_CALLBACK_FUNCTION = 1;
inline constexpr int DRAW_CALLBACK_BLOCK = 2;

struct DrawCallback {
  rt::Value callback;  // a function symbol or a code block; NIL for none
  int kind = DRAW_CALLBACK_NONE;
};

// The name under which a callback function is looked up: letters a to z upper-cased,
// ending at the first zero byte, blank or tab, at most 63 characters.
std::string draw_CallbackName(std::string_view text);

// A code block: a new reference to it. A text: the function of that name, or no
// callback when there is none. Anything else: no callback.
DrawCallback draw_ResolveCallback(const rt::Value& given);

// The answer of a callback's result: a number's integer part (cut toward zero, its
// low 32 bits; 0 for NaN, infinities and values beyond 64 bits), a date's day number,
// 0 for anything else.
int32_t draw_CallbackAnswer(const rt::Value& result);
