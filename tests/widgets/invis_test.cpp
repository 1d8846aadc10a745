// Tests of the Invis hidden-entry widget on a real X server.
#include "XtTestApp.h"
#include "widgets/Invis.h"

#include <Xm/Form.h>

TEST(InvisTest, Smoke) {
    SVRINST_REQUIRE_X();
    XtTestApp app;
    ASSERT_NE(app.display, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, app.shell, nullptr);
    Widget invis =
        XtVaCreateManagedWidget("EncryptedText", invisWidgetClass, form, XmNvalue, "abc", nullptr);
    ASSERT_TRUE(app.realize());
    std::cout << geometryOf(invis) << "\n";
    char* value = nullptr;
    XtVaGetValues(invis, XmNvalue, &value, nullptr);
    EXPECT_STREQ(value, "abc");
    XmProcessTraversal(invis, XmTRAVERSE_CURRENT);
    app.settle();
    printf("%s\n", xvfb::saveTestScreenshot(app.display, XtWindow(app.shell)).c_str());
}
