// widgets/LayoutP.h: the class and instance records of Layout, for Layout itself and for its
// subclasses. A subclass supplies preferred_size and do_layout in its Layout class part; a slot
// holding XtInheritPreferredSize or XtInheritDoLayout takes the superclass's procedure.
#ifndef WIDGETS_LAYOUTP_H
#define WIDGETS_LAYOUTP_H

#include "widgets/Layout.h"

#include <Xm/BulletinBP.h>
#include <Xm/XmP.h>

/// Stores in *width and *height the size the widget's content needs, the four insets included.
typedef void (*LayoutPreferredSizeProc)(Widget w, Dimension* width, Dimension* height);
/// Stores the position and size of each child for a widget of width x height in the children's
/// constraint records (x, y, width, height, borderWidth); Layout then applies them.
typedef void (*LayoutDoLayoutProc)(Widget w, Dimension width, Dimension height);

#define XtInheritPreferredSize ((LayoutPreferredSizeProc)_XtInherit)
#define XtInheritDoLayout ((LayoutDoLayoutProc)_XtInherit)

typedef struct {
    LayoutPreferredSizeProc preferred_size;
    LayoutDoLayoutProc do_layout;
    XtPointer extension;
} LayoutClassPart;

typedef struct _LayoutClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XmBulletinBoardClassPart bulletin_board_class;
    LayoutClassPart layout_class;
} LayoutClassRec;

extern LayoutClassRec layoutClassRec;

typedef struct {
    // Resources.
    Boolean allowResizeWidth;
    Boolean allowResizeHeight;
    XmFontList fontList;
    XmString labelString; // owned copy
    Pixmap labelPixmap;
    Pixmap labelInsensitivePixmap;
    int labelType;
    int titleAlignment;
    // Private state.
    int topInset;
    int bottomInset;
    int leftInset;
    int rightInset;
    Boolean drawShadow; // resource
    Widget title;       // the XmLabel child "Label"
    int inSetValues;    // set_values is running: change_managed does nothing
    int initializing;   // initialize is running: sizes are taken, not requested
} LayoutPart;

typedef struct _LayoutRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XmBulletinBoardPart bulletin_board;
    LayoutPart layout;
} LayoutRec;

typedef struct {
    int x, y;
    int width, height; // before the minimums
    int borderWidth;
    int childMinWidth;                   // resource
    int childMinHeight;                  // resource
    int requestedWidth, requestedHeight; // the size the child last asked for
    Boolean widthRequested, heightRequested;
    Boolean preferredSizeTrusted; // resource
} LayoutConstraintPart;

typedef struct _LayoutConstraintRec {
    XmManagerConstraintPart manager;
    XmBulletinBoardConstraintPart bulletin_board;
    LayoutConstraintPart layout;
} LayoutConstraintRec, *LayoutConstraints;

/// The Layout constraint part of a child of a Layout.
#define LayoutConstraint(child) (&((LayoutConstraints)(child)->core.constraints)->layout)

#endif
