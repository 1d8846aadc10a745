// Tests of the Layout manager on a real X server, through its ButtonPanel subclass, with the
// geometry read back from the widgets and the frame read back from the screen.
#include "WidgetTestSupport.h"
#include "widgets/ButtonPanel.h"
#include "widgets/LayoutP.h"

#include <Xm/Label.h>

#include <cstring>
#include <vector>

namespace {

// Each test gets a fresh application after SVRINST_REQUIRE_X. Pixmaps made for titles are
// collected so that TearDown can free them.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        SVRINST_REQUIRE_X();
        app = std::make_unique<XtTestApp>();
        ASSERT_NE(app->display, nullptr);
    }

    // The shell lets the panel change its size after realization (there is no window manager
    // on the test server to ask).
    Widget makePanel(std::vector<Arg> args = {}) {
        XtVaSetValues(app->shell, XmNallowShellResize, True, nullptr);
        return XtCreateManagedWidget("ButtonHolder", buttonPanelWidgetClass, app->shell,
                                     args.data(), static_cast<Cardinal>(args.size()));
    }

    // The title child is looked up by the name LayoutTitleName. The tests call XtIsManaged on it
    // even before any title is set.
    static Widget titleOf(Widget panel) { return XtNameToWidget(panel, LayoutTitleName); }

    // A title pixmap of width x height, in the panel's colours.
    Pixmap makePixmap(int width, int height) {
        // Created at the default depth of the default screen and recorded in pixmaps for TearDown.
        Pixmap p = XCreatePixmap(app->display, DefaultRootWindow(app->display), width, height,
                                 DefaultDepth(app->display, DefaultScreen(app->display)));
        pixmaps.push_back(p);
        return p;
    }

    // The display pointer is read before app is reset, because the pixmaps are freed after the
    // application is released.
    void TearDown() override {
        Display* display = app ? app->display : nullptr;
        app.reset();
        for (Pixmap p : pixmaps)
            XFreePixmap(display, p);
    }

    // Masked to 24 bits to compare with the RGB values that grab returns.
    unsigned long colour(Widget w, const char* resource) {
        Pixel p = 0;
        XtVaGetValues(w, resource, &p, nullptr);
        return p & 0xffffff;
    }

    std::unique_ptr<XtTestApp> app;
    std::vector<Pixmap> pixmaps;
};

// XtSetArg takes a non-const name, hence the cast. Returning the Arg lets a panel's resources be
// written as one initializer list.
Arg arg(const char* name, XtArgVal value) {
    Arg a;
    XtSetArg(a, const_cast<char*>(name), value);
    return a;
}

// Alignments 0 to 2 put the title on top, 3 on the right, 4 to 6 at the bottom and 7 on the left.
// Along the top, x runs left, centre, right for 0 to 2; along the bottom it runs right, centre,
// left for 4 to 6.
TEST_F(LayoutTest, TitleSitsOnItsSideAndBecomesThatInset) {
    struct Case {
        int alignment;
        char side; // which inset the title replaces: t, r, b or l
    } cases[] = {{0, 't'}, {1, 't'}, {2, 't'}, {3, 'r'}, {4, 'b'}, {5, 'b'}, {6, 'b'}, {7, 'l'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        app = std::make_unique<XtTestApp>();
        XmString text = XmStringCreateLocalized((char*)"Title");
        Widget panel = makePanel({arg(XtNlabelString, (XtArgVal)text),
                                  arg(XtNtitleAlignment, c.alignment), arg(XtNdrawShadow, True)});
        XmStringFree(text); // the panel keeps its own copy
        Widget content = makeContent(panel, 20, 20);
        ASSERT_TRUE(app->realize());
        if (c.alignment == 1)
            xvfb::saveTestScreenshot(app->display, XtWindow(app->shell));

        WidgetGeometry panelG = geometryOf(panel);
        WidgetGeometry title = geometryOf(titleOf(panel));
        WidgetGeometry inner = geometryOf(content);
        int W = panelG.width, H = panelG.height, tw = title.width, th = title.height;
        // With the shadow drawn every side is inset by 2, except the title's side, which is inset
        // by the title's width or height.
        int left = c.side == 'l' ? tw : 2;
        int top = c.side == 't' ? th : 2;
        int right = c.side == 'r' ? tw : 2;
        int bottom = c.side == 'b' ? th : 2;
        // The content fills what the insets leave.
        EXPECT_EQ(inner, (WidgetGeometry{left, top, W - left - right, H - top - bottom, 0}));
        // The preferred size: a title above or below needs 10 more than its width.
        int widen = c.side == 'l' || c.side == 'r' ? 0 : 10;
        // For example, a top title 40 wide, frame insets of 2 and 20-wide content give W = max(2 +
        // 2 + 20, 40 + 10) = 50.
        EXPECT_EQ(W, std::max(left + right + 20, tw + widen));
        EXPECT_EQ(H, std::max(top + bottom + 20, th));

        // room is the width the title leaves between the insets. Left alignments sit 5 in from the
        // left inset, right ones 5 short of the right inset, and centred ones at room / 2. Side
        // titles lie flush with the panel's edge and are centred vertically.
        int room = W - right - left - tw;
        int wantX[] = {left + 5,        left + room / 2, left + room - 5, W - tw,
                       left + room - 5, left + room / 2, left + 5,        0};
        int wantY[] = {0, 0, 0, (H - th) / 2, H - th, H - th, H - th, (H - th) / 2};
        EXPECT_EQ(title.x, wantX[c.alignment]);
        EXPECT_EQ(title.y, wantY[c.alignment]);
    }
}

// The title sits at x 7, which is the left inset of 2 plus 5. The panel is 100 + 2 + 2 = 104 wide
// and 20 + 40 + 2 = 62 high, the title's 20 being the top inset.
TEST_F(LayoutTest, EtchedFrameRunsThroughTheMiddleOfTheTitle) {
    // A pixmap title 30 x 10 with margins of 5: 40 x 20.
    Widget panel =
        makePanel({arg(XtNlabelType, XmPIXMAP), arg(XtNlabelPixmap, (XtArgVal)makePixmap(30, 10)),
                   arg(XtNdrawShadow, True)});
    makeContent(panel, 100, 40);
    ASSERT_TRUE(app->realize());
    xvfb::saveTestScreenshot(app->display, XtWindow(app->shell));
    ASSERT_EQ(geometryOf(titleOf(panel)), (WidgetGeometry{7, 0, 40, 20, 0}));
    WidgetGeometry g = geometryOf(panel);
    ASSERT_EQ(g, (WidgetGeometry{0, 0, 104, 62, 0}));

    // Rows 9 and 10 lie at the middle of the 20-high title. The points at x 90 are right of the
    // title's end at 7 + 40 = 47, where the frame line is visible.
    xvfb::Pixels pixels = xvfb::grab(app->display, XtWindow(panel));
    unsigned long dark = colour(panel, XmNbottomShadowColor);
    unsigned long light = colour(panel, XmNtopShadowColor);
    unsigned long background = colour(panel, XmNbackground);
    // The groove: dark at (x, y), its light twin one pixel down and right.
    struct Point {
        int x, y;
        unsigned long want;
    } points[] = {
        {90, 8, background}, {90, 9, dark},         {90, 10, light},     {90, 11, background},
        {0, 30, dark},       {1, 30, light},        {2, 30, background}, {102, 30, dark},
        {103, 30, light},    {101, 30, background}, {50, 60, dark},      {50, 61, light},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(pixels.at(p.x, p.y), p.want);
    }
}

// Without drawShadow and a label string all insets are zero, so the content sits at the origin at
// its own size.
TEST_F(LayoutTest, WithoutShadowOrTitleNothingIsDrawnAndTheInsetsAreZero) {
    Widget panel = makePanel({arg(XmNbackground, 0x808080)});
    Widget content = makeContent(panel, 50, 30);
    ASSERT_TRUE(app->realize());
    EXPECT_EQ(geometryOf(content), (WidgetGeometry{0, 0, 50, 30, 0}));
    // Unmap the content to see the panel's own window behind it.
    XtUnmapWidget(content);
    app->settle();
    xvfb::Pixels pixels = xvfb::grab(app->display, XtWindow(panel));
    // ASSERT stops at the first pixel that is not the background, instead of reporting every one.
    for (unsigned long p : pixels.rgb)
        ASSERT_EQ(p, 0x808080u);
}

// The width stays 150 though the content asks for 300, and the content is narrowed to fit it.
TEST_F(LayoutTest, AllowResizeWidthOffKeepsTheWidth) {
    Widget panel = makePanel({arg(XmNwidth, 150), arg(XtNallowResizeWidth, False)});
    Widget content = makeContent(panel, 300, 40);
    ASSERT_TRUE(app->realize());
    EXPECT_EQ(geometryOf(panel).width, 150);
    EXPECT_EQ(geometryOf(content), (WidgetGeometry{0, 0, 150, 40, 0}));
    // A child asking for more width and height changes only the height.
    XtVaSetValues(content, XmNwidth, 400, XmNheight, 60, nullptr);
    app->settle();
    EXPECT_EQ(geometryOf(panel).width, 150);
    EXPECT_EQ(geometryOf(panel).height, 60);
    EXPECT_EQ(geometryOf(content), (WidgetGeometry{0, 0, 150, 60, 0}));
}

TEST_F(LayoutTest, AQueryOnlyRequestChangesNothing) {
    Widget panel = makePanel();
    Widget content = makeContent(panel, 100, 40);
    Widget button = makeButton(panel, 60, 30);
    ASSERT_TRUE(app->realize());
    // Copies the constraint records of the title, the content and the button, so that a change to
    // any stored field shows.
    auto records = [&] {
        std::vector<LayoutConstraintPart> r;
        for (Widget w : {titleOf(panel), content, button})
            r.push_back(*LayoutConstraint(w));
        return r;
    };
    auto sameRecords = [](const std::vector<LayoutConstraintPart>& a,
                          const std::vector<LayoutConstraintPart>& b) {
        return std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
    };
    std::vector<LayoutConstraintPart> before = records();
    WidgetGeometry panelBefore = geometryOf(panel);
    WidgetGeometry contentBefore = geometryOf(content);

    XtWidgetGeometry request, reply;
    // XtCWQueryOnly asks whether 500 x 300 would be granted without applying it. The panel answers
    // yes, but no geometry or record may change.
    request.request_mode = CWWidth | CWHeight | XtCWQueryOnly;
    request.width = 500;
    request.height = 300;
    EXPECT_EQ(XtMakeGeometryRequest(content, &request, &reply), XtGeometryYes);
    app->settle();
    EXPECT_EQ(geometryOf(panel), panelBefore);
    EXPECT_EQ(geometryOf(content), contentBefore);
    EXPECT_TRUE(sameRecords(records(), before));

    // Nor was the size recorded: laying out again gives the same result.
    XtWidgetGeometry preferred;
    // Asking the panel for its preferred size lays it out again from its records, so a stored 500
    // x 300 would show up here.
    XtQueryGeometry(panel, nullptr, &preferred);
    EXPECT_EQ(preferred.width, panelBefore.width);
    EXPECT_EQ(preferred.height, panelBefore.height);
}

// The label is changed on the title widget itself rather than through the panel. The title grows
// in place while the panel and the content keep their geometry.
TEST_F(LayoutTest, ATitleRequestChangesOnlyTheTitle) {
    XmString text = XmStringCreateLocalized((char*)"T");
    Widget panel = makePanel({arg(XtNlabelString, (XtArgVal)text)});
    XmStringFree(text);
    Widget content = makeContent(panel, 200, 40);
    ASSERT_TRUE(app->realize());
    Widget title = titleOf(panel);
    WidgetGeometry panelBefore = geometryOf(panel);
    WidgetGeometry contentBefore = geometryOf(content);
    WidgetGeometry titleBefore = geometryOf(title);

    text = XmStringCreateLocalized((char*)"A much longer title");
    XtVaSetValues(title, XmNlabelString, text, nullptr);
    XmStringFree(text);
    app->settle();
    WidgetGeometry titleAfter = geometryOf(title);
    EXPECT_GT(titleAfter.width, titleBefore.width);
    EXPECT_EQ(titleAfter.x, titleBefore.x);
    EXPECT_EQ(titleAfter.y, titleBefore.y);
    EXPECT_EQ(geometryOf(panel), panelBefore);
    EXPECT_EQ(geometryOf(content), contentBefore);
}

// The label is made 200 wide, wider than its own query returns, and is queried while still
// unmanaged. Only with preferredSizeTrusted does the panel take its width from that query;
// otherwise it takes the 200.
TEST_F(LayoutTest, ATrustedChildIsAskedForItsPreferredSize) {
    for (bool trusted : {false, true}) {
        SCOPED_TRACE(trusted);
        app = std::make_unique<XtTestApp>();
        Widget panel = makePanel();
        XmString text = XmStringCreateLocalized((char*)"x");
        // A label made wider than it wants to be.
        Widget label = XtVaCreateWidget("label", xmLabelWidgetClass, panel, XmNlabelString, text,
                                        XmNwidth, 200, XtNpreferredSizeTrusted, trusted, nullptr);
        XmStringFree(text);
        XtWidgetGeometry natural;
        XtQueryGeometry(label, nullptr, &natural);
        ASSERT_LT(natural.width, 200);
        XtManageChild(label);
        ASSERT_TRUE(app->realize());
        EXPECT_EQ(geometryOf(panel).width, trusted ? natural.width : 200);
    }
}

// With no label string the title stays unmanaged and adds no inset. Setting a string later manages
// the title and moves the content down by its height.
TEST_F(LayoutTest, SettingATitleLaterMakesRoomForIt) {
    Widget panel = makePanel();
    Widget content = makeContent(panel, 200, 40);
    ASSERT_TRUE(app->realize());
    EXPECT_FALSE(XtIsManaged(titleOf(panel)));
    EXPECT_EQ(geometryOf(panel).height, 40);

    XmString text = XmStringCreateLocalized((char*)"Later");
    XtVaSetValues(panel, XtNlabelString, text, nullptr);
    XmStringFree(text);
    app->settle();
    ASSERT_TRUE(XtIsManaged(titleOf(panel)));
    int th = geometryOf(titleOf(panel)).height;
    EXPECT_EQ(geometryOf(panel).height, 40 + th);
    EXPECT_EQ(geometryOf(content).y, th);

    // The frame adds 2 on the other three sides.
    XtVaSetValues(panel, XtNdrawShadow, True, nullptr);
    app->settle();
    EXPECT_EQ(geometryOf(content), (WidgetGeometry{2, th, 200, 40, 0}));
    EXPECT_EQ(geometryOf(panel).width, 204);
    EXPECT_EQ(geometryOf(panel).height, 40 + th + 2);

    // Without a string the title goes away again.
    XtVaSetValues(panel, XtNlabelString, nullptr, nullptr);
    app->settle();
    EXPECT_FALSE(XtIsManaged(titleOf(panel)));
    EXPECT_EQ(geometryOf(content), (WidgetGeometry{2, 2, 200, 40, 0}));
    xvfb::saveTestScreenshot(app->display, XtWindow(app->shell));
}

// Two children are managed in one call on a realized panel. The panel keeps its window and lays
// them out as usual: width 120 from the widest, the first content stretched to it, height 20 + 30
// + 25 = 75, and the button at (120 - 50) / 2 = 35.
TEST_F(LayoutTest, ManagingSeveralChildrenAtOnceOfARealizedPanel) {
    Widget panel = makePanel();
    makeContent(panel, 100, 20, "first");
    ASSERT_TRUE(app->realize());
    Widget more[] = {
        XtVaCreateWidget("second", xmDrawingAreaWidgetClass, panel, XmNwidth, 120, XmNheight, 30,
                         XmNresizePolicy, XmRESIZE_NONE, nullptr),
        XtVaCreateWidget("third", xmPushButtonWidgetClass, panel, XmNwidth, 50, XmNheight, 25,
                         XmNrecomputeSize, False, nullptr),
    };
    Window window = XtWindow(panel);
    MyXtManageChildren(more, 2);
    app->settle();
    EXPECT_EQ(XtWindow(panel), window);
    EXPECT_EQ(geometryOf(panel), (WidgetGeometry{0, 0, 120, 75, 0}));
    EXPECT_EQ(geometryOf(more[0]), (WidgetGeometry{0, 20, 120, 30, 0}));
    EXPECT_EQ(geometryOf(more[1]), (WidgetGeometry{35, 50, 50, 25, 0}));
}

// The minimums replace the 30 x 10 that was asked for. The recorded size adds both borders, 80 + 2
// x 3 = 86 and 25 + 6 = 31, and that becomes the panel's size.
TEST_F(LayoutTest, ChildSizesAreHeldAtTheMinimumsPlusTheBorders) {
    Widget panel = makePanel();
    Widget content = XtVaCreateManagedWidget(
        "content", xmDrawingAreaWidgetClass, panel, XmNwidth, 30, XmNheight, 10, XmNborderWidth, 3,
        XmNresizePolicy, XmRESIZE_NONE, XtNchildMinWidth, 80, XtNchildMinHeight, 25, nullptr);
    ASSERT_TRUE(app->realize());
    EXPECT_EQ(LayoutChildWidth(content), 80 + 6);
    EXPECT_EQ(LayoutChildHeight(content), 25 + 6);
    EXPECT_EQ(geometryOf(panel), (WidgetGeometry{0, 0, 86, 31, 0}));
    EXPECT_EQ(geometryOf(content), (WidgetGeometry{0, 0, 80, 25, 3}));
}

// LayoutGetTopShadow is checked against XmGetColors for the same background on the default
// colormap, and the two shadows must differ.
TEST_F(LayoutTest, TopShadowColoursAreMotifs) {
    Widget panel = makePanel();
    Pixel top = 0, bottom = 0, wantTop = 0, wantBottom = 0;
    LayoutGetTopShadow(panel, 0x8080c0, &top, &bottom);
    XmGetColors(XtScreen(panel), DefaultColormapOfScreen(XtScreen(panel)), 0x8080c0, nullptr,
                &wantTop, &wantBottom, nullptr);
    EXPECT_EQ(top, wantTop);
    EXPECT_EQ(bottom, wantBottom);
    EXPECT_NE(top, bottom);
}

} // namespace
