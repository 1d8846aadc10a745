// widgets/Layout.h: the Layout manager widget: a group box with an optional title (a label or
// a pixmap on one of eight places around its edge) and an optional etched frame. Layout
// measures and places its other children through two class procedures that a subclass
// supplies (see LayoutP.h); ButtonPanel is such a subclass. Nothing creates a plain Layout.
//
// The widget keeps its own copy of labelString; the title is an XmLabel child named "Label"
// that the widget creates and manages itself.
//
// Resources (in addition to XmBulletinBoard's):
//
//   Name                    Class                   Type      Default
//   titleAlignment          TitleAlignment          Int       0 (top left; see below)
//   labelString             LabelString             XmString  NULL
//   labelPixmap             LabelPixmap             Pixmap    XmUNSPECIFIED_PIXMAP
//   labelInsensitivePixmap  LabelInsensitivePixmap  Pixmap    XmUNSPECIFIED_PIXMAP
//   labelType               LabelType               Int       XmSTRING (XmPIXMAP: pixmap title)
//   fontList                FontList                FontList  NULL (the title's default)
//   allowResizeWidth        AllowResizeWidth        Boolean   True
//   allowResizeHeight       AllowResizeHeight       Boolean   True
//   width                   Width                   Dimension 1
//   height                  Height                  Dimension 1
//   drawShadow              DrawShadow              Boolean   False
//
// titleAlignment: 0 top left, 1 top centre, 2 top right, 3 right, 4 bottom right,
// 5 bottom centre, 6 bottom left, 7 left.
//
// Constraint resources of every child:
//
//   Name                  Class                 Type     Default
//   childMinWidth         ChildMinWidth         Int      1
//   childMinHeight        ChildMinHeight        Int      1
//   preferredSizeTrusted  PreferredSizeTrusted  Boolean  False (True: ask the child with
//                                                        XtQueryGeometry for its size)
#ifndef WIDGETS_LAYOUT_H
#define WIDGETS_LAYOUT_H

// Resource names are char* (String), as the toolkit's own, so that XtSetArg takes them in C++.

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#define XtNtitleAlignment ((char*)"titleAlignment")
#define XtCTitleAlignment ((char*)"TitleAlignment")
#define XtNallowResizeWidth ((char*)"allowResizeWidth")
#define XtCAllowResizeWidth ((char*)"AllowResizeWidth")
#define XtNallowResizeHeight ((char*)"allowResizeHeight")
#define XtCAllowResizeHeight ((char*)"AllowResizeHeight")
#define XtNdrawShadow ((char*)"drawShadow")
#define XtCDrawShadow ((char*)"DrawShadow")
#define XtNlabelString ((char*)"labelString")
#define XtCLabelString ((char*)"LabelString")
#define XtNlabelPixmap ((char*)"labelPixmap")
#define XtCLabelPixmap ((char*)"LabelPixmap")
#define XtNlabelInsensitivePixmap ((char*)"labelInsensitivePixmap")
#define XtCLabelInsensitivePixmap ((char*)"LabelInsensitivePixmap")
#define XtNlabelType ((char*)"labelType")
#define XtCLabelType ((char*)"LabelType")
#ifndef XtNfontList
#define XtNfontList ((char*)"fontList")
#endif
#ifndef XtCFontList
#define XtCFontList ((char*)"FontList")
#endif

#define XtNchildMinWidth ((char*)"childMinWidth")
#define XtCChildMinWidth ((char*)"ChildMinWidth")
#define XtNchildMinHeight ((char*)"childMinHeight")
#define XtCChildMinHeight ((char*)"ChildMinHeight")
#define XtNpreferredSizeTrusted ((char*)"preferredSizeTrusted")
#define XtCPreferredSizeTrusted ((char*)"PreferredSizeTrusted")

/// Values of titleAlignment.
enum LayoutTitleAlignment {
    LayoutTitleTopLeft = 0,
    LayoutTitleTopCenter = 1,
    LayoutTitleTopRight = 2,
    LayoutTitleRight = 3,
    LayoutTitleBottomRight = 4,
    LayoutTitleBottomCenter = 5,
    LayoutTitleBottomLeft = 6,
    LayoutTitleLeft = 7
};

/// The name of the title child.
#define LayoutTitleName "Label"

typedef struct _LayoutClassRec* LayoutWidgetClass;
typedef struct _LayoutRec* LayoutWidget;

extern WidgetClass layoutWidgetClass;

/// The width the layout gives child: its constraint width, at least childMinWidth, plus twice
/// its constraint border width. child must be a child of a Layout.
int LayoutChildWidth(Widget child);
/// The same for the height.
int LayoutChildHeight(Widget child);

/// Lays the new widget out again after a change of its resources: when it is realized and
/// managed, stores its preferred size as its new size (the toolkit then asks the parent for
/// it) and places the children for its old size.
void LayoutSetValues(Widget oldWidget, Widget newWidget);

/// Kept for callers of the interface; they do nothing.
void LayoutLock(void);
void LayoutUnLock(void);

/// Runs the change_managed procedure of w's class.
void LayoutCallChangeManaged(Widget w);

/// The top- and bottom-shadow colours Motif derives for background on w's screen and colormap.
void LayoutGetTopShadow(Widget w, Pixel background, Pixel* topShadow, Pixel* bottomShadow);

/// Manages count children of one parent. First the composites in each child's subtree are laid
/// out, children before parents, while the parent's window (if it has one) is hidden from the
/// toolkit; then the parent is laid out once, with sizes that are already settled.
void MyXtManageChildren(WidgetList children, Cardinal count);
/// MyXtManageChildren of one child.
void MyXtManageChild(Widget child);

#endif
