// widgets/Invis.cpp: the Invis hidden-entry widget. What is typed is kept in an owned buffer
// that is exactly as long as the value; every change allocates a new buffer and wipes the old
// one before freeing it, so no copy of the secret is left behind in freed memory. The redraw
// shows only the number of characters (one hollow box each), never the characters.
#include "widgets/InvisP.h"

#include "widgets/MyMalloc.h"

#include <Xm/DrawP.h>
#include <Xm/ManagerP.h>

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- Resources

#define Offset(field) XtOffsetOf(InvisRec, invis.field)
// Defaults are no font list and no value, which Initialize turns into the default text render
// table and an empty string. The columns default of 20 sets the width.
static XtResource resources[] = {
    {(String)XtNfontList, (String)XtCFontList, (String)XmRFontList, sizeof(XmFontList),
     Offset(fontList), (String)XmRImmediate, (XtPointer) nullptr},
    {(String)XtNvalue, (String)XtCValue, (String)XmRString, sizeof(String), Offset(value),
     (String)XmRImmediate, (XtPointer) nullptr},
    {(String)XtNcolumns, (String)XtCColumns, (String)XmRInt, sizeof(int), Offset(columns),
     (String)XmRImmediate, (XtPointer)20},
    {(String)XtNvalueChangedCallback, (String)XmCCallback, (String)XmRCallback,
     sizeof(XtCallbackList), Offset(valueChangedCallback), (String)XmRCallback,
     (XtPointer) nullptr},
    {(String)XtNactivateCallback, (String)XmCCallback, (String)XmRCallback, sizeof(XtCallbackList),
     Offset(activateCallback), (String)XmRCallback, (XtPointer) nullptr},
};
#undef Offset

// ---------------------------------------------------------------- Actions and translations

static void Here(Widget w, XEvent* event, String* params, Cardinal* numParams);
static void Key(Widget w, XEvent* event, String* params, Cardinal* numParams);
static void EraseToLineBegin(Widget w, XEvent* event, String* params, Cardinal* numParams);
static void Delete(Widget w, XEvent* event, String* params, Cardinal* numParams);
static void Activate(Widget w, XEvent* event, String* params, Cardinal* numParams);

// Only these five actions are the widget's own. Key is bound to the last entry of the table and
// takes every key press not matched earlier.
static XtActionsRec actions[] = {
    {(String) "Here", Here},
    {(String) "Key", Key},
    {(String) "EraseToLineBegin", EraseToLineBegin},
    {(String) "Delete", Delete},
    {(String) "Activate", Activate},
};

// The Primitive* actions are XmPrimitive's own, found by name in the superclass's table.
static char translations[] = "<BtnDown>: Here()\n"
                             "Ctrl<Key>u: EraseToLineBegin()\n"
                             "<Key>osfActivate: Activate()\n"
                             "<Key>Return: Activate()\n"
                             "<Key>osfHelp: PrimitiveHelp()\n"
                             "Shift ~Meta ~Alt <Key>Tab: PrimitivePrevTabGroup()\n"
                             "~Meta ~Alt <Key>Tab: PrimitiveNextTabGroup()\n"
                             "<FocusIn>: PrimitiveFocusIn()\n"
                             "<FocusOut>: PrimitiveFocusOut()\n"
                             "<Unmap>: PrimitiveUnmap()\n"
                             "<Key>osfDelete: Delete()\n"
                             "<Key>osfBackSpace: Delete()\n"
                             "<Key>: Key()";

// ---------------------------------------------------------------- Class Methods

static void ClassInitialize();
static void Initialize(Widget request, Widget nw, ArgList args, Cardinal* numArgs);
static void Destroy(Widget w);
static void Redisplay(Widget w, XEvent* event, Region region);
static Boolean SetValues(Widget old, Widget request, Widget nw, ArgList args, Cardinal* numArgs);
static void BorderHighlight(Widget w);
static void BorderUnhighlight(Widget w);

// The record hooks the widget into XmPrimitive. border_highlight and border_unhighlight start and
// stop the blinking bar. With no query_geometry, the size comes only from ImposeSize.
InvisClassRec invisClassRec = {
    {
        /* superclass */ (WidgetClass)&xmPrimitiveClassRec,
        /* class_name */ (String) "Invis",
        /* widget_size */ sizeof(InvisRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressSeries | XtExposeGraphicsExposeMerged,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ XtInheritResize,
        /* expose */ Redisplay,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ XtInheritAcceptFocus,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ translations,
        /* query_geometry */ nullptr,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* border_highlight */ BorderHighlight,
        /* border_unhighlight */ BorderUnhighlight,
        /* translations */ nullptr,
        /* arm_and_activate */ nullptr,
        /* syn_resources */ nullptr,
        /* num_syn_resources */ 0,
        /* extension */ nullptr,
    },
    {
        /* extension */ nullptr,
    },
};

WidgetClass invisWidgetClass = (WidgetClass)&invisClassRec;

// ---------------------------------------------------------------- Prototypes

static void Redraw(InvisWidget iw);
static void Blink(XtPointer clientData, XtIntervalId* id);
static void MakeGCs(InvisWidget iw);
static void ReleaseGCs(InvisWidget iw);
static void MeasureCell(InvisWidget iw);
static void ImposeSize(InvisWidget iw);
static XmFontList CopyFontList(InvisWidget iw, XmFontList given);
static char* CopyValue(const char* given);
static void ReplaceValue(InvisWidget iw, char* replacement);

// The bar changes phase every 500 ms.
static const unsigned long blinkMilliseconds = 500;

// ---------------------------------------------------------------- Initialization

static void ClassInitialize() {}

// Resources arrive as the caller's pointers, so the font list and value are replaced by owned
// copies first. MeasureCell needs the copied font list, and ImposeSize needs the cell size that
// MeasureCell sets, so the order matters.
static void Initialize(Widget, Widget nw, ArgList, Cardinal*) {
    InvisWidget iw = (InvisWidget)nw;
    // blinkTimer 0 means no timer is pending. cursorPhase 0 keeps the bar hidden until the widget
    // is highlighted.
    iw->invis.blinkTimer = 0;
    iw->invis.cursorPhase = 0;
    iw->invis.cursorEnabled = 1;
    iw->invis.fontList = CopyFontList(iw, iw->invis.fontList);
    iw->invis.value = CopyValue(iw->invis.value);
    MeasureCell(iw);
    MakeGCs(iw);
    ImposeSize(iw);
}

// The timer is removed first so Blink cannot run on a destroyed widget. The value is then wiped
// and freed through ReplaceValue with a null replacement.
static void Destroy(Widget w) {
    InvisWidget iw = (InvisWidget)w;
    if (iw->invis.blinkTimer)
        XtRemoveTimeOut(iw->invis.blinkTimer);
    iw->invis.blinkTimer = 0;
    ReleaseGCs(iw);
    ReplaceValue(iw, nullptr);
    XmFontListFree(iw->invis.fontList);
    iw->invis.fontList = nullptr;
}

// ---------------------------------------------------------------- Implementation

static int margin(InvisWidget iw) {
    // Drawing starts this far in from each edge: shadow plus highlight plus a 5-pixel gap. With a
    // shadow of 2 and a highlight of 1 the margin is 8.
    return iw->primitive.shadow_thickness + iw->primitive.highlight_thickness + 5;
}

// A null font list means the widget's default text render table. Either way a copy is kept, to be
// freed in Destroy or SetValues.
static XmFontList CopyFontList(InvisWidget iw, XmFontList given) {
    if (!given)
        given = XmeGetDefaultRenderTable((Widget)iw, XmTEXT_FONTLIST);
    return XmFontListCopy(given);
}

// A null value becomes an empty string. The copy is exactly strlen + 1 bytes, which ReplaceValue
// relies on when it wipes.
static char* CopyValue(const char* given) {
    if (!given)
        given = "";
    size_t size = std::strlen(given) + 1;
    char* copy = static_cast<char*>(MyMalloc(static_cast<int>(size)));
    std::memcpy(copy, given, size);
    return copy;
}

// Wipes and frees the current value and takes replacement (owned) in its place.
static void ReplaceValue(InvisWidget iw, char* replacement) {
    // The wipe length comes from strlen, so it covers the whole buffer only because every buffer
    // is made exactly as long as its string.
    char* old = iw->invis.value;
    if (old)
        MyFreeWiped(old, static_cast<int>(std::strlen(old) + 1));
    iw->invis.value = replacement;
}

static void MeasureCell(InvisWidget iw) {
    // One cell is the extent of "X" in the font list; every character, whatever it is, is shown as
    // a box of this size.
    XmString x = XmStringCreateLocalized((String) "X");
    Dimension width = 0, height = 0;
    XmStringExtent(iw->invis.fontList, x, &width, &height);
    XmStringFree(x);
    iw->invis.cellWidth = width;
    iw->invis.cellHeight = height;
}

static void ImposeSize(InvisWidget iw) {
    int m = margin(iw);
    // Example: with 8-pixel cells, 20 columns and a margin of 8, the width is 160 + 16 - 1 = 175.
    // With a 13-pixel cell height, the height is 13 + 16 = 29. Both are clamped to 1..32767.
    int width = iw->invis.cellWidth * iw->invis.columns + 2 * m - 1;
    int height = iw->invis.cellHeight + 2 * m;
    iw->core.width = static_cast<Dimension>(std::clamp(width, 1, 0x7fff));
    iw->core.height = static_cast<Dimension>(std::clamp(height, 1, 0x7fff));
}

static void MakeGCs(InvisWidget iw) {
    Widget w = (Widget)iw;
    // A 4 by 4 stipple for the insensitive look. insensitiveGC paints the background colour only
    // where the stipple is set, over the finished drawing.
    static const char checkerboard[] = {0x05, 0x0a, 0x05, 0x0a};
    iw->invis.insensitiveStipple =
        XCreateBitmapFromData(XtDisplay(w), RootWindowOfScreen(XtScreen(w)), checkerboard, 4, 4);
    XGCValues values;
    values.foreground = iw->core.background_pixel;
    values.fill_style = FillStippled;
    values.stipple = iw->invis.insensitiveStipple;
    iw->invis.insensitiveGC = XtGetGC(w, GCForeground | GCFillStyle | GCStipple, &values);

    // The redraw changes this GC's clip, so it must not be one that other widgets share.
    values.foreground = iw->primitive.foreground;
    // XtAllocateGC with the clip fields marked as changeable gives a GC whose clip may be set
    // later; Redraw sets and clears it on each call.
    iw->invis.boxGC =
        XtAllocateGC(w, 0, GCForeground, &values, GCClipMask | GCClipXOrigin | GCClipYOrigin, 0);
}

// Each handle is reset after release, so a later call, from SetValues or Destroy, releases nothing
// twice.
static void ReleaseGCs(InvisWidget iw) {
    Widget w = (Widget)iw;
    if (iw->invis.insensitiveGC)
        XtReleaseGC(w, iw->invis.insensitiveGC);
    if (iw->invis.boxGC)
        XtReleaseGC(w, iw->invis.boxGC);
    if (iw->invis.insensitiveStipple)
        XFreePixmap(XtDisplay(w), iw->invis.insensitiveStipple);
    iw->invis.insensitiveGC = nullptr;
    iw->invis.boxGC = nullptr;
    iw->invis.insensitiveStipple = None;
}

// Draws the boxes, the bar, the sunken shadow, the highlight and, when insensitive, the grey.
// Called by expose and directly by the actions and the blink timer.
static void Redraw(InvisWidget iw) {
    Widget w = (Widget)iw;
    // Nothing is drawn before the window exists; the actions call this without checking.
    if (!XtIsRealized(w))
        return;
    Display* display = XtDisplay(w);
    Window window = XtWindow(w);
    int width = iw->core.width;
    int height = iw->core.height;
    int m = margin(iw);
    int cellWidth = iw->invis.cellWidth;
    int cellHeight = iw->invis.cellHeight;
    GC box = iw->invis.boxGC;

    XRectangle inner;
    inner.x = static_cast<short>(m);
    inner.y = static_cast<short>(m);
    inner.width = static_cast<unsigned short>(std::max(width - 2 * m, 0));
    inner.height = static_cast<unsigned short>(std::max(height - 2 * m, 0));
    // The clip keeps boxes and bar inside the margins. XClearArea ignores the GC, so the clears
    // below are bounded by their own coordinates instead.
    XSetClipRectangles(display, box, 0, 0, &inner, 1, Unsorted);

    // Boxes past the inner area are clipped away; they are not drawn at all, so that long
    // values keep the coordinates within the protocol's 16 bits.
    long length = static_cast<long>(std::strlen(iw->invis.value));
    // Only boxes that start inside the inner area are drawn. An inner width of 159 with 8-pixel
    // cells gives 19 + 1 = 20, so a 50-character value draws 20 boxes.
    long visible = cellWidth > 0 ? std::min<long>(length, (width - 2 * m) / cellWidth + 1) : 0;
    bool barShown = iw->invis.cursorPhase == 1 && iw->invis.cursorEnabled == 1;
    // When the value has more characters than boxes drawn, the bar's place lies beyond the visible
    // area, so the bar and the clear after it are skipped.
    bool barInside = length <= visible;
    int barX = m + static_cast<int>(visible) * cellWidth;

    if (cellHeight > 0) {
        // With the bar hidden, the one-pixel column where it would stand is cleared, which removes
        // a bar drawn by an earlier call.
        if (!barShown && barInside && barX < width)
            XClearArea(display, window, barX, m, 1, cellHeight, False);
        // Each box is two pixels narrower than its cell, leaving a gap between neighbours.
        for (long i = 0; i < visible; ++i)
            XDrawRectangle(display, window, box, m + static_cast<int>(i) * cellWidth, m,
                           std::max(cellWidth - 2, 0), cellHeight - 1);
        // Clears from the bar's place to the right margin. This erases boxes left over from a
        // longer value after Delete or EraseToLineBegin.
        if (barInside && width - m - barX > 0)
            XClearArea(display, window, barX, m, width - m - barX, cellHeight, False);
        // The bar is drawn only in phase 1 with the cursor enabled.
        if (barShown && barInside)
            XDrawLine(display, window, box, barX, m, barX, m + cellHeight - 1);
    }

    Dimension ht = iw->primitive.highlight_thickness;
    // The bottom and top shadow GCs are swapped, so XmSHADOW_OUT gives the sunken look. The shadow
    // is skipped when the widget is too small to hold the highlight on both sides.
    if (width > 2 * ht && height > 2 * ht)
        XmeDrawShadows(display, window, iw->primitive.bottom_shadow_GC, iw->primitive.top_shadow_GC,
                       ht, ht, width - 2 * ht, height - 2 * ht, iw->primitive.shadow_thickness,
                       XmSHADOW_OUT);
    if (iw->primitive.highlighted)
        XmeDrawHighlight(display, window, iw->primitive.highlight_GC, 0, 0, width, height, ht);
    else
        XmeClearBorder(display, window, 0, 0, width, height, ht);
    // The grey goes over everything drawn before it, so it must stay the last drawing step.
    if (!XtIsSensitive(w))
        XFillRectangle(display, window, iw->invis.insensitiveGC, 0, 0, width, height);

    // The clip is removed again so the GC holds no clip between calls.
    XSetClipMask(display, box, None);
}

static void Redisplay(Widget w, XEvent*, Region) {
    Redraw((InvisWidget)w);
}

// Each tick flips the phase, redraws and arms the next tick. The new id is kept so Destroy and
// BorderUnhighlight can remove the timer.
static void Blink(XtPointer clientData, XtIntervalId*) {
    InvisWidget iw = (InvisWidget)clientData;
    iw->invis.cursorPhase = 1 - iw->invis.cursorPhase;
    Redraw(iw);
    iw->invis.blinkTimer =
        XtAppAddTimeOut(XtWidgetToApplicationContext((Widget)iw), blinkMilliseconds, Blink, iw);
}

static void BorderHighlight(Widget w) {
    InvisWidget iw = (InvisWidget)w;
    if (iw->invis.blinkTimer)
        XtRemoveTimeOut(iw->invis.blinkTimer);
    // Any pending timer is removed first so only one chain of ticks runs. Phase 1 shows the bar at
    // once.
    iw->invis.cursorPhase = 1;
    iw->invis.blinkTimer =
        XtAppAddTimeOut(XtWidgetToApplicationContext(w), blinkMilliseconds, Blink, iw);
    iw->primitive.highlighted = True;
    iw->primitive.highlight_drawn = True;
    Redraw(iw);
}

static void BorderUnhighlight(Widget w) {
    InvisWidget iw = (InvisWidget)w;
    if (iw->invis.blinkTimer)
        XtRemoveTimeOut(iw->invis.blinkTimer);
    iw->invis.blinkTimer = 0;
    // With no timer and phase 0, the bar stays hidden until the next highlight.
    iw->invis.cursorPhase = 0;
    iw->primitive.highlighted = False;
    iw->primitive.highlight_drawn = False;
    Redraw(iw);
}

// Redraws around a change of the value: the bar is erased at the old end and drawn at the new.
template <typename Change> static void ChangeValue(InvisWidget iw, Change change) {
    // cursorEnabled 0 makes the first redraw erase the bar at the old end. After the change, the
    // second redraw draws the bar at the new end when in phase 1. valueChangedCallback runs last,
    // with null call data.
    iw->invis.cursorEnabled = 0;
    Redraw(iw);
    change();
    iw->invis.cursorEnabled = 1;
    Redraw(iw);
    XtCallCallbackList((Widget)iw, iw->invis.valueChangedCallback, nullptr);
}

static void Here(Widget w, XEvent*, String*, Cardinal*) {
    // A button press asks for keyboard focus for this widget.
    XmProcessTraversal(w, XmTRAVERSE_CURRENT);
}

static void Key(Widget w, XEvent* event, String*, Cardinal*) {
    InvisWidget iw = (InvisWidget)w;
    // Called without a key event, the action does nothing.
    if (!event || (event->type != KeyPress && event->type != KeyRelease))
        return;
    char text[256];
    KeySym keysym;
    // Only the first looked-up character is kept. The lookup buffer is wiped at once, so the typed
    // text does not stay on the stack.
    int count = XLookupString(&event->xkey, text, sizeof text, &keysym, nullptr);
    char typed = text[0];
    explicit_bzero(text, sizeof text);
    // Only a single printable ASCII character, 32 to 126, is added; keys yielding no character or
    // several change nothing.
    if (count != 1 || typed < 32 || typed > 126)
        return;
    ChangeValue(iw, [iw, typed] {
        size_t length = std::strlen(iw->invis.value);
        // The new buffer is one byte longer: for a 3-character value it has 5 bytes, holding the
        // copied 3, the typed character and the terminator.
        char* grown = static_cast<char*>(MyMalloc(static_cast<int>(length + 2)));
        std::memcpy(grown, iw->invis.value, length);
        grown[length] = typed;
        grown[length + 1] = '\0';
        ReplaceValue(iw, grown);
    });
}

static void Delete(Widget w, XEvent*, String*, Cardinal*) {
    InvisWidget iw = (InvisWidget)w;
    size_t length = std::strlen(iw->invis.value);
    // An empty value is left alone, so no callback is called.
    if (length == 0)
        return;
    ChangeValue(iw, [iw, length] {
        // length bytes hold the first length - 1 characters and the terminator.
        char* shrunk = static_cast<char*>(MyMalloc(static_cast<int>(length)));
        std::memcpy(shrunk, iw->invis.value, length - 1);
        shrunk[length - 1] = '\0';
        ReplaceValue(iw, shrunk);
    });
}

static void EraseToLineBegin(Widget w, XEvent*, String*, Cardinal*) {
    InvisWidget iw = (InvisWidget)w;
    // The value is replaced by a fresh empty string even when it is already empty, so the callback
    // is called in every case.
    ChangeValue(iw, [iw] { ReplaceValue(iw, CopyValue("")); });
}

// activateCallback, then the enclosing bulletin board's default button.
static void Activate(Widget w, XEvent* event, String* params, Cardinal* numParams) {
    InvisWidget iw = (InvisWidget)w;
    XmAnyCallbackStruct data;
    data.reason = XmCR_ACTIVATE;
    data.event = event;
    // activateCallback receives reason XmCR_ACTIVATE and the triggering event.
    XtCallCallbackList(w, iw->invis.activateCallback, &data);

    Widget parent = XtParent(w);
    // Only a manager parent with a parent_process method is asked. XmPARENT_ACTIVATE lets a
    // bulletin board activate its default button.
    if (!parent || !XmIsManager(parent))
        return;
    XmParentProcessProc process =
        ((XmManagerWidgetClass)XtClass(parent))->manager_class.parent_process;
    if (!process)
        return;
    XmParentProcessDataRec request;
    request.input_action.process_type = XmINPUT_ACTION;
    request.input_action.event = event;
    request.input_action.action = XmPARENT_ACTIVATE;
    request.input_action.params = params;
    request.input_action.num_params = numParams;
    process(parent, &request);
}

// Both the widget's own sensitivity and that of its ancestors count.
static bool effectivelySensitive(Widget w) {
    return w->core.sensitive && w->core.ancestor_sensitive;
}

static Boolean SetValues(Widget old, Widget, Widget nw, ArgList, Cardinal*) {
    InvisWidget oldIw = (InvisWidget)old;
    InvisWidget iw = (InvisWidget)nw;
    Boolean redisplay = False;

    // On a new font list, the old owned copy is freed, the new one is copied and the cell is
    // measured again; ImposeSize below turns the new cell into a new size.
    bool fontChanged = iw->invis.fontList != oldIw->invis.fontList;
    if (fontChanged) {
        XmFontListFree(oldIw->invis.fontList);
        iw->invis.fontList = CopyFontList(iw, iw->invis.fontList);
        MeasureCell(iw);
    }
    // The GCs hold the foreground and background colours; they are rebuilt when either colour or
    // the font list changes.
    if (fontChanged || iw->primitive.foreground != oldIw->primitive.foreground ||
        iw->core.background_pixel != oldIw->core.background_pixel) {
        ReleaseGCs(iw);
        MakeGCs(iw);
        redisplay = True;
    }
    // Xt has put the caller's pointer into the new widget. The old owned pointer is put back so
    // that ReplaceValue wipes and frees it, and the copy takes its place.
    if (iw->invis.value != oldIw->invis.value) {
        char* copy = CopyValue(iw->invis.value);
        iw->invis.value = oldIw->invis.value;
        ReplaceValue(iw, copy);
        redisplay = True;
    }
    // The size is imposed on every call, so a requested width or height is replaced by the one the
    // cell size and columns give.
    ImposeSize(iw);
    // A change of effective sensitivity also needs a redraw, to add or remove the grey.
    return redisplay || effectivelySensitive(nw) != effectivelySensitive(old);
}
