// DialogBuilders.cpp: the widget builders shared by the dialogs, and the compound-string cache.
#include "server/gui/DialogBuilders.h"

#include "server/gui/DialogItems.h"
#include "widgets/Invis.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

XmString cached_string = nullptr;

XmString string_setup(const char* text) {
    if (cached_string)
        XmStringFree(cached_string);
    cached_string =
        XmStringCreateLtoR(const_cast<char*>(text ? text : ""), XmFONTLIST_DEFAULT_TAG);
    return cached_string;
}

Widget make_label_group(Widget parent, Widget left, Widget* label, const char* text) {
    Widget form;
    if (left)
        form = XtVaCreateWidget("Form", xmFormWidgetClass, parent, XmNfractionBase, 100,
                                XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left,
                                XmNleftOffset, 30, nullptr);
    else
        form = XtVaCreateWidget("Form", xmFormWidgetClass, parent, XmNfractionBase, 100,
                                XmNleftAttachment, XmATTACH_FORM, nullptr);
    *label = XtVaCreateWidget("Label", xmLabelWidgetClass, form, XmNlabelString,
                              string_setup(text), XmNleftAttachment, XmATTACH_FORM,
                              XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                              nullptr);
    return form;
}

Widget make_button(const char* name, Widget parent, XtCallbackProc callback, XtPointer data) {
    Widget button = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, nullptr);
    if (callback)
        XtAddCallback(button, XmNactivateCallback, callback, data);
    return button;
}

Widget make_text(Widget parent, int position, int columns, int hidden, const char* value) {
    if (columns < 1 || columns > 99)
        columns = 20;
    Widget text;
    if (hidden == 1) {
        columns = static_cast<int>(columns * 0.91);
        text = XtVaCreateManagedWidget("EncryptedText", invisWidgetClass, parent,
                                       XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
                                       position, XmNcolumns, columns, XmNresizable, False,
                                       nullptr);
    } else {
        text = XtVaCreateWidget("Text", xmTextFieldWidgetClass, parent, XmNleftAttachment,
                                XmATTACH_POSITION, XmNleftPosition, position, XmNcolumns,
                                static_cast<short>(columns), XmNresizable, False, XmNvalue,
                                value ? value : "", nullptr);
        XtManageChild(text);
    }
    return text;
}

Widget make_option(Widget parent, int position, ChoiceField* choice, XtCallbackProc callback) {
    Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char*>("OptionPulldown"), nullptr, 0);
    XtVaSetValues(pulldown, XmNresizable, False, XmNsensitive, True, XmNancestorSensitive, True,
                  nullptr);
    Widget menu = XmCreateOptionMenu(parent, const_cast<char*>("OptionMenu"), nullptr, 0);
    XtVaSetValues(menu, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, position,
                  XmNsubMenuId, pulldown, XmNlabelString, string_setup(""), nullptr);
    XtManageChild(menu);
    choice->option_menu = menu;
    for (int i = 0; i < choice->choice_count; ++i) {
        Widget button = make_button(choice->choices[i], pulldown, callback,
                                    reinterpret_cast<XtPointer>(static_cast<long>(i)));
        choice->buttons[i] = button;
        if (i == choice->default_index)
            XtVaSetValues(menu, XmNmenuHistory, button, nullptr);
    }
    return pulldown;
}

Widget make_radio(Widget parent, int count, ToggleOption* options, int radio, int columns,
                  XtCallbackProc callback) {
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNpacking, XmPACK_COLUMN);
    ++n;
    XtSetArg(args[n], XmNnumColumns, columns > 0 ? columns : 1);
    ++n;
    XtSetArg(args[n], XmNorientation, XmVERTICAL);
    ++n;
    if (radio == 1) {
        XtSetArg(args[n], XmNradioBehavior, True);
        ++n;
        XtSetArg(args[n], XmNradioAlwaysOne, True);
        ++n;
    }
    Widget group = XtCreateManagedWidget("RadioGroup", xmRowColumnWidgetClass, parent, args, n);
    for (int i = 0; i < count; ++i) {
        ToggleOption& option = options[i];
        Widget toggle = XtVaCreateWidget(
            "RadioButton", xmToggleButtonWidgetClass, group, XmNlabelString,
            string_setup(option.label), XmNset, option.current_state == 1 ? True : False,
            XmNindicatorSize, 17, nullptr);
        if (option.sensitive == 0)
            XtSetSensitive(toggle, False);
        option.toggle = toggle;
        if (callback)
            XtAddCallback(toggle, XmNvalueChangedCallback, callback,
                          reinterpret_cast<XtPointer>(static_cast<long>(i)));
        XtManageChild(toggle);
    }
    return group;
}

Widget make_border(Widget parent, Widget above, int offset, const char* title) {
    Arg args[4];
    Cardinal n = 0;
    if (above == parent) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM);
        ++n;
    } else if (above) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET);
        ++n;
        XtSetArg(args[n], XmNtopWidget, above);
        ++n;
    }
    if (offset > 0) {
        XtSetArg(args[n], XmNtopOffset, offset);
        ++n;
    }
    Widget frame = XtCreateManagedWidget("Border", xmFrameWidgetClass, parent, args, n);
    if (title)
        XtVaCreateManagedWidget("Title", xmLabelWidgetClass, frame, XmNchildType,
                                XmFRAME_TITLE_CHILD, XmNlabelString, string_setup(title), nullptr);
    return frame;
}

Widget make_layout_group(Widget parent, Widget left, int position) {
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNorientation, XmVERTICAL);
    ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM);
    ++n;
    if (!left) {
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION);
        ++n;
        XtSetArg(args[n], XmNleftPosition, position);
        ++n;
    } else if (left == parent) {
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM);
        ++n;
    } else {
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_WIDGET);
        ++n;
        XtSetArg(args[n], XmNleftWidget, left);
        ++n;
        XtSetArg(args[n], XmNleftOffset, 30);
        ++n;
    }
    return XtCreateWidget("LayoutGroup", xmRowColumnWidgetClass, parent, args, n);
}
