// svrinst_gui.cpp: the server installer's entry point.
#include "install/DebugLog.h"
#include "platform/krx.h"
#include "server/ServerStartup.h"

#include <cstdlib>
#include <ostream>

namespace {

// Stands where the dialog will take over: records the item arguments it would receive.
void handOffToDialog(int count, char** items) {
    for (int i = 0; i < count; ++i)
        dbFile << "item argument " << i << ": " << items[i] << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    openDebugLog();
    refuseUnlessRoot();
    initialiseRuntime();
    int count = 0;
    char** items = prepareServerInstall(argc, argv, &count);
    {
        TryFrame frame;
        if (frame.run([&] { handOffToDialog(count, items); }) != 0)
            frame.again();
    }
    std::exit(0);
}
