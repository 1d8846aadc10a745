// svrinst_gui.cpp: the server installer's entry point.
#include "install/DebugLog.h"
#include "install/PasswordArguments.h"
#include "install/RunningCommands.h"
#include "platform/krx.h"
#include "server/ServerStartup.h"
#include "server/gui/ServerDialog.h"

#include <cstdlib>
#include <ostream>

namespace {

void logItemArguments(int count, char** items) {
    for (int i = 0; i < count; ++i)
        dbFile << "item argument " << i << ": " << loggedArgument(items[i]) << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    openDebugLog();
    // A signal that ends the installer ends the commands it runs first.
    endCommandsOnSignals();
    refuseUnlessRoot();
    initialiseRuntime();
    pick_off_X_args(&argc, argv);
    int count = 0;
    char** items = prepareServerInstall(argc, argv, &count);
    logItemArguments(count, items);
    {
        TryFrame frame;
        if (frame.run([&] { server_main(count, items); }) != 0)
            frame.again();
    }
    std::exit(0);
}
