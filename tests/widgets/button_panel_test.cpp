// Tests of the ButtonPanel widget on a real X server.
#include "XtTestApp.h"
#include "widgets/ButtonPanel.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>

TEST(ButtonPanelTest, Smoke) {
    SVRINST_REQUIRE_X();
    XtTestApp app;
    ASSERT_NE(app.display, nullptr);
    Widget panel =
        XtVaCreateManagedWidget("ButtonHolder", buttonPanelWidgetClass, app.shell, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, panel, XmNwidth, 200,
                                          XmNheight, 100, nullptr);
    XtVaCreateManagedWidget("sep", xmSeparatorWidgetClass, panel, nullptr);
    Widget b1 = XtVaCreateManagedWidget("OK", xmPushButtonWidgetClass, panel, nullptr);
    XtVaCreateManagedWidget("Cancel", xmPushButtonWidgetClass, panel, nullptr);
    (void)form;
    ASSERT_TRUE(app.realize());
    std::cout << geometryOf(panel) << geometryOf(form) << geometryOf(b1) << "\n";
    printf("%s\n", xvfb::saveTestScreenshot(app.display, XtWindow(app.shell)).c_str());
}
