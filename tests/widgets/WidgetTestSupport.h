// tests/widgets/WidgetTestSupport.h: children of fixed sizes for layout tests.
#ifndef TESTS_WIDGETS_WIDGETTESTSUPPORT_H
#define TESTS_WIDGETS_WIDGETTESTSUPPORT_H

#include "XtTestApp.h"

#include <Xm/DrawingA.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>

/// A content child that keeps the size it is given.
inline Widget makeContent(Widget parent, int width, int height, const char* name = "content") {
    return XtVaCreateManagedWidget(name, xmDrawingAreaWidgetClass, parent, XmNwidth, width,
                                   XmNheight, height, XmNresizePolicy, XmRESIZE_NONE,
                                   XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
}

/// A push button that keeps the size it is given.
inline Widget makeButton(Widget parent, int width, int height, const char* name = "button") {
    return XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNwidth, width,
                                   XmNheight, height, XmNrecomputeSize, False, nullptr);
}

/// A horizontal separator of the given height.
inline Widget makeSeparator(Widget parent, int height) {
    return XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, parent, XmNheight, height,
                                   XmNmargin, 0, nullptr);
}

/// Whether the widget's window sits where the toolkit believes it does.
inline bool windowMatchesGeometry(Widget w) {
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(XtDisplay(w), XtWindow(w), &root, &x, &y, &width, &height, &border, &depth))
        return false;
    WidgetGeometry g = geometryOf(w);
    return g == WidgetGeometry{x, y, static_cast<int>(width), static_cast<int>(height),
                               static_cast<int>(border)};
}

#endif
