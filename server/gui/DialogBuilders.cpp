// DialogBuilders.cpp: the widget builders shared by the dialogs, and the compound-string cache.
#include "server/gui/DialogBuilders.h"

#include "server/gui/DialogItems.h"
#include "widgets/Invis.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

XmString cached_string = nullptr;

XmString string_setup(const char* text) {
    if (cached_string)
        XmStringFree(cached_string);
    cached_string = XmStringCreateLtoR(const_cast<char*>(text ? text : ""), XmFONTLIST_DEFAULT_TAG);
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
    // A wrapped label's lines all start at the left, as the single-line labels do.
    *label = XtVaCreateWidget(
        "Label", xmLabelWidgetClass, form, XmNlabelString, string_setup(fitted_label(text).c_str()),
        XmNalignment, XmALIGNMENT_BEGINNING, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment,
        XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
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
        text = XtVaCreateManagedWidget("EncryptedText", invisWidgetClass, parent, XmNleftAttachment,
                                       XmATTACH_POSITION, XmNleftPosition, position, XmNcolumns,
                                       columns, XmNresizable, False, nullptr);
    } else {
        text = XtVaCreateWidget("Text", xmTextFieldWidgetClass, parent, XmNleftAttachment,
                                XmATTACH_POSITION, XmNleftPosition, position, XmNcolumns,
                                static_cast<short>(columns), XmNresizable, False, XmNvalue,
                                value ? value : "", nullptr);
        XtManageChild(text);
    }
    return text;
}

namespace {

// The height a text field would have in parent, with parent's font.
Dimension textFieldHeight(Widget parent) {
    Widget probe = XtCreateWidget("Text", xmTextFieldWidgetClass, parent, nullptr, 0);
    Dimension height = 0;
    XtVaGetValues(probe, XmNheight, &height, nullptr);
    XtDestroyWidget(probe);
    return height;
}

// Gives the menu's button the height of a text field. The toolkit pads an option menu's
// button above and below (to twice a text field's height); its own height without that pad
// is its label's and its margins, shadows and highlight around it.
void matchTextFieldHeight(Widget menu, Widget parent) {
    Widget button = XmOptionButtonGadget(menu);
    Dimension highlight = 0, shadow = 0, margin = 0, labelWidth = 0, labelHeight = 0;
    XmString label = nullptr;
    XmFontList font = nullptr;
    XtVaGetValues(button, XmNhighlightThickness, &highlight, XmNshadowThickness, &shadow,
                  XmNmarginHeight, &margin, XmNlabelString, &label, XmNfontList, &font, nullptr);
    if (label && font)
        XmStringExtent(font, label, &labelWidth, &labelHeight);
    XmStringFree(label);
    // An empty choice measures nothing, but its button keeps a line's height for it.
    if (font && labelHeight == 0) {
        XmString line = XmStringCreateLocalized(const_cast<char*>(" "));
        XmStringExtent(font, line, &labelWidth, &labelHeight);
        XmStringFree(line);
    }
    int pad = textFieldHeight(parent) - (2 * (highlight + shadow + margin) + labelHeight);
    if (pad < 0)
        pad = 0;
    XtVaSetValues(button, XmNmarginTop, pad / 2, XmNmarginBottom, pad - pad / 2, nullptr);
}

} // namespace

Widget make_option(Widget parent, int position, ChoiceField* choice, XtCallbackProc callback) {
    Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char*>("OptionPulldown"), nullptr, 0);
    XtVaSetValues(pulldown, XmNresizable, False, XmNsensitive, True, XmNancestorSensitive, True,
                  nullptr);
    // Without margins and without its (empty) label the menu's button starts where the text
    // fields of the other rows start.
    Widget menu = XmCreateOptionMenu(parent, const_cast<char*>("OptionMenu"), nullptr, 0);
    XtVaSetValues(menu, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, position,
                  XmNsubMenuId, pulldown, XmNlabelString, string_setup(""), XmNmarginWidth, 0,
                  XmNmarginHeight, 0, XmNspacing, 0, nullptr);
    XtUnmanageChild(XmOptionLabelGadget(menu));
    XtManageChild(menu);
    choice->option_menu = menu;
    std::vector<std::string> shownChoices = fitted_choices(
        std::vector<std::string>(choice->choices, choice->choices + choice->choice_count));
    for (int i = 0; i < choice->choice_count; ++i) {
        // The button keeps the whole choice as its name; a long one shows a shortened label.
        Widget button = make_button(choice->choices[i], pulldown, callback,
                                    reinterpret_cast<XtPointer>(static_cast<long>(i)));
        const std::string& shown = shownChoices[static_cast<std::size_t>(i)];
        if (shown != choice->choices[i])
            XtVaSetValues(button, XmNlabelString, string_setup(shown.c_str()), nullptr);
        choice->buttons[i] = button;
        if (i == choice->default_index)
            XtVaSetValues(menu, XmNmenuHistory, button, nullptr);
    }
    matchTextFieldHeight(menu, parent);
    return pulldown;
}

Widget make_whole_choice(Widget parent, int position, ChoiceField* choice) {
    const short columns = 30;
    const int maxRows = 8;
    Arg args[10];
    Cardinal n = set_reading_text_args(args);
    XtSetArg(args[n], XmNcursorPositionVisible, False);
    ++n;
    XtSetArg(args[n], XmNcolumns, columns);
    ++n;
    XtSetArg(args[n], XmNresizeHeight, False);
    ++n;
    XtSetArg(args[n], XmNresizeWidth, False);
    ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION);
    ++n;
    XtSetArg(args[n], XmNleftPosition, position);
    ++n;
    XtSetArg(args[n], XmNvalue, choice->choices[choice->current_index]);
    ++n;
    Widget text = XtCreateWidget("SelectedChoice", xmTextWidgetClass, parent, args, n);

    // A wrapped line may end up to a character short of the area: two average columns are
    // left as room for that.
    XmFontList font = nullptr;
    XtVaGetValues(text, XmNfontList, &font, nullptr);
    int area = text_area_width(text);
    int room = area - 2 * area / columns;
    int rows = 1;
    for (int i = 0; font && room > 0 && i < choice->choice_count; ++i) {
        XmString shown = XmStringCreateLocalized(choice->choices[i]);
        int width = XmStringWidth(font, shown);
        XmStringFree(shown);
        if (width > area)
            rows = std::max(rows, (width + room - 1) / room);
    }
    XtVaSetValues(text, XmNrows, static_cast<short>(std::min(rows, maxRows)), nullptr);
    XtManageChild(text);
    choice->whole_choice = text;
    return text;
}

int text_area_width(Widget text) {
    XtWidgetGeometry preferred{};
    XtQueryGeometry(text, nullptr, &preferred);
    Dimension margin = 0, shadow = 0, highlight = 0;
    XtVaGetValues(text, XmNmarginWidth, &margin, XmNshadowThickness, &shadow, XmNhighlightThickness,
                  &highlight, nullptr);
    return static_cast<int>(preferred.width) - 2 * (margin + shadow + highlight);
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
        // Independent toggles show a check mark when set, not just a darker square.
        Widget toggle = XtVaCreateWidget(
            "RadioButton", xmToggleButtonWidgetClass, group, XmNlabelString,
            string_setup(fitted_label(option.label).c_str()), XmNset,
            option.current_state == 1 ? True : False, XmNindicatorSize, 17, XmNindicatorType,
            radio == 1 ? XmONE_OF_MANY : XmN_OF_MANY, XmNindicatorOn,
            radio == 1 ? XmINDICATOR_FILL : XmINDICATOR_CHECK_BOX, nullptr);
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

namespace {

// The plan's text area: at least this big, so a short plan still reads as a list...
const short kPlanMinColumns = 40;
const short kPlanMinRows = 4;
// ...and at most this big, or less on a screen too small for it.
const short kPlanMaxColumns = 80;
const short kPlanMaxRows = 20;
// Room the text area leaves on the screen for its scroll bars, the dialog's symbol, margins and
// buttons (about 40 by 150 pixels in the default font), and a window manager's frame.
const int kPlanScreenMarginWidth = 160;
const int kPlanScreenMarginHeight = 200;

// The number of rows text takes when its lines are wrapped at the given number of columns (a
// last line without a line end counts).
int wrappedRows(const char* text, int columns) {
    int rows = 0;
    for (const char* line = text; *line;) {
        const char* end = std::strchr(line, '\n');
        int length = static_cast<int>(end ? end - line : std::strlen(line));
        rows += length == 0 ? 1 : (length + columns - 1) / columns;
        line = end ? end + 1 : line + length;
    }
    return rows;
}

} // namespace

Cardinal set_reading_text_args(Arg* args) {
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT);
    ++n;
    XtSetArg(args[n], XmNeditable, False);
    ++n;
    XtSetArg(args[n], XmNwordWrap, True);
    ++n;
    return n;
}

Widget make_plan_text(Widget dialog, const char* text) {
    if (!text)
        text = "";
    short columns =
        static_cast<short>(std::clamp<int>(longest_line(text), kPlanMinColumns, kPlanMaxColumns));
    short rows =
        static_cast<short>(std::clamp<int>(wrappedRows(text, columns), kPlanMinRows, kPlanMaxRows));

    // Lines longer than the area are wrapped (at a space where there is one), so the plan
    // only ever scrolls up and down.
    Arg args[9];
    Cardinal n = set_reading_text_args(args);
    XtSetArg(args[n], XmNcursorPositionVisible, False);
    ++n;
    XtSetArg(args[n], XmNscrollHorizontal, False);
    ++n;
    XtSetArg(args[n], XmNscrollVertical, True);
    ++n;
    XtSetArg(args[n], XmNcolumns, columns);
    ++n;
    XtSetArg(args[n], XmNrows, rows);
    ++n;
    XtSetArg(args[n], XmNvalue, text);
    ++n;
    Widget plan = XmCreateScrolledText(dialog, const_cast<char*>("PlanText"), args, n);

    // Rows and columns are in characters of the font in use: shrink the area until it leaves
    // the rest of the dialog room on the screen.
    Screen* screen = XtScreen(dialog);
    for (;;) {
        XtWidgetGeometry preferred{};
        XtQueryGeometry(plan, nullptr, &preferred);
        bool tooWide =
            preferred.width > WidthOfScreen(screen) - kPlanScreenMarginWidth && columns > 10;
        bool tooHigh =
            preferred.height > HeightOfScreen(screen) - kPlanScreenMarginHeight && rows > 1;
        if (!tooWide && !tooHigh)
            break;
        if (tooWide)
            columns = static_cast<short>(columns - 5);
        if (tooHigh)
            rows = static_cast<short>(rows - 1);
        XtVaSetValues(plan, XmNcolumns, columns, XmNrows, rows, nullptr);
    }
    XtManageChild(plan);
    return plan;
}

void on_window_close(Widget shell, XtCallbackProc callback, XtPointer client) {
    Atom deleteWindow =
        XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell, deleteWindow, callback, client);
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
