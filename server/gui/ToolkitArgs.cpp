// ToolkitArgs.cpp: password arguments masked for the toolkit.
#include "server/gui/ToolkitArgs.h"

#include "install/PasswordArguments.h"

#include <cstdlib>
#include <cstring>
#include <string>

char** masked_toolkit_args(int argc, char** argv) {
    // calloc leaves the extra last slot null, ending the vector as argv ends.
    auto** view = static_cast<char**>(std::calloc(static_cast<std::size_t>(argc) + 1, sizeof(char*)));
    for (int i = 0; i < argc; ++i) {
        if (carriesPassword(argv[i])) {
            // Keeps everything through the first '=', so name=value becomes name=XxX.
            std::string masked(argv[i], std::strchr(argv[i], '=') + 1);
            view[i] = strdup((masked + "XxX").c_str());
        } else {
            // Other entries share argv's pointers.
            view[i] = argv[i];
        }
    }
    return view;
}

void take_back_toolkit_args(int originalCount, char** original, char** before, int* argc,
                            char** view) {
    int kept = 0;
    int from = 0; // survivors keep their order, so the search resumes after the last match
    for (int i = 0; i < *argc; ++i) {
        for (int j = from; j < originalCount; ++j) {
            // Entries are matched by pointer, not by text, so a masked copy still finds its
            // original; e.g. matches at j=1 and j=3 put original[1] and original[3] into slots 0
            // and 1.
            if (before[j] == view[i]) {
                original[kept++] = original[j];
                from = j + 1;
                break;
            }
        }
    }
    *argc = kept;
    original[kept] = nullptr;
}
