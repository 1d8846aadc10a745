/*
 * Checks that a named configuration file exists, is not a directory and opens for reading, then
 * closes it at once; failures go to the debug log and standard error, while an empty name is
 * refused silently.
 */
#include "install/ConfigFileCheck.h"

#include "install/DebugLog.h"

#include <cstdio>
#include <ostream>
#include <sys/stat.h>

bool readableConfigFile(const char* name) {
    if (name[0] == '\0')
        return false;
    struct stat st;
    FILE* f = nullptr;
    if (stat(name, &st) == 0 && !S_ISDIR(st.st_mode))
        f = std::fopen(name, "r");
    if (!f) {
        dbFile << "can't open configuration file `" << name << "'" << std::endl;
        std::fprintf(stderr, "can't open configuration file `%s'\n", name);
        return false;
    }
    std::fclose(f);
    return true;
}
