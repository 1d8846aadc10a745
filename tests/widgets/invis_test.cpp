// Tests of the Invis hidden-entry widget on a real X server, through real key presses
// (xdotool) and through its actions.
#include "XtTestApp.h"
#include "widgets/ButtonPanel.h"
#include "widgets/Invis.h"
#include "widgets/MyMalloc.h"

#include <X11/IntrinsicP.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/ManagerP.h>
#include <Xm/PrimitiveP.h>
#include <Xm/PushB.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A font whose "X" is 8 x 13 pixels.
const char* const fixed13 = "-misc-fixed-medium-r-normal--13-120-75-75-c-80-iso8859-1";

std::string valueOf(Widget invis) {
    char* value = nullptr;
    XtVaGetValues(invis, XtNvalue, &value, nullptr);
    return value ? std::string(value) : std::string("<null>");
}

void record(Widget, XtPointer clientData, XtPointer) {
    auto* entry = static_cast<std::pair<std::vector<std::string>*, const char*>*>(clientData);
    entry->first->push_back(entry->second);
}

// Every block the widget wipes and frees, checked to be all zeros at the moment of the free.
struct WipeRecorder {
    static std::vector<int>& sizes() {
        static std::vector<int> s;
        return s;
    }
    static int& dirty() {
        static int d = 0;
        return d;
    }
    static void observe(const void* block, int size) {
        const unsigned char* bytes = static_cast<const unsigned char*>(block);
        for (int i = 0; i < size; ++i) {
            if (bytes[i] != 0) {
                ++dirty();
                break;
            }
        }
        sizes().push_back(size);
    }
    WipeRecorder() {
        sizes().clear();
        dirty() = 0;
        MyFreeWipedObserver = observe;
    }
    ~WipeRecorder() { MyFreeWipedObserver = nullptr; }
};

// A dialog as the installer builds it: a ButtonPanel holding a form with the entry, and an OK
// button that is the panel's default button. Callbacks append to calls.
class InvisTest : public ::testing::Test {
protected:
    void SetUp() override {
        SVRINST_REQUIRE_X();
        app = std::make_unique<XtTestApp>();
        ASSERT_NE(app->display, nullptr);
        panel =
            XtVaCreateManagedWidget("ButtonHolder", buttonPanelWidgetClass, app->shell, nullptr);
        form = XtVaCreateManagedWidget("form", xmFormWidgetClass, panel, nullptr);
        invis = XtVaCreateManagedWidget("EncryptedText", invisWidgetClass, form, XmNfontList,
                                        fontList(), XmNshadowThickness, 2, XmNhighlightThickness, 2,
                                        nullptr);
        ok = XtVaCreateManagedWidget("OK", xmPushButtonWidgetClass, panel, nullptr);
        XtVaSetValues(panel, XmNdefaultButton, ok, nullptr);
        XtAddCallback(invis, XtNvalueChangedCallback, record, &changed);
        XtAddCallback(invis, XtNactivateCallback, record, &activated);
        XtAddCallback(ok, XmNactivateCallback, record, &okPressed);
    }

    void TearDown() override {
        if (fonts)
            XmFontListFree(fonts);
    }

    XmFontList fontList() {
        if (!fonts) {
            XmFontListEntry entry =
                XmFontListEntryLoad(app->display, (char*)fixed13, XmFONT_IS_FONT, (char*)"tag");
            fonts = XmFontListAppendEntry(nullptr, entry);
            XmFontListEntryFree(&entry);
        }
        return fonts;
    }

    // A key press on the entry's window, as the server would send it.
    XEvent keyEvent(KeySym keysym, unsigned state = 0) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xkey.type = KeyPress;
        event.xkey.display = app->display;
        event.xkey.window = XtWindow(invis);
        event.xkey.root = DefaultRootWindow(app->display);
        event.xkey.keycode = XKeysymToKeycode(app->display, keysym);
        event.xkey.state = state;
        event.xkey.same_screen = True;
        return event;
    }

    void act(const char* action, XEvent* event = nullptr) {
        XtCallActionProc(invis, action, event, nullptr, 0);
    }

    void typeWithActions(const std::string& text) {
        for (char c : text) {
            XEvent event = keyEvent(static_cast<KeySym>(c));
            act("Key", &event);
        }
    }

    int margin() const {
        Dimension shadow = 0, highlight = 0;
        XtVaGetValues(invis, XmNshadowThickness, &shadow, XmNhighlightThickness, &highlight,
                      nullptr);
        return shadow + highlight + 5;
    }

    // The pixels inside the shadow and the highlight.
    xvfb::Pixels inner() {
        app->settle();
        int m = margin();
        WidgetGeometry g = geometryOf(invis);
        return xvfb::grab(app->display, XtWindow(invis), m, m, g.width - 2 * m, g.height - 2 * m);
    }

    std::unique_ptr<XtTestApp> app;
    XmFontList fonts = nullptr;
    Widget panel = nullptr, form = nullptr, invis = nullptr, ok = nullptr;
    std::vector<std::string> calls;
    std::pair<std::vector<std::string>*, const char*> changed{&calls, "changed"};
    std::pair<std::vector<std::string>*, const char*> activated{&calls, "activate"};
    std::pair<std::vector<std::string>*, const char*> okPressed{&calls, "ok"};
};

TEST_F(InvisTest, SizeComesFromTheCellTheThicknessesAndTheColumns) {
    struct Case {
        int shadow, highlight, columns, width, height;
    } cases[] = {
        {2, 2, 27, 233, 31}, // m = 9: 8 x 27 + 18 - 1, 13 + 18
        {2, 2, 20, 177, 31}, // the default column count
        {0, 0, 1, 17, 23},   // m = 5
        {3, 1, 10, 97, 31},  // m = 9 again, from other thicknesses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shadow << "/" << c.highlight << "/" << c.columns);
        XtVaSetValues(invis, XmNshadowThickness, c.shadow, XmNhighlightThickness, c.highlight,
                      XtNcolumns, c.columns, nullptr);
        WidgetGeometry g = geometryOf(invis);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
    }
    // A width or height asked for is not taken: the size is imposed.
    XtVaSetValues(invis, XmNwidth, 500, XmNheight, 5, nullptr);
    EXPECT_EQ(geometryOf(invis).width, 97);
    EXPECT_EQ(geometryOf(invis).height, 31);
}

TEST_F(InvisTest, TwoValuesOfOneLengthLookTheSame) {
    XtVaSetValues(invis, XtNcolumns, 10, nullptr);
    ASSERT_TRUE(app->realize());
    XtVaSetValues(invis, XtNvalue, "abc", nullptr);
    xvfb::Pixels abc = inner();
    xvfb::saveTestScreenshot(app->display, XtWindow(app->shell), "abc");
    XtVaSetValues(invis, XtNvalue, "xyz", nullptr);
    xvfb::Pixels xyz = inner();
    XtVaSetValues(invis, XtNvalue, "ab", nullptr);
    xvfb::Pixels ab = inner();
    ASSERT_GT(abc.width, 0);
    EXPECT_TRUE(abc == xyz);
    EXPECT_FALSE(abc == ab);

    // One hollow box per character, 8 pixels apart: outline pixels differ from the inside.
    Pixel foreground = 0, background = 0;
    XtVaGetValues(invis, XmNforeground, &foreground, XmNbackground, &background, nullptr);
    for (int box = 0; box < 3; ++box) {
        SCOPED_TRACE(box);
        EXPECT_EQ(abc.at(box * 8, 0), foreground & 0xffffff);      // top left corner
        EXPECT_EQ(abc.at(box * 8 + 6, 12), foreground & 0xffffff); // bottom right corner
        EXPECT_EQ(abc.at(box * 8 + 3, 6), background & 0xffffff);  // hollow
        EXPECT_EQ(abc.at(box * 8 + 7, 6), background & 0xffffff);  // the gap between boxes
    }
    EXPECT_EQ(abc.at(3 * 8, 0), background & 0xffffff); // nothing after the third box
}

TEST_F(InvisTest, TypedKeysReachTheValueThroughRealInput) {
    SVRINST_REQUIRE_X(true);
    XtVaSetValues(invis, XtNcolumns, 10, nullptr);
    ASSERT_TRUE(app->realize());
    XSetInputFocus(app->display, XtWindow(app->shell), RevertToParent, CurrentTime);
    XmProcessTraversal(invis, XmTRAVERSE_CURRENT);
    app->settle();

    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        xvfb::ChildProcess xdotool(xvfb::XvfbDisplay::shared().name(), args);
        EXPECT_TRUE(app->pumpUntil([&] { return xdotool.finished(); }));
        EXPECT_EQ(xdotool.exitStatus(), 0);
        app->settle();
    };
    run({"type", "--delay", "20", "abc"});
    EXPECT_EQ(valueOf(invis), "abc");
    EXPECT_EQ(calls, (std::vector<std::string>{"changed", "changed", "changed"}));
    xvfb::saveTestScreenshot(app->display, XtWindow(app->shell));
    // Nothing is offered to other clients.
    EXPECT_EQ(XGetSelectionOwner(app->display, XA_PRIMARY), None);

    calls.clear();
    run({"key", "BackSpace"});
    EXPECT_EQ(valueOf(invis), "ab");
    run({"key", "Delete"});
    EXPECT_EQ(valueOf(invis), "a");
    run({"key", "ctrl+u"});
    EXPECT_EQ(valueOf(invis), "");
    run({"key", "BackSpace"}); // nothing left to delete: no callback
    run({"key", "Return"});
    EXPECT_EQ(calls, (std::vector<std::string>{"changed", "changed", "changed", "activate", "ok"}));
}

TEST_F(InvisTest, EditingActionsOnEmptyAndFilledValues) {
    struct Case {
        const char* start;
        const char* action;
        const char* value;
        int callbacks;
    } cases[] = {
        {"", "Delete", "", 0},           // nothing to remove: no callback
        {"", "EraseToLineBegin", "", 1}, // runs even on an empty value
        {"abc", "Delete", "ab", 1},      {"abc", "EraseToLineBegin", "", 1}, {"a", "Delete", "", 1},
    };
    ASSERT_TRUE(app->realize());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.action);
        XtVaSetValues(invis, XtNvalue, c.start, nullptr);
        calls.clear();
        act(c.action);
        EXPECT_EQ(valueOf(invis), c.value);
        EXPECT_EQ(static_cast<int>(calls.size()), c.callbacks);
    }
}

TEST_F(InvisTest, KeyAppendsOnlyOnePrintableCharacter) {
    struct Case {
        KeySym keysym;
        unsigned state;
        const char* value;
    } cases[] = {
        {XK_a, 0, "a"},
        {XK_a, ShiftMask, "A"},
        {XK_space, 0, " "},              // 32, the first printable
        {XK_asciitilde, ShiftMask, "~"}, // 126, the last
        {XK_a, ControlMask, ""},         // 1: a control character
        {XK_Return, 0, ""},              // 13
        {XK_Escape, 0, ""},              // 27
        {XK_F1, 0, ""},                  // no text at all
        {XK_Shift_L, 0, ""},
    };
    ASSERT_TRUE(app->realize());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        XtVaSetValues(invis, XtNvalue, "", nullptr);
        calls.clear();
        XEvent event = keyEvent(c.keysym, c.state);
        if (event.xkey.keycode == 0)
            continue; // not on this server's keyboard
        act("Key", &event);
        EXPECT_EQ(valueOf(invis), c.value);
        EXPECT_EQ(calls.size(), std::strlen(c.value));
    }
}

TEST_F(InvisTest, ActivateRunsTheCallbackThenTheDefaultButton) {
    ASSERT_TRUE(app->realize());
    // The bulletin board takes the default button as the one to activate once the focus is
    // inside it.
    XmProcessTraversal(invis, XmTRAVERSE_CURRENT);
    app->settle();
    XEvent event = keyEvent(XK_Return);
    act("Activate", &event);
    EXPECT_EQ(calls, (std::vector<std::string>{"activate", "ok"}));
}

TEST_F(InvisTest, SetValuesTakesACopyAndWipesTheOldOne) {
    WipeRecorder wipes;
    char secret[] = "s3cret";
    XtVaSetValues(invis, XtNvalue, secret, nullptr);
    std::strcpy(secret, "other!");
    char* held = nullptr;
    XtVaGetValues(invis, XtNvalue, &held, nullptr);
    EXPECT_NE(held, secret);
    EXPECT_STREQ(held, "s3cret");
    // The initial empty copy was wiped and freed.
    EXPECT_EQ(WipeRecorder::sizes(), std::vector<int>{1});

    XtVaSetValues(invis, XtNvalue, nullptr, nullptr);
    EXPECT_EQ(valueOf(invis), "");
    EXPECT_EQ(WipeRecorder::sizes(), (std::vector<int>{1, 7}));
    EXPECT_EQ(WipeRecorder::dirty(), 0);
}

TEST_F(InvisTest, EveryCopyOfTheValueIsWipedBeforeItIsFreed) {
    ASSERT_TRUE(app->realize());
    WipeRecorder wipes;
    typeWithActions("abc");  // frees "", "a", "ab"
    act("Delete");           // frees "abc"
    act("EraseToLineBegin"); // frees "ab"
    typeWithActions("z");    // frees ""
    EXPECT_EQ(valueOf(invis), "z");
    XtDestroyWidget(invis); // frees "z"
    app->settle();
    invis = nullptr;
    EXPECT_EQ(WipeRecorder::sizes(), (std::vector<int>{1, 2, 3, 4, 3, 1, 2}));
    EXPECT_EQ(WipeRecorder::dirty(), 0);
}

// Reads the one-pixel column where the bar of an empty value is drawn.
TEST_F(InvisTest, TheBarBlinksOnlyWhileFocused) {
    ASSERT_TRUE(app->realize());
    Pixel foreground = 0;
    XtVaGetValues(invis, XmNforeground, &foreground, nullptr);
    auto barShown = [&] { return inner().at(0, 6) == (foreground & 0xffffff); };
    EXPECT_FALSE(barShown());

    XtWidgetProc highlight =
        ((XmPrimitiveWidgetClass)invisWidgetClass)->primitive_class.border_highlight;
    highlight(invis);
    EXPECT_TRUE(barShown());
    xvfb::saveTestScreenshot(app->display, XtWindow(app->shell), "bar");
    EXPECT_TRUE(app->pumpUntil([&] { return !barShown(); }));
    EXPECT_TRUE(app->pumpUntil([&] { return barShown(); }));

    ((XmPrimitiveWidgetClass)invisWidgetClass)->primitive_class.border_unhighlight(invis);
    EXPECT_FALSE(barShown());
}

TEST_F(InvisTest, DestroyingAFocusedEntryCancelsItsBlinkTimer) {
    ASSERT_TRUE(app->realize());
    ((XmPrimitiveWidgetClass)invisWidgetClass)->primitive_class.border_highlight(invis);
    XtDestroyWidget(invis);
    invis = nullptr;
    // Let more than one blink period pass; a timer left behind would run on freed memory.
    bool later = false;
    XtAppAddTimeOut(
        app->app, 1200, [](XtPointer done, XtIntervalId*) { *static_cast<bool*>(done) = true; },
        &later);
    EXPECT_TRUE(app->pumpUntil([&] { return later; }));
}

TEST_F(InvisTest, AnInsensitiveEntryIsGreyedWithACheckerboard) {
    XtVaSetValues(invis, XtNcolumns, 10, XtNvalue, "abc", nullptr);
    ASSERT_TRUE(app->realize());
    Pixel foreground = 0, background = 0;
    XtVaGetValues(invis, XmNforeground, &foreground, XmNbackground, &background, nullptr);
    XtSetSensitive(invis, False);
    xvfb::Pixels grey = inner();
    xvfb::saveTestScreenshot(app->display, XtWindow(app->shell));
    int m = margin(); // the checkerboard is laid from the window's origin
    // The top edge of the first box: every other pixel is covered by the background colour.
    for (int x = 0; x < 7; ++x) {
        SCOPED_TRACE(x);
        bool covered = (x + m + m) % 2 == 0;
        EXPECT_EQ(grey.at(x, 0), (covered ? background : foreground) & 0xffffff);
    }
}

} // namespace
