// widgets/Invis.h: the Invis hidden-entry widget, a Motif primitive for typing a secret such
// as a password. It never shows what is typed: one hollow box per character, then a bar cursor
// that blinks (500 ms on, 500 ms off) while the widget has the focus. Characters are only
// appended at the end (printable ASCII) or removed from the end (BackSpace, Delete); Ctrl+u
// empties the value; Return runs activateCallback and then the dialog's default button.
//
// The widget keeps its own copy of the value, and reading the value resource gives that copy
// (valid until the value next changes or the widget is destroyed). Every copy the widget held
// is overwritten with zeros before it is freed. The value is never drawn and never offered as
// a selection.
//
// Resources (in addition to XmPrimitive's):
//
//   Name                  Class     Type      Default
//   fontList              FontList  FontList  Motif's default text font list
//   value                 Value     String    "" (the widget's own copy)
//   columns               Columns   Int       20 (character cells across)
//   valueChangedCallback  Callback  Callback  NULL (after every change; no call data)
//   activateCallback      Callback  Callback  NULL (XmAnyCallbackStruct, XmCR_ACTIVATE)
//
// The size is imposed: width = cell width x columns + 2m - 1, height = cell height + 2m, where
// the cell is the extent of "X" in the font list and m = shadowThickness + highlightThickness
// + 5.
#ifndef WIDGETS_INVIS_H
#define WIDGETS_INVIS_H

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#ifndef XtNvalue
#define XtNvalue ((char*)"value")
#endif
#ifndef XtCValue
#define XtCValue ((char*)"Value")
#endif
#ifndef XtNcolumns
#define XtNcolumns ((char*)"columns")
#endif
#ifndef XtCColumns
#define XtCColumns ((char*)"Columns")
#endif
#ifndef XtNvalueChangedCallback
#define XtNvalueChangedCallback ((char*)"valueChangedCallback")
#endif
#ifndef XtNactivateCallback
#define XtNactivateCallback ((char*)"activateCallback")
#endif
#ifndef XtNfontList
#define XtNfontList ((char*)"fontList")
#endif
#ifndef XtCFontList
#define XtCFontList ((char*)"FontList")
#endif

typedef struct _InvisClassRec* InvisWidgetClass;
typedef struct _InvisRec* InvisWidget;

extern WidgetClass invisWidgetClass;

#endif
