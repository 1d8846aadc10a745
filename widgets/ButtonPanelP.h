// widgets/ButtonPanelP.h: the class and instance records of ButtonPanel.
#ifndef WIDGETS_BUTTONPANELP_H
#define WIDGETS_BUTTONPANELP_H

#include "widgets/ButtonPanel.h"
#include "widgets/LayoutP.h"

typedef struct {
    XtPointer extension;
} ButtonPanelClassPart;

typedef struct _ButtonPanelClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XmBulletinBoardClassPart bulletin_board_class;
    LayoutClassPart layout_class;
    ButtonPanelClassPart button_panel_class;
} ButtonPanelClassRec;

extern ButtonPanelClassRec buttonPanelClassRec;

typedef struct {
    char unused;
} ButtonPanelPart;

typedef struct _ButtonPanelRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XmBulletinBoardPart bulletin_board;
    LayoutPart layout;
    ButtonPanelPart button_panel;
} ButtonPanelRec;

/// The size the panel needs: the widest of content and button row, and the heights of the
/// button row, the content and the separator's slot, the insets included.
void ButtonPanelPreferredSize(Widget w, Dimension* width, Dimension* height);
/// Writes the place of every content child, the separator and the buttons for a panel of
/// width x height into their constraint records.
void ButtonPanelLayout(Widget w, Dimension width, Dimension height);

#endif
