// Placeholder until pushing lands: the goodbye step and the dialog's entry points.
#include "server/ServerInstall.h"

#include <cstdlib>
#include <cstring>

void zev_goodbye() {}

int gui_zev_install_check(int, char**, char** text) {
    *text = strdup("");
    return 1;
}

int gui_zev_install_doit(const char** text) {
    *text = "\nCompleted.";
    return 1;
}

void gui_zev_goodbye() {}
