// Placeholder until the install steps land: the check plans nothing and the do step does
// nothing.
#include "server/ServerInstall.h"

#include <cstdlib>
#include <cstring>

void zev_install_check(int, char**, std::ostream&) {}
int zev_install_doit() { return 1; }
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
