// StatusDialog.cpp: the confirmation, the status dialog and its transcript, and the worker
// thread that runs the do step.
//
// Hand-over between the two cooperative threads: the dialog thread yields to the worker at the
// end of continue_install_cb, at every firing of the 2000 ms timer while the do step runs, and,
// while a worker is alive, whenever the toolkit has no events waiting (a work procedure), so
// the installation runs as fast as its commands allow and the window is still repainted and
// answers between two status lines. The worker yields after every status line it appends, and
// the engine's polled reads (file-package unpacks) between their passes (pollPassHook).
#include "server/gui/StatusDialog.h"

#include "install/CommandExecutionFeeds.h"
#include "install/DebugLog.h"
#include "install/Status.h"
#include "server/ServerInstall.h"
#include "server/gui/DialogBuilders.h"
#include "server/gui/DialogItems.h"
#include "server/gui/ServerDialog.h"
#include "substrate/threads/posix_threads.h"

#include <X11/cursorfont.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

Widget confirm_dialog = nullptr;
Widget status_dialog = nullptr;
Widget status_text = nullptr;
int doing_it = 0;
Cursor busy_cursor = 0;

namespace {

const char* const kDialogTitle = "KAP Install";
// The product's name as the status dialog spells it ("Installing KAP Server...").
const char* const kProductName = "KAP Server";
const unsigned long kYieldPeriodMs = 2000;
// The transcript's size in characters of its font, before it is fitted (fitTranscript).
const short kTranscriptColumns = 60;
const short kTranscriptRows = 15;
// Polling dots a row of progress marks may hold and still stand on one line.
const int kDotsInARow = 5;
// Room the status dialog leaves on the screen for a window manager's frame.
const int kFrameWidth = 20;
const int kFrameHeight = 40;

// Alive from the worker's creation to its end (the do step and the goodbye step after it).
bool workerAlive = false;
// Written by the worker when its run ends.
bool lastRunFailed = false;
// Confirmations shown and not yet answered.
int waitingConfirmations = 0;
// Whether the current transcript ends in the engine's progress dots.
bool transcriptEndsInDots = false;

// One confirmation: the widget to make sensitive again, and whether it has been answered, so
// that a button and the window manager's close cannot both act on it.
struct Confirmation {
    Widget parent;
    bool answered;
};

XmString localized(const char* text) {
    return XmStringCreateLocalized(const_cast<char*>(text));
}

bool isInside(Widget w, Widget ancestor) {
    for (; w; w = XtParent(w)) {
        if (w == ancestor)
            return true;
    }
    return false;
}

// Takes the answer of a confirmation once; false when it was answered already.
bool takeAnswer(XtPointer client) {
    auto* confirmation = static_cast<Confirmation*>(client);
    if (confirmation->answered)
        return false;
    confirmation->answered = true;
    --waitingConfirmations;
    return true;
}

bool onlyDots(const char* text) {
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (*text != '.')
            return false;
    }
    return true;
}

void insertAtEnd(const char* text) {
    XmTextInsert(status_text, XmTextGetLastPosition(status_text), const_cast<char*>(text));
}

// A status dialog is going away (OK, or the window manager): forget what refers to it.
void forgetStatusDialog(Widget dialog, XtPointer, XtPointer) {
    if (status_text && isInside(status_text, dialog))
        status_text = nullptr;
    if (status_dialog == dialog)
        status_dialog = nullptr;
}

void forgetConfirmation(Widget, XtPointer client, XtPointer) {
    delete static_cast<Confirmation*>(client);
}

// The window manager closed the confirmation: the same as its Cancel.
void confirmationClosed(Widget, XtPointer client, XtPointer) {
    cancel_install_cb(nullptr, client, nullptr);
}

// The window manager closed a status dialog (client data: the dialog): ignored while its run
// goes on (OK insensitive), else the same as OK.
void statusDialogClosed(Widget, XtPointer client, XtPointer) {
    Widget dialog = static_cast<Widget>(client);
    if (XtIsSensitive(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON)))
        status_ok_cb(nullptr, client, nullptr);
}

// The end of a run: its outcome kept for the exit status and shown in its status dialog with
// its symbol, OK usable, the watch cursor gone, and the main window sensitive again.
void finishRun(Widget dialog, bool failed) {
    lastRunFailed = failed;
    if (dialog) {
        std::string outcome =
            std::string(kProductName) +
            (failed ? " installation completed with errors." : " installation completed.");
        XmString message = XmStringCopy(string_setup(outcome.c_str()));
        XtVaSetValues(dialog, XmNmessageString, message, XmNdialogType,
                      failed ? XmDIALOG_ERROR : XmDIALOG_INFORMATION, nullptr);
        XmStringFree(message);
        XtSetSensitive(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON), True);
        if (XtIsRealized(dialog))
            XUndefineCursor(XtDisplay(dialog), XtWindow(dialog));
    }
    XtSetSensitive(top, True);
}

// The widest line a transfer shows in the transcript: a whole row of progress marks and its
// size label, as the engine writes them, with room for a few polling dots.
std::string fullTransferRow() {
    std::string shown;
    int explained = 0; // the run's own count of explanations stays as it is
    ProgressMarks marks([&shown](const char* text) { shown += text; }, &explained);
    marks.mark();
    std::size_t start = shown.rfind('\n') + 1; // the row starts after the explanation
    for (int i = 0; i < 1000 && shown.find('\n', start) == std::string::npos; ++i)
        marks.mark();
    std::size_t end = shown.find('\n', start);
    std::string row = shown.substr(start, end == std::string::npos ? end : end - start);
    return row + std::string(kDotsInARow, '.');
}

// Gives the transcript (a managed child of the unmanaged dialog) the fewest columns in which a
// full transfer row fits in the transcript's font, then takes columns and rows away while the
// dialog would not fit on the screen (a row then breaks, but every button stays reachable).
void fitTranscript(Widget dialog, Widget text) {
    XmFontList font = nullptr;
    XtVaGetValues(text, XmNfontList, &font, nullptr);
    XmString row = localized(fullTransferRow().c_str());
    int rowWidth = font ? XmStringWidth(font, row) : 0;
    XmStringFree(row);

    short columns = kTranscriptColumns;
    short rows = kTranscriptRows;
    auto setColumns = [&](short wanted) {
        columns = wanted;
        XtVaSetValues(text, XmNcolumns, columns, nullptr);
    };
    // From an estimate by the average column, then column by column to the fewest that fit.
    int width = text_area_width(text);
    if (rowWidth > 0 && width > 0) {
        setColumns(static_cast<short>(std::max(1, rowWidth * columns / width)));
        while (text_area_width(text) < rowWidth && columns < 500)
            setColumns(static_cast<short>(columns + 1));
        while (columns > 1) {
            setColumns(static_cast<short>(columns - 1));
            if (text_area_width(text) < rowWidth) {
                setColumns(static_cast<short>(columns + 1));
                break;
            }
        }
    }

    Screen* screen = XtScreen(dialog);
    for (;;) {
        XtWidgetGeometry preferred{};
        XtQueryGeometry(dialog, nullptr, &preferred);
        bool tooWide = preferred.width > WidthOfScreen(screen) - kFrameWidth && columns > 10;
        bool tooHigh = preferred.height > HeightOfScreen(screen) - kFrameHeight && rows > 1;
        if (!tooWide && !tooHigh)
            break;
        if (tooWide)
            columns = static_cast<short>(columns - 1);
        if (tooHigh)
            rows = static_cast<short>(rows - 1);
        XtVaSetValues(text, XmNcolumns, columns, XmNrows, rows, nullptr);
    }
}

// While a worker is alive the dialog thread hands it the processor whenever the toolkit has
// nothing else to do. Removes itself once the worker has ended.
Boolean handOverWhenIdle(XtPointer) {
    if (workerAlive)
        substrate::pthread_yield(nullptr);
    return workerAlive ? False : True;
}

} // namespace

void display_confirm_dialog(Widget parent, const char* text, bool runnable) {
    XmString title = localized(kDialogTitle);
    XmString continueLabel = localized("Continue Install");
    Arg args[2];
    XtSetArg(args[0], XmNdialogTitle, title);
    XtSetArg(args[1], XmNokLabelString, continueLabel);
    confirm_dialog = XmCreateQuestionDialog(parent, const_cast<char*>("Confirm"), args, 2);
    // The plan scrolls in a text area that fits the screen, so the buttons stay on it.
    make_plan_text(confirm_dialog, text);
    XmStringFree(continueLabel);
    XmStringFree(title);

    auto* confirmation = new Confirmation{parent, false};
    XtAddCallback(confirm_dialog, XmNokCallback, continue_install_cb, confirmation);
    XtAddCallback(confirm_dialog, XmNcancelCallback, cancel_install_cb, confirmation);
    XtAddCallback(confirm_dialog, XmNdestroyCallback, forgetConfirmation, confirmation);
    on_window_close(XtParent(confirm_dialog), confirmationClosed, confirmation);
    XtDestroyWidget(XmMessageBoxGetChild(confirm_dialog, XmDIALOG_HELP_BUTTON));
    if (!runnable) {
        XtSetSensitive(XmMessageBoxGetChild(confirm_dialog, XmDIALOG_OK_BUTTON), False);
        XtVaSetValues(confirm_dialog, XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON, nullptr);
    }

    ++waitingConfirmations;
    XtManageChild(confirm_dialog);
}

void cancel_install_cb(Widget, XtPointer client, XtPointer) {
    if (!takeAnswer(client))
        return;
    gui_zev_goodbye();
    XtSetSensitive(static_cast<Confirmation*>(client)->parent, True);
}

void continue_install_cb(Widget, XtPointer client, XtPointer) {
    if (!takeAnswer(client))
        return;
    display_status_dialog();

    substrate::pthread_t worker = nullptr;
    if (substrate::pthread_create(&worker, nullptr, gui_doit_thread, nullptr) != 0) {
        std::string why =
            std::string("\nCould not start the installation: ") + std::strerror(errno);
        dbFile << why.substr(1) << std::endl;
        append_status(why.c_str());
        gui_zev_goodbye();
        finishRun(status_dialog, true);
        return;
    }
    workerAlive = true;
    substrate::cthread_detach(worker);
    XtAppAddTimeOut(app_context, kYieldPeriodMs, status_yield, nullptr);
    XtAppAddWorkProc(app_context, handOverWhenIdle, nullptr);
    substrate::pthread_yield(nullptr);
}

void display_status_dialog() {
    std::string installing = std::string("Installing ") + kProductName + "...";
    XmString message = XmStringCopy(string_setup(installing.c_str()));
    XmString title = localized(kDialogTitle);
    Arg args[2];
    XtSetArg(args[0], XmNmessageString, message);
    XtSetArg(args[1], XmNdialogTitle, title);
    status_dialog = XmCreateWorkingDialog(top, const_cast<char*>("Status"), args, 2);
    XmStringFree(title);
    XtAddCallback(status_dialog, XmNokCallback, status_ok_cb, status_dialog);
    XtAddCallback(status_dialog, XmNdestroyCallback, forgetStatusDialog, nullptr);
    Widget shell = XtParent(status_dialog);
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    on_window_close(shell, statusDialogClosed, status_dialog);

    Arg textArgs[6];
    Cardinal n = set_reading_text_args(textArgs);
    XtSetArg(textArgs[n], XmNcolumns, kTranscriptColumns);
    ++n;
    XtSetArg(textArgs[n], XmNrows, kTranscriptRows);
    ++n;
    XtSetArg(textArgs[n], XmNscrollHorizontal, False);
    ++n;
    status_text = XmCreateScrolledText(status_dialog, const_cast<char*>("StatusText"), textArgs, n);
    transcriptEndsInDots = false;

    XtDestroyWidget(XmMessageBoxGetChild(status_dialog, XmDIALOG_HELP_BUTTON));
    XtDestroyWidget(XmMessageBoxGetChild(status_dialog, XmDIALOG_CANCEL_BUTTON));
    XtSetSensitive(XmMessageBoxGetChild(status_dialog, XmDIALOG_OK_BUTTON), False);

    XtManageChild(status_text);
    fitTranscript(status_dialog, status_text);
    XtManageChild(status_dialog);

    Display* display = XtDisplay(status_dialog);
    if (!busy_cursor)
        busy_cursor = XCreateFontCursor(display, XC_watch);
    XDefineCursor(display, XtWindow(status_dialog), busy_cursor);

    XmStringFree(message);
    set_status_callback(append_status);
}

int append_status(const char* text) {
    if (!text)
        text = "";
    if (status_text && *text) {
        bool dots = onlyDots(text);
        if (transcriptEndsInDots && !dots && text[0] != '\n' && !isProgressMark(text))
            insertAtEnd("\n");
        transcriptEndsInDots = dots;
        insertAtEnd(text);
        XmTextShowPosition(status_text, XmTextGetLastPosition(status_text));
    }
    substrate::pthread_yield(nullptr);
    return 0;
}

void status_yield(XtPointer, XtIntervalId*) {
    substrate::pthread_yield(nullptr);
    if (doing_it == 1)
        XtAppAddTimeOut(app_context, kYieldPeriodMs, status_yield, nullptr);
}

void* gui_doit_thread(void*) {
    doing_it = 1;
    const char* message = nullptr;
    gui_zev_install_doit(&message);
    bool failed = !message || std::strcmp(message, kClosingText) != 0;
    if (message)
        append_status(message);
    doing_it = 0;
    gui_zev_goodbye();
    finishRun(status_dialog, failed);
    workerAlive = false;
    return nullptr;
}

void status_ok_cb(Widget, XtPointer client, XtPointer) {
    Widget dialog = static_cast<Widget>(client);
    forgetStatusDialog(dialog, nullptr, nullptr);
    XtDestroyWidget(XtParent(dialog));
    // "Install & Close" ends the program once no installation is running or waiting for its
    // confirmation (whose goodbye step has still to run); otherwise the dialog only goes away.
    if (kill_server_dialog == 1 && !workerAlive && waitingConfirmations == 0)
        die(top, app_context);
}

bool installation_running() {
    return workerAlive;
}

bool confirmation_waiting() {
    return waitingConfirmations > 0;
}

bool last_run_failed() {
    return lastRunFailed;
}

int program_exit_status() {
    return lastRunFailed ? 1 : 0;
}

void mySleep(int) {}

void pollPassHook() {
    substrate::pthread_yield(nullptr);
}
