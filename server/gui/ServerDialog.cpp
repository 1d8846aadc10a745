// ServerDialog.cpp: the toolkit start, the main and options dialogs, their headers and field
// groups, the help dialogs and die.
#include "server/gui/ServerDialog.h"

#include "server/gui/DialogBuilders.h"
#include "server/gui/DialogItems.h"
#include "server/gui/StatusDialog.h"
#include "server/gui/ToolkitArgs.h"
#include "widgets/ButtonPanel.h"

#include <X11/Shell.h>
#include <X11/xpm.h>
#include <Xm/DrawnB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The application shell from XtOpenApplication in pick_off_X_args, null before it. It is the
// parent of the options shell, is made insensitive while the options dialog is up, and is given
// the logo's icon window.
Widget top = nullptr;
// Filled by XtOpenApplication. server_main runs the event loop on it and die destroys it.
XtAppContext app_context = nullptr;
// The options dialog's transient shell, created once by build_server_dialogs and popped up there
// before the event loop starts.
Widget Pop = nullptr;
// The logo pixmap and its shape mask. Each top_stuff call creates a new pair and stores it here,
// so they hold the last header's.
Pixmap install_pixmap = 0;
Pixmap install_pixmap_shapemask = 0;

// Header texts of the two dialogs, drawn beside the logo by top_stuff.
const char* const main_title = "Kestal Management Platform Server Installation";
const char* const options_title = "Kestal Management Platform Server Install Options";
// Titles that makeDialogFrame gives the two button panels.
const char* const window_title = "Install Kestal Server";
const char* const options_window_title = "Install Kestal Server: Options";
// Title of every help dialog that showHelp creates.
const char* const help_title = "KAP Server Installation Help";

namespace {

#include "server/gui/install_logo.xpm"

// The toolkit's own options are recognised by any unique abbreviation ("-i" would be taken
// for "-iconic"), so the program's options are listed as ones the toolkit passes over.
XrmOptionDescRec toolkitOptions[] = {
    {const_cast<char*>("-fn"), const_cast<char*>("*fontList"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-font"), const_cast<char*>("*fontList"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-A"), const_cast<char*>(""), XrmoptionSkipArg, nullptr},
    {const_cast<char*>("-a"), const_cast<char*>(""), XrmoptionSkipArg, nullptr},
    {const_cast<char*>("-c"), const_cast<char*>(""), XrmoptionSkipArg, nullptr},
    {const_cast<char*>("-i"), const_cast<char*>(""), XrmoptionSkipArg, nullptr},
    {const_cast<char*>("-p"), const_cast<char*>(""), XrmoptionSkipArg, nullptr},
    {const_cast<char*>("-Q"), const_cast<char*>(""), XrmoptionSkipArg, nullptr},
    {const_cast<char*>("-z"), const_cast<char*>(""), XrmoptionSkipArg, nullptr},
    {const_cast<char*>("-Z"), const_cast<char*>(""), XrmoptionSkipArg, nullptr},
    {const_cast<char*>("-R"), const_cast<char*>(""), XrmoptionSkipNArgs, nullptr},
};

// Fonts used when no resource source sets fontList. The list ends with the null entry that the
// toolkit needs.
String fallbackResources[] = {
    const_cast<char*>("*fontList: lucidasans-bold-12"),
    const_cast<char*>("*CList*fontList: lucidasanstypewriter-bold-12"),
    nullptr,
};

// Message for an XPM failure status that top_stuff reports. Any other status, success included,
// yields null, and top_stuff then prints nothing.
const char* xpmErrorText(int status) {
    switch (status) {
    case XpmColorError:
        return "Could not parse or alloc requested color";
    case XpmOpenFailed:
        return "Cannot open file";
    case XpmFileInvalid:
        return "Invalid XPM file";
    case XpmNoMemory:
        return "Not enough memory";
    case XpmColorFailed:
        return "Failed to parse or alloc some color";
    default:
        return nullptr;
    }
}

// The dialog window: a ButtonPanel with its content form, the form inside it that the header
// and the fields go into (not yet managed), and the separator.
struct DialogFrame {
    Widget panel;
    Widget outer;
    Widget insert;
};

// The panel and the insert form are created unmanaged so that all their children can be added
// before layout. build_server_dialogs manages the insert form after the fields, and the panel
// after its buttons. The insert form hangs from the top of the outer form, 10 pixels in from
// either side.
DialogFrame makeDialogFrame(Widget shell, const char* windowTitle) {
    DialogFrame frame;
    XmString title = XmStringCreateLocalized(const_cast<char*>(windowTitle));
    frame.panel = XtVaCreateWidget("ButtonHolder", buttonPanelWidgetClass, shell, XmNdialogTitle,
                                   title, nullptr);
    XmStringFree(title);
    frame.outer = XtVaCreateManagedWidget("OuterGroup", xmFormWidgetClass, frame.panel, nullptr);
    XtVaCreateManagedWidget("Sep", xmSeparatorWidgetClass, frame.panel, nullptr);
    frame.insert =
        XtVaCreateWidget("InsertGroup", xmFormWidgetClass, frame.outer, XmNtopAttachment,
                         XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                         XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    return frame;
}

// Whether the menu of the choice shows any of its choices cut.
bool anyChoiceCut(const ChoiceField& choice) {
    for (int i = 0; i < choice.choice_count; ++i) {
        if (std::strlen(choice.choices[i]) > static_cast<std::size_t>(choice_chars))
            return true;
    }
    return false;
}

// A new information dialog under the pressed button, with only its OK button.
void showHelp(Widget button, const char* text) {
    // Each press makes a new dialog parented on the button. Its Cancel and Help buttons are
    // destroyed, so only OK remains. The message is a copy of what string_setup returns, and both
    // strings are freed once the dialog is managed.
    XmString message = XmStringCopy(string_setup(text));
    XmString title = XmStringCreateLocalized(const_cast<char*>(help_title));
    Arg args[2];
    XtSetArg(args[0], XmNmessageString, message);
    XtSetArg(args[1], XmNdialogTitle, title);
    Widget dialog = XmCreateInformationDialog(button, const_cast<char*>("Help"), args, 2);
    XtDestroyWidget(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
    XtDestroyWidget(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    XtManageChild(dialog);
    XmStringFree(title);
    XmStringFree(message);
}

} // namespace

// The toolkit works on the view from masked_toolkit_args, not on argv itself. XtOpenApplication
// removes the options it consumes from that view and lowers *argc. take_back_toolkit_args then
// gets the view as left and the pointers recorded beforehand. The -A to -R entries of
// toolkitOptions make the toolkit pass over the program's own letters.
void pick_off_X_args(int* argc, char** argv) {
    int originalCount = *argc;
    // The toolkit keeps pointers into its view for the whole run.
    static char** view = nullptr;
    view = masked_toolkit_args(originalCount, argv);
    // Recorded first, because XtOpenApplication reorders and shortens the view as it removes its
    // options.
    std::vector<char*> before(view, view + originalCount);

    // The window manager's close is answered by main_window_close_cb (build_server_dialogs).
    Arg args[1];
    // Keeps the window manager's close from destroying or unmapping the shell on its own.
    XtSetArg(args[0], XmNdeleteResponse, XmDO_NOTHING);
    top = XtOpenApplication(&app_context, "Install", toolkitOptions, XtNumber(toolkitOptions), argc,
                            view, fallbackResources, applicationShellWidgetClass, args, 1);
    // Without a shell the program ends at once with status 0.
    if (!top)
        std::exit(0);
    take_back_toolkit_args(originalCount, argv, before.data(), argc, view);
}

// The header shared by both dialogs: a frame across the top of parent holding a 60-pixel-high
// form, with the logo button at its left and the title label filling the rest. XmStringCreateLtoR
// splits the title at each '\n'. The frame is returned so the caller can attach what comes below
// it.
Widget top_stuff(Widget parent, const char* title) {
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, parent, XmNtopAttachment,
                                           XmATTACH_FORM, XmNtopOffset, 0, XmNleftAttachment,
                                           XmATTACH_FORM, XmNleftOffset, 0, XmNrightAttachment,
                                           XmATTACH_FORM, XmNrightOffset, 0, nullptr);
    Widget rowcol =
        XtVaCreateManagedWidget("rowcol", xmFormWidgetClass, frame, XmNheight, 60, nullptr);
    // No shadow and no keyboard traversal, so the logo is drawn as a plain picture that focus
    // skips.
    Widget logo = XtVaCreateManagedWidget("", xmDrawnButtonWidgetClass, rowcol, XmNshadowThickness,
                                          0, XmNtraversalOn, False, XmNtopAttachment, XmATTACH_FORM,
                                          XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                                          XmATTACH_FORM, nullptr);

    Display* display = XtDisplay(parent);
    Window root = RootWindow(display, DefaultScreen(display));
    int status = XpmCreatePixmapFromData(display, root, const_cast<char**>(install_logo_xpm),
                                         &install_pixmap, &install_pixmap_shapemask, nullptr);
    if (status == XpmSuccess) {
        // The insensitive pixmap is the same picture, so the logo is not greyed while the main
        // window is insensitive.
        XtVaSetValues(logo, XmNlabelType, XmPIXMAP, XmNlabelPixmap, install_pixmap,
                      XmNlabelInsensitivePixmap, install_pixmap, nullptr);
        XSetWindowAttributes attributes;
        attributes.background_pixmap = install_pixmap;
        // A 48x48 window on the root with the logo as its background, set as the application
        // shell's icon. The options header's later call replaces the main header's icon window.
        Window icon = XCreateWindow(display, root, 0, 0, 48, 48, 0,
                                    DefaultDepth(display, DefaultScreen(display)), InputOutput,
                                    CopyFromParent, CWBackPixmap, &attributes);
        XtVaSetValues(top, XmNiconWindow, icon, nullptr);
    } else if (const char* why = xpmErrorText(status)) {
        std::fprintf(stderr, "Error creating pixmap: %s\ncontinuing...\n", why);
    }

    XmString text = XmStringCreateLtoR(const_cast<char*>(title), XmFONTLIST_DEFAULT_TAG);
    XtVaCreateManagedWidget("label", xmLabelWidgetClass, rowcol, XmNlabelString, text, XmNalignment,
                            XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_FORM,
                            XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET,
                            XmNleftWidget, logo, XmNrightAttachment, XmATTACH_FORM, XmNtopOffset, 0,
                            XmNbottomOffset, 0, XmNleftOffset, 0, XmNrightOffset, 0, nullptr);
    XmStringFree(text);
    return frame;
}

// Builds one vertical group of label/value rows, one per text entry or choice menu, each with its
// value at the shared column position, and stores the created widgets into the entries. Framed,
// the group goes into a titled border under above. Unframed, it attaches to the form's top when
// above is parent, below above when that is another widget, and nowhere when above is null.
// Returns whichever widget the next one should attach below.
Widget grouped_fields(Widget parent, Widget above, int count, FieldEntry* entries,
                      XtCallbackProc choice_cb, const char* title, int framed) {
    // Depends on label_width, so measure_labels must already have run for every list. With
    // label_width 29 this is trunc(29 x 1.4) = 40 of 100.
    int position = value_column_position();
    Widget groupParent = parent;
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNorientation, XmVERTICAL);
    ++n;
    XtSetArg(args[n], XmNspacing, 2);
    ++n;
    if (framed) {
        groupParent = make_border(parent, above, 18, title);
    } else if (above == parent) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM);
        ++n;
    } else if (above) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET);
        ++n;
        XtSetArg(args[n], XmNtopWidget, above);
        ++n;
    }
    Widget group = XtCreateWidget("VerticalGroup", xmRowColumnWidgetClass, groupParent, args, n);
    for (int i = 0; i < count; ++i) {
        FieldEntry& entry = entries[i];
        // Entries of any other kind get no row and keep null widgets.
        if (entry.kind != FIELD_TEXT && entry.kind != FIELD_CHOICE)
            continue;
        Widget label;
        Widget row;
        if (entry.kind == FIELD_TEXT) {
            auto* text = static_cast<EntryField*>(entry.detail);
            row = make_label_group(group, nullptr, &label, text->label);
            // A 30-column entry that starts with the item's value. Hidden entries get the
            // hidden-echo kind.
            text->widget = make_text(row, position, 30, text->hidden, text->default_value);
        } else {
            auto* choice = static_cast<ChoiceField*>(entry.detail);
            row = make_label_group(group, nullptr, &label, choice->label);
            choice->pulldown = make_option(row, position, choice, choice_cb);
            // The options dialog shows a choice that its menu cuts whole, in a row below.
            if (framed && anyChoiceCut(*choice)) {
                // The menu row is managed now. row and label then name a new row with an empty
                // label, which the two lines after this branch manage.
                XtManageChild(label);
                XtManageChild(row);
                row = make_label_group(group, nullptr, &label, "");
                make_whole_choice(row, position, choice);
            }
        }
        XtManageChild(label);
        XtManageChild(row);
    }
    XtManageChild(group);
    return framed ? groupParent : group;
}

// A titled border under above holding one toggle per option, laid out by make_radio with columns
// passed on. Returns the border so that what follows can attach below it.
Widget radio_box(Widget parent, Widget above, int count, ToggleOption* options, const char* title,
                 int columns, XtCallbackProc toggle_cb) {
    Widget frame = make_border(parent, above, 18, title);
    make_radio(frame, count, options, 2, columns, toggle_cb);
    return frame;
}

// Order matters here. read_input fills the tables before any widget exists. Both lists are
// measured before either dialog is laid out, so the two dialogs share one value column. Children
// go into the unmanaged insert forms and panels before these are managed. The options dialog is
// shown at start with a snapshot of its values, and the main window stays insensitive until that
// dialog is popped down.
void build_server_dialogs(int argc, char** argv) {
    read_input(argc, argv);

    DialogFrame main = makeDialogFrame(top, window_title);
    Widget header = top_stuff(main.insert, main_title);

    measure_labels(general.count, general.entries);
    measure_labels(locations.count, locations.entries);

    Widget fields = grouped_fields(main.insert, header, general.count, general.entries,
                                   general_choice_cb, nullptr, 0);
    Widget optionsButton =
        make_button("Install Options...", main.insert, install_options_cb, nullptr);
    // Left edge at the middle of the form, moved 40 pixels left, so the button sits roughly
    // centred under the fields.
    XtVaSetValues(optionsButton, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, fields,
                  XmNtopOffset, 10, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 50,
                  XmNleftOffset, -40, nullptr);

    // The window manager's close of the options dialog is its Cancel: what was typed there
    // since it was opened is dropped, not kept as "Set" would keep it.
    Pop = XtVaCreatePopupShell("foo", transientShellWidgetClass, top, XmNdeleteResponse,
                               XmDO_NOTHING, nullptr);
    // Every popdown of the options dialog makes the main window sensitive again.
    XtAddCallback(Pop, XtNpopdownCallback, options_popdown_cb, nullptr);
    on_window_close(Pop, options_cancel_cb, nullptr);
    DialogFrame options = makeDialogFrame(Pop, options_window_title);
    Widget optionsHeader = top_stuff(options.insert, options_title);
    Widget border =
        grouped_fields(options.insert, optionsHeader, locations.count, locations.entries,
                       locations_choice_cb, "Specify Directory Locations:", 1);
    radio_box(options.insert, border, start_options.count, start_options.options,
              "Server Install Options:", 1, start_option_cb);

    XtManageChild(main.insert);
    XtManageChild(options.insert);

    Widget installClose = make_button("Install & Close", main.panel, install_close_cb, nullptr);
    make_button("Install", main.panel, install_cb, nullptr);
    make_button("Reset", main.panel, reset_cb, nullptr);
    make_button("Cancel", main.panel, cancel_cb, nullptr);
    make_button("Help...", main.panel, help_cb, nullptr);
    // Install & Close is the main panel's default button, as Set is the options panel's.
    XtVaSetValues(main.panel, XmNdefaultButton, installClose, nullptr);

    Widget set = make_button("Set", options.panel, options_set_cb, nullptr);
    make_button("Cancel", options.panel, options_cancel_cb, nullptr);
    make_button("Help...", options.panel, options_help_cb, nullptr);
    XtVaSetValues(options.panel, XmNdefaultButton, set, nullptr);

    XtManageChild(main.panel);
    XtManageChild(options.panel);

    on_window_close(top, main_window_close_cb, nullptr);

    XtRealizeWidget(top);
    XtPopup(Pop, XtGrabNone);
    // Taken once the option widgets exist and hold their defaults, so that a Cancel of this first
    // showing returns to them.
    remember_options();
    // The main window stays insensitive while the options dialog is up.
    XtSetSensitive(top, False);
}

// Builds everything, then runs the event loop. program_exit_status supplies the status if the loop
// returns.
void server_main(int argc, char** argv) {
    build_server_dialogs(argc, argv);
    XtAppMainLoop(app_context);
    std::exit(program_exit_status());
}

// Ends the program from a callback: it wipes first, then destroys the shell and the application
// context, then exits with program_exit_status.
void die(Widget shell, XtAppContext context) {
    // Inside a callback the toolkit only marks the widgets for destruction, so the hidden
    // entries are wiped here rather than by their destroy procedures.
    wipe_hidden_entries();
    XtDestroyWidget(shell);
    XtDestroyApplicationContext(context);
    std::exit(program_exit_status());
}

// Help for the main dialog, parented on the pressed button.
void help_cb(Widget w, XtPointer, XtPointer) {
    showHelp(w, help_msg);
}

// Help for the options dialog, parented on its own Help button.
void options_help_cb(Widget w, XtPointer, XtPointer) {
    showHelp(w, help_msg2);
}
