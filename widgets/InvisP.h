// widgets/InvisP.h: the class and instance records of Invis.
#ifndef WIDGETS_INVISP_H
#define WIDGETS_INVISP_H

#include "widgets/Invis.h"

#include <Xm/PrimitiveP.h>
#include <Xm/XmP.h>

typedef struct {
    XtPointer extension;
} InvisClassPart;

typedef struct _InvisClassRec {
    CoreClassPart core_class;
    XmPrimitiveClassPart primitive_class;
    InvisClassPart invis_class;
} InvisClassRec;

extern InvisClassRec invisClassRec;

typedef struct {
    // Private state.
    int cursorPhase;         // 1 while the bar is in its visible half-period
    int cursorEnabled;       // 0 while a change of the value is being drawn
    XtIntervalId blinkTimer; // 0 when none is pending
    GC insensitiveGC;        // stippled background colour, shared (XtGetGC)
    Pixmap insensitiveStipple;
    GC boxGC; // foreground; its clip changes, so it is not shared (XtAllocateGC)
    // Resources.
    XmFontList fontList; // owned copy
    char* value;         // owned copy, exactly strlen + 1 bytes, wiped before it is freed
    int columns;
    XtCallbackList activateCallback;
    XtCallbackList valueChangedCallback;
    // Measured.
    Dimension cellWidth;
    Dimension cellHeight;
} InvisPart;

typedef struct _InvisRec {
    CorePart core;
    XmPrimitivePart primitive;
    InvisPart invis;
} InvisRec;

#endif
