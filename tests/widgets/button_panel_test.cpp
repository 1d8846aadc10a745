// Tests of the ButtonPanel widget on a real X server, with the geometry read back from the
// widgets.
#include "WidgetTestSupport.h"
#include "widgets/ButtonPanel.h"

#include <Xm/Form.h>
#include <Xm/PushBG.h>

#include <vector>

namespace {

// Each test starts from a fresh XtTestApp, created only after SVRINST_REQUIRE_X, and the panel is
// made as the only child of its shell.
class ButtonPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SVRINST_REQUIRE_X();
        app = std::make_unique<XtTestApp>();
        ASSERT_NE(app->display, nullptr);
    }

    // A positive width or height is set and that dimension's allowResize resource is turned off,
    // so the panel must lay its children out inside it. Zero leaves that dimension to the panel.
    // There are two arguments per dimension, which is why args holds four.
    Widget makePanel(int width = 0, int height = 0) {
        Arg args[4];
        Cardinal n = 0;
        if (width > 0) {
            XtSetArg(args[n], XmNwidth, width);
            ++n;
            XtSetArg(args[n], XtNallowResizeWidth, False);
            ++n;
        }
        if (height > 0) {
            XtSetArg(args[n], XmNheight, height);
            ++n;
            XtSetArg(args[n], XtNallowResizeHeight, False);
            ++n;
        }
        return XtCreateManagedWidget("ButtonHolder", buttonPanelWidgetClass, app->shell, args, n);
    }

    std::unique_ptr<XtTestApp> app;
};

// The spare width is the panel width minus the button widths. It is split into one gap before each
// button and one after the last, and the last gap takes the remainder. In the first case 300 - 240
// = 60 gives four gaps of 15, so x = 15, 15 + 80 + 15 = 110 and 110 + 60 + 15 = 185. In the last
// case 200 - 240 = -40 gives gaps of -10.
TEST_F(ButtonPanelTest, ButtonsShareTheSpareWidthInEqualGaps) {
    struct Case {
        int panelWidth;
        std::vector<int> widths;
        std::vector<int> wantX;
    } cases[] = {
        {300, {80, 60, 100}, {15, 110, 185}}, // spare 60: gaps of 15 before each and after
        {301, {50, 50}, {67, 184}},           // spare 201: 67, 67 and 67
        {303, {100}, {101}},                  // spare 203: 101 before, 102 after
        {101, {100}, {0}},                    // spare 1: nothing before, 1 after
        {200, {80, 60, 100}, {-10, 60, 110}}, // too narrow: negative gaps, the buttons overlap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panelWidth);
        // A new application per case, so the previous case's panel and buttons are gone before the
        // next is built.
        app = std::make_unique<XtTestApp>();
        Widget panel = makePanel(c.panelWidth);
        // There are only three heights, so no case may have more than three buttons.
        const int heights[] = {30, 20, 25};
        std::vector<Widget> buttons;
        for (size_t i = 0; i < c.widths.size(); ++i)
            buttons.push_back(makeButton(panel, c.widths[i], heights[i]));
        ASSERT_TRUE(app->realize());
        // The expected y centres each button with integer division: heights 30, 20 and 25 make the
        // row 30 high and put the buttons at 0, 5 and 2.
        int rowHeight = *std::max_element(heights, heights + c.widths.size());
        EXPECT_EQ(geometryOf(panel).width, c.panelWidth);
        EXPECT_EQ(geometryOf(panel).height, rowHeight);
        for (size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(i);
            // Buttons keep their sizes and are centred in the row.
            EXPECT_EQ(geometryOf(buttons[i]),
                      (WidgetGeometry{c.wantX[i], (rowHeight - heights[i]) / 2, c.widths[i],
                                      heights[i], 0}));
        }
        if (c.panelWidth == 300)
            xvfb::saveTestScreenshot(app->display, XtWindow(app->shell));
    }
}

// Content 200 x 50, a separator 2 high and a button 80 x 30 give a panel 200 wide and 50 + 12 + 30
// = 92 high in every order. The button is centred at (200 - 80) / 2 = 60.
TEST_F(ButtonPanelTest, ContentSeparatorAndButtonsStackInChildOrder) {
    struct Case {
        const char* order; // c content, s separator, b button
        int contentY, separatorY, buttonY;
    } cases[] = {
        {"csb", 0, 55, 62}, // the separator's slot is 12: it sits 5 below the content
        {"scb", 12, 5, 62}, // a separator created first sits at the top
        {"bcs", 0, 55, 62}, // buttons always go to the bottom row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        app = std::make_unique<XtTestApp>();
        Widget panel = makePanel();
        Widget content = nullptr, separator = nullptr, button = nullptr;
        for (const char* k = c.order; *k; ++k) {
            if (*k == 'c')
                content = makeContent(panel, 200, 50);
            else if (*k == 's')
                separator = makeSeparator(panel, 2);
            else
                button = makeButton(panel, 80, 30);
        }
        ASSERT_TRUE(app->realize());
        EXPECT_EQ(geometryOf(panel), (WidgetGeometry{0, 0, 200, 92, 0}));
        EXPECT_EQ(geometryOf(content), (WidgetGeometry{0, c.contentY, 200, 50, 0}));
        EXPECT_EQ(geometryOf(separator), (WidgetGeometry{0, c.separatorY, 200, 2, 0}));
        EXPECT_EQ(geometryOf(button), (WidgetGeometry{60, c.buttonY, 80, 30, 0}));
    }
}

// The panel's height is fixed at 57, seven more than the two contents need. Its width comes from
// the widest child, 100.
TEST_F(ButtonPanelTest, ContentSharesTheSpareHeightTheLastTakingTheRest) {
    Widget panel = makePanel(0, 20 + 30 + 7);
    Widget first = makeContent(panel, 100, 20);
    Widget second = makeContent(panel, 60, 30);
    ASSERT_TRUE(app->realize());
    // Both are stretched to the inner width; 7 spare pixels split 3 and 4.
    EXPECT_EQ(geometryOf(first), (WidgetGeometry{0, 0, 100, 23, 0}));
    EXPECT_EQ(geometryOf(second), (WidgetGeometry{0, 23, 100, 34, 0}));
}

// The gadget is laid out in the content rows, not the button row. It makes the panel 150 wide, so
// the button sits at (150 - 80) / 2 = 35, just below it at 25.
TEST_F(ButtonPanelTest, APushButtonGadgetIsContent) {
    Widget panel = makePanel();
    Widget gadget = XtVaCreateManagedWidget("gadget", xmPushButtonGadgetClass, panel, XmNwidth, 150,
                                            XmNheight, 25, XmNrecomputeSize, False, nullptr);
    Widget button = makeButton(panel, 80, 30);
    ASSERT_TRUE(app->realize());
    xvfb::saveTestScreenshot(app->display, XtWindow(app->shell));
    EXPECT_EQ(geometryOf(gadget), (WidgetGeometry{0, 0, 150, 25, 0}));
    EXPECT_EQ(geometryOf(button), (WidgetGeometry{35, 25, 80, 30, 0}));
    // The panel draws its gadget: its label is not left blank.
    xvfb::Pixels pixels = xvfb::grab(app->display, XtWindow(panel), 0, 0, 150, 25);
    // Pixels are masked to 24 bits to compare with the grabbed RGB values. Any pixel that differs
    // from the background counts as drawn.
    Pixel background = 0;
    XtVaGetValues(panel, XmNbackground, &background, nullptr);
    int drawn = 0;
    for (unsigned long p : pixels.rgb)
        drawn += p != (background & 0xffffff);
    EXPECT_GT(drawn, 0);
}

// The 300-wide content fixes the panel width. Three 60-wide buttons leave 120 spare in four gaps
// of 30, which puts the middle one at 30 + 60 + 30 = 120.
TEST_F(ButtonPanelTest, AButtonThatGrowsIsPlacedAgainWindowsIncluded) {
    Widget panel = makePanel();
    makeContent(panel, 300, 40);
    std::vector<Widget> buttons = {makeButton(panel, 60, 30, "one"),
                                   makeButton(panel, 60, 30, "two"),
                                   makeButton(panel, 60, 30, "three")};
    ASSERT_TRUE(app->realize());
    EXPECT_EQ(geometryOf(buttons[1]).x, 120);
    // The middle button asks for 120 pixels: the gaps shrink and every button moves, the one
    // that asked included.
    XtVaSetValues(buttons[1], XmNwidth, 120, nullptr);
    app->settle();
    EXPECT_EQ(geometryOf(panel).width, 300);
    std::vector<int> xs;
    for (Widget b : buttons) {
        xs.push_back(geometryOf(b).x);
        // windowMatchesGeometry compares the server's window geometry with the toolkit's record,
        // so a button moved only in the record fails here.
        EXPECT_TRUE(windowMatchesGeometry(b)) << XtName(b) << " " << geometryOf(b);
    }
    // After the change, 60 + 120 + 60 = 240 leaves 60 spare in gaps of 15: 15, 15 + 60 + 15 = 90
    // and 90 + 120 + 15 = 225.
    EXPECT_EQ(xs, (std::vector<int>{15, 90, 225}));
    EXPECT_EQ(geometryOf(buttons[1]).width, 120);
}

// Here the buttons keep their natural sizes, so only relative positions are checked: the form
// fills the top at the origin, and the default button ends on the panel's bottom edge, below the
// form.
TEST_F(ButtonPanelTest, ADialogAsTheInstallerBuildsIt) {
    Widget panel = makePanel();
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, panel, XmNwidth, 320,
                                          XmNheight, 120, nullptr);
    makeSeparator(panel, 2);
    Widget install = XtVaCreateManagedWidget("Install", xmPushButtonWidgetClass, panel, nullptr);
    XtVaCreateManagedWidget("Reset", xmPushButtonWidgetClass, panel, nullptr);
    XtVaCreateManagedWidget("Cancel", xmPushButtonWidgetClass, panel, nullptr);
    XtVaSetValues(panel, XmNdefaultButton, install, nullptr);
    ASSERT_TRUE(app->realize());
    xvfb::saveTestScreenshot(app->display, XtWindow(app->shell));
    WidgetGeometry p = geometryOf(panel);
    WidgetGeometry f = geometryOf(form);
    WidgetGeometry i = geometryOf(install);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 0);
    EXPECT_EQ(f.width, p.width);
    EXPECT_EQ(i.y + i.height, p.height);
    EXPECT_GT(i.y, f.y + f.height);
}

} // namespace
