// widgets/ButtonPanel.h: the ButtonPanel widget, a Layout that lays out a dialog window: its
// content children stacked from the top, each stretched to the inner width and given an equal
// share of the spare height; an optional separator (an XmSeparator) under them; and its push
// buttons (XmPushButton widgets; gadgets count as content) in a row along the bottom, keeping
// their sizes, with the spare width spread over the gaps before, between and after them.
//
// No resources of its own: those of Layout (Layout.h) and XmBulletinBoard (dialogTitle,
// defaultButton, ...) apply.
#ifndef WIDGETS_BUTTONPANEL_H
#define WIDGETS_BUTTONPANEL_H

#include "widgets/Layout.h"

typedef struct _ButtonPanelClassRec* ButtonPanelWidgetClass;
typedef struct _ButtonPanelRec* ButtonPanelWidget;

extern WidgetClass buttonPanelWidgetClass;

#endif
