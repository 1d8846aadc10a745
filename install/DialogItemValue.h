// install/DialogItemValue.h: the value field of a dialog item argument ("-Lname:label:value:n"),
// as fillInOption writes it and the dialog reads it back.
//
// A ':' ends the value and a ',' separates a menu's choices. A ',', ':' or '\' that belongs to
// the value itself is written with a '\' in front, so that a location holding one reaches its
// text field or choice whole, never cut at it. The functions work on the caller's text and keep
// no pointer to it.
#pragma once

#include "foundation/Str.h"

/// value as an item writes it: a '\' before each ',', ':' and '\'. Empty stays empty.
Str itemValueText(const Str& value);

/// The first separator in text that no '\' takes for the value, or null when there is none
/// (null text included).
const char* itemSeparator(const char* text, char separator);

/// Cuts text at its first separator that no '\' takes (a NUL written over it) and returns
/// what follows it; null, with text unchanged, when there is none.
char* cutAtItemSeparator(char* text, char separator);

/// One piece of an item's value (cut at its separators) turned, in place, into the value it
/// stands for: each '\' that takes the next character goes; a '\' at the very end stays.
void unescapeItemValue(char* text);
