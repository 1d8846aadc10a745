// widgets/Layout.cpp: the Layout manager widget. Layout answers the toolkit for everything a
// manager must (children's sizes, requests to its own parent, child geometry requests, resize,
// the frame, resource changes) and asks its class only to measure (preferred_size) and to place
// (do_layout). Sizes flow through the children's constraint records: LayoutQueryChildren reads
// what each child wants, the class procedures compute, LayoutConfigureChildren applies.
#include "widgets/LayoutP.h"

#include <Xm/DrawP.h>
#include <Xm/Label.h>

#include <algorithm>

// ---------------------------------------------------------------- Resources

#define Offset(field) XtOffsetOf(LayoutRec, field)
// width and height default to 1 because a window cannot be empty. titleAlignment is a plain int
// compared with the LayoutTitle* constants. Any other value gets no title inset, and its title
// goes at the top with x = left inset + 5.
static XtResource resources[] = {
    {(String)XtNtitleAlignment, (String)XtCTitleAlignment, (String)XmRInt, sizeof(int),
     Offset(layout.titleAlignment), (String)XmRImmediate, (XtPointer)LayoutTitleTopLeft},
    {(String)XtNlabelString, (String)XtCLabelString, (String)XmRXmString, sizeof(XmString),
     Offset(layout.labelString), (String)XmRImmediate, (XtPointer) nullptr},
    {(String)XtNlabelPixmap, (String)XtCLabelPixmap, (String)XmRPixmap, sizeof(Pixmap),
     Offset(layout.labelPixmap), (String)XmRImmediate, (XtPointer)XmUNSPECIFIED_PIXMAP},
    {(String)XtNlabelInsensitivePixmap, (String)XtCLabelInsensitivePixmap, (String)XmRPixmap,
     sizeof(Pixmap), Offset(layout.labelInsensitivePixmap), (String)XmRImmediate,
     (XtPointer)XmUNSPECIFIED_PIXMAP},
    {(String)XtNlabelType, (String)XtCLabelType, (String)XmRInt, sizeof(int),
     Offset(layout.labelType), (String)XmRImmediate, (XtPointer)XmSTRING},
    {(String)XtNfontList, (String)XtCFontList, (String)XmRFontList, sizeof(XmFontList),
     Offset(layout.fontList), (String)XmRImmediate, (XtPointer) nullptr},
    {(String)XtNallowResizeWidth, (String)XtCAllowResizeWidth, (String)XmRBoolean, sizeof(Boolean),
     Offset(layout.allowResizeWidth), (String)XmRImmediate, (XtPointer)True},
    {(String)XtNallowResizeHeight, (String)XtCAllowResizeHeight, (String)XmRBoolean,
     sizeof(Boolean), Offset(layout.allowResizeHeight), (String)XmRImmediate, (XtPointer)True},
    {(String)XmNwidth, (String)XmCWidth, (String)XmRDimension, sizeof(Dimension),
     Offset(core.width), (String)XmRImmediate, (XtPointer)1},
    {(String)XmNheight, (String)XmCHeight, (String)XmRDimension, sizeof(Dimension),
     Offset(core.height), (String)XmRImmediate, (XtPointer)1},
    {(String)XtNdrawShadow, (String)XtCDrawShadow, (String)XmRBoolean, sizeof(Boolean),
     Offset(layout.drawShadow), (String)XmRImmediate, (XtPointer)False},
};
#undef Offset

#define Offset(field) XtOffsetOf(LayoutConstraintRec, layout.field)
// childMinWidth and childMinHeight act as floors in LayoutConfigureChildren, LayoutChildWidth and
// LayoutChildHeight. preferredSizeTrusted makes LayoutQueryChildren ask the child's query_geometry
// instead of taking its requested or current size.
static XtResource constraintResources[] = {
    {(String)XtNchildMinWidth, (String)XtCChildMinWidth, (String)XmRInt, sizeof(int),
     Offset(childMinWidth), (String)XmRImmediate, (XtPointer)1},
    {(String)XtNchildMinHeight, (String)XtCChildMinHeight, (String)XmRInt, sizeof(int),
     Offset(childMinHeight), (String)XmRImmediate, (XtPointer)1},
    {(String)XtNpreferredSizeTrusted, (String)XtCPreferredSizeTrusted, (String)XmRBoolean,
     sizeof(Boolean), Offset(preferredSizeTrusted), (String)XmRImmediate, (XtPointer)False},
};
#undef Offset

// ---------------------------------------------------------------- Class Methods

static void ClassPartInitialize(WidgetClass wc);
static void Initialize(Widget request, Widget nw, ArgList args, Cardinal* numArgs);
static void Destroy(Widget w);
static void Resize(Widget w);
static void Redisplay(Widget w, XEvent* event, Region region);
static Boolean SetValues(Widget old, Widget request, Widget nw, ArgList args, Cardinal* numArgs);
static XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry* proposed,
                                      XtWidgetGeometry* preferred);
static XtGeometryResult GeometryManager(Widget child, XtWidgetGeometry* request,
                                        XtWidgetGeometry* reply);
static void ChangeManaged(Widget w);
static void ConstraintInitialize(Widget request, Widget nw, ArgList args, Cardinal* numArgs);

// The class record builds on XmBulletinBoard. A plain Layout has no preferred_size or do_layout,
// so it keeps its current size (widened only for the title) and places only the title. Subclasses
// supply their own procedures or the XtInherit sentinels that ClassPartInitialize resolves.
LayoutClassRec layoutClassRec = {
    {
        /* superclass */ (WidgetClass)&xmBulletinBoardClassRec,
        /* class_name */ (String) "Layout",
        /* widget_size */ sizeof(LayoutRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ ClassPartInitialize,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMaximal,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ Redisplay,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ XtInheritAcceptFocus,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ XtInheritTranslations,
        /* query_geometry */ QueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ GeometryManager,
        /* change_managed */ ChangeManaged,
        /* insert_child */ XtInheritInsertChild,
        /* delete_child */ XtInheritDeleteChild,
        /* extension */ nullptr,
    },
    {
        /* resources */ constraintResources,
        /* num_resources */ XtNumber(constraintResources),
        /* constraint_size */ sizeof(LayoutConstraintRec),
        /* initialize */ ConstraintInitialize,
        /* destroy */ nullptr,
        /* set_values */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* translations */ XtInheritTranslations,
        /* syn_resources */ nullptr,
        /* num_syn_resources */ 0,
        /* syn_constraint_resources */ nullptr,
        /* num_syn_constraint_resources */ 0,
        /* parent_process */ XmInheritParentProcess,
        /* extension */ nullptr,
    },
    {
        /* always_install_accelerators */ False,
        /* geo_matrix_create */ nullptr,
        /* focus_moved_proc */ XmInheritFocusMovedProc,
        /* extension */ nullptr,
    },
    {
        /* preferred_size */ nullptr,
        /* do_layout */ nullptr,
        /* extension */ nullptr,
    },
};

WidgetClass layoutWidgetClass = (WidgetClass)&layoutClassRec;

// ---------------------------------------------------------------- Prototypes

static void LayoutQueryChildren(LayoutWidget lw);
static void LayoutConfigureChildren(LayoutWidget lw, Widget requester);
static void LayoutPreferredSize(LayoutWidget lw, Dimension* width, Dimension* height);
static void LayoutPositionTitle(LayoutWidget lw, Dimension width, Dimension height);
static void LayoutComputeInsets(LayoutWidget lw, Boolean titleShown);
static Cardinal LayoutTitleArgs(LayoutWidget lw, Arg* args, Boolean* shown);
static void LayoutRequestSize(LayoutWidget lw, Dimension width, Dimension height);

// ---------------------------------------------------------------- Initialization

static void ClassPartInitialize(WidgetClass wc) {
    // The toolkit initializes a superclass's class part before its subclasses. So the superclass's
    // procedure copied here is already resolved, and a chain of inheriting subclasses all end with
    // the nearest real procedure, or null.
    LayoutWidgetClass lc = (LayoutWidgetClass)wc;
    // The Layout record itself is skipped: its superclass has no layout_class part to copy from.
    if (wc == layoutWidgetClass)
        return;
    LayoutWidgetClass super = (LayoutWidgetClass)wc->core_class.superclass;
    if (lc->layout_class.preferred_size == XtInheritPreferredSize)
        lc->layout_class.preferred_size = super->layout_class.preferred_size;
    if (lc->layout_class.do_layout == XtInheritDoLayout)
        lc->layout_class.do_layout = super->layout_class.do_layout;
}

// While initializing is set, LayoutRequestSize writes core.width and core.height directly instead
// of making a geometry request.
static void Initialize(Widget, Widget nw, ArgList, Cardinal*) {
    LayoutWidget lw = (LayoutWidget)nw;
    lw->layout.inSetValues = 0;
    lw->layout.initializing = 1;
    lw->layout.title = nullptr;
    // The widget keeps its own copy; Destroy and SetValues free it.
    if (lw->layout.labelString)
        lw->layout.labelString = XmStringCopy(lw->layout.labelString);

    // Ten is enough: at most three title args, plus fontList, foreground, background and two
    // margins, which makes eight.
    Arg args[10];
    Boolean shown;
    Cardinal n = LayoutTitleArgs(lw, args, &shown);
    if (lw->layout.fontList) {
        XtSetArg(args[n], XmNfontList, lw->layout.fontList);
        ++n;
    }
    XtSetArg(args[n], XmNforeground, lw->manager.foreground);
    ++n;
    XtSetArg(args[n], XmNbackground, lw->core.background_pixel);
    ++n;
    // With the frame drawn, the title gets 5-pixel margins. These also enlarge the inset that
    // LayoutComputeInsets takes from the title's size.
    if (lw->layout.drawShadow) {
        XtSetArg(args[n], XmNmarginWidth, 5);
        ++n;
        XtSetArg(args[n], XmNmarginHeight, 5);
        ++n;
    }
    // The title label is always created, even with nothing to show, so SetValues can later manage
    // or unmanage it instead of creating it.
    lw->layout.title = XtCreateWidget(LayoutTitleName, xmLabelWidgetClass, nw, args, n);

    // The insets use the size the label has right after creation, before any layout has changed
    // it.
    LayoutComputeInsets(lw, shown);
    if (shown)
        XtManageChild(lw->layout.title);
    lw->layout.initializing = 0;
}

// A new child starts with no recorded request. ChangeManaged stores its current size as the first
// one.
static void ConstraintInitialize(Widget, Widget nw, ArgList, Cardinal*) {
    LayoutConstraintPart* c = LayoutConstraint(nw);
    c->widthRequested = False;
    c->heightRequested = False;
}

// The title child is destroyed by the toolkit with the other children; only the label string copy
// is owned here.
static void Destroy(Widget w) {
    LayoutWidget lw = (LayoutWidget)w;
    if (lw->layout.labelString)
        XmStringFree(lw->layout.labelString);
    lw->layout.labelString = nullptr;
}

// ---------------------------------------------------------------- Implementation

static bool isTitle(LayoutWidget lw, Widget child) {
    return child == lw->layout.title;
}

// The label type and its pixmaps or string for the title; *shown tells whether there is one.
static Cardinal LayoutTitleArgs(LayoutWidget lw, Arg* args, Boolean* shown) {
    // At most three args are written, so the caller's array needs room for that many. XmPIXMAP
    // wins even when a label string is set. A string title is shown only when labelString is
    // non-null; otherwise n is 0 and *shown is False.
    Cardinal n = 0;
    *shown = False;
    if (lw->layout.labelType == XmPIXMAP) {
        XtSetArg(args[n], XmNlabelType, XmPIXMAP);
        ++n;
        XtSetArg(args[n], XmNlabelPixmap, lw->layout.labelPixmap);
        ++n;
        XtSetArg(args[n], XmNlabelInsensitivePixmap, lw->layout.labelInsensitivePixmap);
        ++n;
        *shown = True;
    } else if (lw->layout.labelString) {
        XtSetArg(args[n], XmNlabelType, XmSTRING);
        ++n;
        XtSetArg(args[n], XmNlabelString, lw->layout.labelString);
        ++n;
        *shown = True;
    }
    return n;
}

// The base inset is 2 with the frame (room for the groove), else 0. The title's side is replaced
// by the title's full height or width, not added to it. For example, with drawShadow and a
// 20-pixel-high top title, topInset is 20 and the other three are 2.
static void LayoutComputeInsets(LayoutWidget lw, Boolean titleShown) {
    int inset = lw->layout.drawShadow ? 2 : 0;
    lw->layout.topInset = lw->layout.bottomInset = inset;
    lw->layout.leftInset = lw->layout.rightInset = inset;
    if (!titleShown)
        return;
    Widget title = lw->layout.title;
    switch (lw->layout.titleAlignment) {
    case LayoutTitleTopLeft:
    case LayoutTitleTopCenter:
    case LayoutTitleTopRight:
        lw->layout.topInset = title->core.height;
        break;
    case LayoutTitleRight:
        lw->layout.rightInset = title->core.width;
        break;
    case LayoutTitleBottomRight:
    case LayoutTitleBottomCenter:
    case LayoutTitleBottomLeft:
        lw->layout.bottomInset = title->core.height;
        break;
    case LayoutTitleLeft:
        lw->layout.leftInset = title->core.width;
        break;
    default:
        break;
    }
}

// Reads into every managed child's constraint record its place and the size it wants: the size
// it last asked for (else its current one), or, for a child whose preferred size is trusted,
// its answer to a query proposing that size.
static void LayoutQueryChildren(LayoutWidget lw) {
    // The title is a managed child too, so its record is refreshed here like any other.
    for (Cardinal i = 0; i < lw->composite.num_children; ++i) {
        Widget child = lw->composite.children[i];
        if (!XtIsManaged(child))
            continue;
        LayoutConstraintPart* c = LayoutConstraint(child);
        c->x = child->core.x;
        c->y = child->core.y;
        XtWidgetGeometry answer;
        answer.request_mode = CWWidth | CWHeight;
        // For example, a child that asked for 100 pixels of width but now has a core width of 80
        // is read as 100.
        answer.width = c->widthRequested ? c->requestedWidth : child->core.width;
        answer.height = c->heightRequested ? c->requestedHeight : child->core.height;
        if (c->preferredSizeTrusted) {
            XtWidgetGeometry proposed = answer;
            // The result code is ignored; only the fields the child marks in answer.request_mode
            // are taken. A field it leaves unmarked falls back to the child's current core value,
            // not to its request.
            XtQueryGeometry(child, &proposed, &answer);
        }
        // For an untrusted child, answer still carries CWWidth|CWHeight, so the requested size is
        // used. Its border width is always its current one, because CWBorderWidth is never set for
        // it.
        c->width = (answer.request_mode & CWWidth) ? answer.width : child->core.width;
        c->height = (answer.request_mode & CWHeight) ? answer.height : child->core.height;
        c->borderWidth =
            (answer.request_mode & CWBorderWidth) ? answer.border_width : child->core.border_width;
    }
}

// Gives every managed child the place and size in its constraint record, the size held at
// least at its minimums. The requesting child of a geometry request only gets its fields set:
// the toolkit configures its window as the answer to the request.
static void LayoutConfigureChildren(LayoutWidget lw, Widget requester) {
    // This applies whatever is in the constraint records at the time: LayoutQueryChildren's
    // readings, as changed by do_layout and LayoutPositionTitle.
    for (Cardinal i = 0; i < lw->composite.num_children; ++i) {
        Widget child = lw->composite.children[i];
        if (!XtIsManaged(child))
            continue;
        // For example, a c->width of 50 with a childMinWidth of 80 configures 80, and a c->width
        // of 0 with a minimum of 0 still configures 1.
        LayoutConstraintPart* c = LayoutConstraint(child);
        // A window cannot be empty, whatever the minimums say.
        int width = std::max({c->width, c->childMinWidth, 1});
        int height = std::max({c->height, c->childMinHeight, 1});
        if (child == requester) {
            child->core.x = c->x;
            child->core.y = c->y;
            child->core.width = width;
            child->core.height = height;
            child->core.border_width = c->borderWidth;
        } else {
            XtConfigureWidget(child, c->x, c->y, width, height, c->borderWidth);
        }
    }
}

// Measuring starts from the current size, which preferred_size may replace. The result is then
// widened and heightened to fit the title, and each axis whose allowResize is False is reset to
// the current size. For example, a preferred 80x60 with a 100x20 top title gives 110x60.
static void LayoutPreferredSize(LayoutWidget lw, Dimension* width, Dimension* height) {
    LayoutWidgetClass lc = (LayoutWidgetClass)XtClass((Widget)lw);
    Dimension w = lw->core.width;
    Dimension h = lw->core.height;
    if (lc->layout_class.preferred_size)
        lc->layout_class.preferred_size((Widget)lw, &w, &h);

    Widget title = lw->layout.title;
    if (title && XtIsManaged(title)) {
        LayoutConstraintPart* c = LayoutConstraint(title);
        int align = lw->layout.titleAlignment;
        // LayoutTitleRight, LayoutTitleLeft, and values below 0 or above LayoutTitleLeft count as
        // beside and get no extra width. The other alignments add 10, matching the 5-pixel indent
        // used when placing the title.
        bool beside = align == LayoutTitleRight || align == LayoutTitleLeft || align < 0 ||
                      align > LayoutTitleLeft;
        int titleWidth = c->width + (beside ? 0 : 10);
        w = std::max<int>(w, titleWidth);
        h = std::max<int>(h, c->height);
    }
    if (!lw->layout.allowResizeWidth)
        w = lw->core.width;
    if (!lw->layout.allowResizeHeight)
        h = lw->core.height;
    *width = w;
    *height = h;
}

// do_layout runs first and fills the other children's records for width x height. Then the title's
// record is placed. Nothing is configured here; LayoutConfigureChildren applies the records.
static void LayoutPositionTitle(LayoutWidget lw, Dimension width, Dimension height) {
    LayoutWidgetClass lc = (LayoutWidgetClass)XtClass((Widget)lw);
    if (lc->layout_class.do_layout)
        lc->layout_class.do_layout((Widget)lw, width, height);

    Widget title = lw->layout.title;
    if (!title || !XtIsManaged(title))
        return;
    LayoutConstraintPart* c = LayoutConstraint(title);
    int left = lw->layout.leftInset;
    // room is the free width between the insets. For example, with a width of 200, insets of 2 and
    // a 60-wide title, room is 136: centered x is 70, right-aligned x is 133 and the default x is
    // 7.
    int room = (int)width - lw->layout.rightInset - left - c->width;
    switch (lw->layout.titleAlignment) {
    case LayoutTitleTopCenter:
    case LayoutTitleBottomCenter:
        c->x = left + room / 2;
        break;
    case LayoutTitleTopRight:
    case LayoutTitleBottomRight:
        c->x = left + room - 5;
        break;
    case LayoutTitleRight:
        c->x = (int)width - c->width;
        break;
    case LayoutTitleLeft:
        c->x = 0;
        break;
    default:
        c->x = left + 5;
        break;
    }
    switch (lw->layout.titleAlignment) {
    case LayoutTitleRight:
    case LayoutTitleLeft:
        // Side titles are centered vertically; for example, a height of 100 and a 20-high title
        // give y = 40.
        c->y = ((int)height - c->height) / 2;
        break;
    case LayoutTitleBottomRight:
    case LayoutTitleBottomCenter:
    case LayoutTitleBottomLeft:
        c->y = (int)height - c->height;
        break;
    default:
        c->y = 0;
        break;
    }
}

// Asks the parent for width x height, or takes it directly while initializing. The answer is
// not examined: the widget is laid out in whatever size it then has.
static void LayoutRequestSize(LayoutWidget lw, Dimension width, Dimension height) {
    // A window cannot be empty.
    width = std::max<Dimension>(width, 1);
    // width is clamped the same way just above.
    height = std::max<Dimension>(height, 1);
    // While initializing, there is no geometry request, and the widget takes the size directly.
    if (lw->layout.initializing) {
        lw->core.width = width;
        lw->core.height = height;
        return;
    }
    Dimension oldWidth = lw->core.width;
    Dimension oldHeight = lw->core.height;
    XtWidgetGeometry request;
    request.request_mode = CWWidth | CWHeight;
    request.width = width;
    request.height = height;
    // With no reply structure, a compromise answer leaves the size unchanged, so only a granted
    // request alters core.
    XtMakeGeometryRequest((Widget)lw, &request, nullptr);
    Widget w = (Widget)lw;
    // The clear and exposure happen only when the size really changed, so Redisplay redraws the
    // frame where it now belongs.
    if ((lw->core.width != oldWidth || lw->core.height != oldHeight) && XtIsRealized(w))
        XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, True);
}

// The order is: record first requests, read the children, measure, ask the parent, then place and
// configure in whatever size the parent granted.
static void ChangeManaged(Widget w) {
    LayoutWidget lw = (LayoutWidget)w;
    // SetValues manages and unmanages the title itself and relays out through LayoutSetValues, so
    // this pass is skipped.
    if (lw->layout.inSetValues)
        return;
    for (Cardinal i = 0; i < lw->composite.num_children; ++i) {
        Widget child = lw->composite.children[i];
        if (!XtIsManaged(child))
            continue;
        LayoutConstraintPart* c = LayoutConstraint(child);
        // A child's size when first managed becomes its remembered request. Later layouts then
        // return to it, not to whatever size a layout last gave it.
        if (!c->widthRequested) {
            c->requestedWidth = child->core.width;
            c->widthRequested = True;
        }
        if (!c->heightRequested) {
            c->requestedHeight = child->core.height;
            c->heightRequested = True;
        }
    }
    LayoutQueryChildren(lw);
    Dimension width, height;
    LayoutPreferredSize(lw, &width, &height);
    LayoutRequestSize(lw, width, height);
    LayoutPositionTitle(lw, lw->core.width, lw->core.height);
    LayoutConfigureChildren(lw, nullptr);
}

// Every request is granted. The requested size is remembered in the constraint record, so later
// layouts keep using it.
static XtGeometryResult GeometryManager(Widget child, XtWidgetGeometry* request,
                                        XtWidgetGeometry*) {
    LayoutWidget lw = (LayoutWidget)XtParent(child);
    LayoutConstraintPart* c = LayoutConstraint(child);
    // A requested position is not honoured: the layout places its children.
    int width = (request->request_mode & CWWidth) ? request->width : child->core.width;
    int height = (request->request_mode & CWHeight) ? request->height : child->core.height;
    int border =
        (request->request_mode & CWBorderWidth) ? request->border_width : child->core.border_width;
    // A query-only request is answered Yes without recording or changing anything.
    if (request->request_mode & XtCWQueryOnly)
        return XtGeometryYes;

    if (request->request_mode & CWWidth) {
        c->requestedWidth = request->width;
        c->widthRequested = True;
    }
    if (request->request_mode & CWHeight) {
        c->requestedHeight = request->height;
        c->heightRequested = True;
    }

    // The title's request only updates its own fields; no relayout and no new insets follow.
    if (isTitle(lw, child)) {
        child->core.width = width;
        child->core.height = height;
        child->core.border_width = border;
        return XtGeometryYes;
    }

    // LayoutQueryChildren refills every record, so the requester's wanted size is written back
    // after each call.
    LayoutQueryChildren(lw);
    c->width = width;
    c->height = height;
    c->borderWidth = border;
    Dimension wantWidth, wantHeight;
    LayoutPreferredSize(lw, &wantWidth, &wantHeight);
    LayoutRequestSize(lw, lw->layout.allowResizeWidth ? wantWidth : lw->core.width,
                      lw->layout.allowResizeHeight ? wantHeight : lw->core.height);
    // The size request may have changed this widget's size, so every record is read again before
    // placing. The requester's values are then restored, since its core still holds the old size.
    LayoutQueryChildren(lw);
    c->width = width;
    c->height = height;
    c->borderWidth = border;
    LayoutPositionTitle(lw, lw->core.width, lw->core.height);
    LayoutConfigureChildren(lw, child);
    return XtGeometryYes;
}

// The whole window is cleared so the frame is redrawn at the new edges. The layout fits the size
// given, without asking for another.
static void Resize(Widget w) {
    LayoutWidget lw = (LayoutWidget)w;
    if (XtIsRealized(w))
        XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, True);
    LayoutQueryChildren(lw);
    LayoutPositionTitle(lw, lw->core.width, lw->core.height);
    LayoutConfigureChildren(lw, nullptr);
}

// The proposal is only compared, not used in measuring. Unset axes count as the current size. For
// example, a proposed 200x100 when the preferred size is 200x120 gives XtGeometryAlmost with
// 200x120.
static XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry* proposed,
                                      XtWidgetGeometry* preferred) {
    LayoutWidget lw = (LayoutWidget)w;
    Dimension wantWidth = (proposed->request_mode & CWWidth) ? proposed->width : w->core.width;
    Dimension wantHeight = (proposed->request_mode & CWHeight) ? proposed->height : w->core.height;
    LayoutQueryChildren(lw);
    Dimension width, height;
    LayoutPreferredSize(lw, &width, &height);
    preferred->request_mode = CWWidth | CWHeight;
    preferred->width = width;
    preferred->height = height;
    return width == wantWidth && height == wantHeight ? XtGeometryYes : XtGeometryAlmost;
}

// The etched frame: a two-pixel groove halfway into each inset, so that on the title's side it
// runs through the middle of the title.
static void Redisplay(Widget w, XEvent* event, Region region) {
    // With insets of 2 on all sides, x = y = 0 and the rectangle is width - 2 wide. So the dark
    // line at (0,0) and the light one at (1,1) together reach the last pixel. A 20-high top title
    // gives y = 9.
    LayoutWidget lw = (LayoutWidget)w;
    if (lw->layout.drawShadow && XtIsRealized(w)) {
        const int b = 2;
        int x = (lw->layout.leftInset - b) / 2;
        int y = (lw->layout.topInset - b) / 2;
        int width = (int)w->core.width - x - (lw->layout.rightInset - b) / 2 - 2;
        int height = (int)w->core.height - y - (lw->layout.bottomInset - b) / 2 - 2;
        if (width > 0 && height > 0) {
            XDrawRectangle(XtDisplay(w), XtWindow(w), lw->manager.bottom_shadow_GC, x, y, width,
                           height);
            XDrawRectangle(XtDisplay(w), XtWindow(w), lw->manager.top_shadow_GC, x + 1, y + 1,
                           width, height);
        }
    }
    // Gadget children have no windows of their own.
    if (event)
        XmeRedisplayGadgets(w, event, region);
}

// A widget counts as sensitive only when both its own flag and its ancestors' flag are set.
static bool effectivelySensitive(Widget w) {
    return w->core.sensitive && w->core.ancestor_sensitive;
}

static Boolean SetValues(Widget old, Widget, Widget nw, ArgList, Cardinal*) {
    LayoutWidget oldLw = (LayoutWidget)old;
    LayoutWidget lw = (LayoutWidget)nw;
    Boolean redisplay = False;
    // While this flag is set, ChangeManaged ignores the managing and unmanaging of the title
    // below.
    lw->layout.inSetValues = 1;

    if (lw->layout.labelString != oldLw->layout.labelString ||
        lw->layout.titleAlignment != oldLw->layout.titleAlignment ||
        lw->layout.labelPixmap != oldLw->layout.labelPixmap ||
        lw->layout.labelInsensitivePixmap != oldLw->layout.labelInsensitivePixmap ||
        lw->layout.drawShadow != oldLw->layout.drawShadow) {
        // The old widget's copy still points to the previous string, which is freed here; the new
        // string is copied so the widget owns it.
        if (lw->layout.labelString != oldLw->layout.labelString) {
            if (oldLw->layout.labelString)
                XmStringFree(oldLw->layout.labelString);
            if (lw->layout.labelString)
                lw->layout.labelString = XmStringCopy(lw->layout.labelString);
        }
        // LayoutTitleArgs writes at most three args.
        Arg args[4];
        Boolean shown;
        Cardinal n = LayoutTitleArgs(lw, args, &shown);
        // When no title is shown, the label keeps its old args and is only unmanaged.
        if (shown)
            XtSetValues(lw->layout.title, args, n);
        LayoutComputeInsets(lw, shown);
        if (shown)
            XtManageChild(lw->layout.title);
        else
            XtUnmanageChild(lw->layout.title);
        // LayoutSetValues does the relayout that ChangeManaged skipped.
        LayoutSetValues(old, nw);
        redisplay = True;
    }

    if (lw->core.background_pixel != oldLw->core.background_pixel ||
        lw->manager.foreground != oldLw->manager.foreground ||
        effectivelySensitive(nw) != effectivelySensitive(old)) {
        // Only the colours are passed on; the label keeps its own sensitivity.
        XtVaSetValues(lw->layout.title, XmNforeground, lw->manager.foreground, XmNbackground,
                      lw->core.background_pixel, nullptr);
        redisplay = True;
    }

    lw->layout.inSetValues = 0;
    return redisplay;
}

// ---------------------------------------------------------------- Exported helpers

int LayoutChildWidth(Widget child) {
    LayoutConstraintPart* c = LayoutConstraint(child);
    return std::max(c->width, c->childMinWidth) + 2 * c->borderWidth;
}

int LayoutChildHeight(Widget child) {
    LayoutConstraintPart* c = LayoutConstraint(child);
    return std::max(c->height, c->childMinHeight) + 2 * c->borderWidth;
}

// This only runs for a realized, managed widget. The preferred size goes into core, where the
// toolkit compares it after set_values. The title and children are placed within the old size.
void LayoutSetValues(Widget oldWidget, Widget newWidget) {
    if (!XtIsRealized(newWidget) || !XtIsManaged(newWidget))
        return;
    LayoutWidget lw = (LayoutWidget)newWidget;
    LayoutQueryChildren(lw);
    Dimension width, height;
    LayoutPreferredSize(lw, &width, &height);
    // The toolkit asks the parent for the new size once set_values returns.
    newWidget->core.width = std::max<Dimension>(width, 1);
    newWidget->core.height = std::max<Dimension>(height, 1);
    LayoutPositionTitle(lw, oldWidget->core.width, oldWidget->core.height);
    LayoutConfigureChildren(lw, nullptr);
}

void LayoutLock(void) {}

void LayoutUnLock(void) {}

// The change_managed procedure runs directly, whether or not the managed set changed;
// non-composites are ignored.
void LayoutCallChangeManaged(Widget w) {
    if (!XtIsComposite(w))
        return;
    XtWidgetProc changeManaged = ((CompositeWidgetClass)XtClass(w))->composite_class.change_managed;
    if (changeManaged)
        changeManaged(w);
}

// A gadget has no screen or colormap of its own, so its parent's are used. Only the two shadow
// colours are computed.
void LayoutGetTopShadow(Widget w, Pixel background, Pixel* topShadow, Pixel* bottomShadow) {
    Widget screenWidget = XtIsWidget(w) ? w : XtParent(w);
    XmGetColors(XtScreen(screenWidget), screenWidget->core.colormap, background, nullptr, topShadow,
                bottomShadow, nullptr);
}

// Runs change_managed over w's subtree, children before their parent, last child first.
static void ChangeManagedSubtree(Widget w) {
    // Depth-first order lets inner layouts settle their sizes before their parents measure them.
    if (!XtIsComposite(w))
        return;
    CompositeWidget cw = (CompositeWidget)w;
    for (Cardinal i = cw->composite.num_children; i > 0; --i)
        ChangeManagedSubtree(cw->composite.children[i - 1]);
    LayoutCallChangeManaged(w);
}

// Every child is taken to share the first child's parent, and an empty list does nothing. The
// subtree passes run before the toolkit manages the children and calls the parent's change_managed
// itself.
void MyXtManageChildren(WidgetList children, Cardinal count) {
    if (count < 1)
        return;
    Widget parent = XtParent(children[0]);
    Window window = parent->core.window;
    // While the parent seems unrealized, its geometry manager neither clears nor redraws.
    parent->core.window = None;
    for (Cardinal i = 0; i < count; ++i)
        ChangeManagedSubtree(children[i]);
    parent->core.window = window;
    XtManageChildren(children, count);
}

// The single-child form passes a one-element list.
void MyXtManageChild(Widget child) {
    MyXtManageChildren(&child, 1);
}
