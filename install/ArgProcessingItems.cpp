// ArgProcessingItems.cpp: the dialog's item argument vector, built from the dialog items
// of the run's install index or from the lines of a seed file (-A).
//
// The vector and its texts are allocated once per BuildUpArgs and kept for the run:
// entry 0 is the program name, the item arguments follow, and a null pointer ends it.
#include "install/Args.h"

#include "install/DebugLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The vector handed to the dialog; the previous one is released when a new one is built.
char** itemVector = nullptr;

void releaseItemVector() {
    if (!itemVector)
        return;
    for (char** p = itemVector; *p; ++p)
        std::free(*p);
    std::free(itemVector);
    itemVector = nullptr;
}

char* duplicate(const char* text) {
    char* copy = strdup(text);
    if (!copy) {
        std::perror("strdup");
        std::abort();
    }
    return copy;
}

// Turns the collected texts into a fresh, null-terminated vector of heap copies.
char** storeItemVector(const std::vector<char*>& entries, int* count) {
    releaseItemVector();
    itemVector = static_cast<char**>(std::calloc(entries.size() + 1, sizeof(char*)));
    if (!itemVector) {
        std::perror("calloc");
        std::abort();
    }
    for (size_t i = 0; i < entries.size(); ++i)
        itemVector[i] = entries[i];
    *count = static_cast<int>(entries.size());
    return itemVector;
}

// The item argument that fillInOption makes of `text`, always as a heap copy of its own.
char* filledIn(const std::string& text, const Str& prefix) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* result = fillInOption(buffer.data(), prefix);
    return result == buffer.data() ? duplicate(buffer.data()) : result;
}

const OperationInfo* indexOfPhase() {
    switch (argInfo.phase) {
    case PHASE_SERVER:
    case PHASE_CLIENT:
        return &argInfo.platformIndex;
    case PHASE_PRODUCT:
        return &argInfo.productIndex;
    case PHASE_PATCH:
        return &argInfo.patchIndex;
    default:
        return nullptr;
    }
}

bool pcInstallProduct() {
    return argInfo.phase == PHASE_PRODUCT && argInfo.productIndex.pcInstall() == 1;
}

// The whole seed file up to its first 0xFF byte; false when it cannot be read or is too
// large for a string.
bool readSeedFile(const Str& name, std::string& text) {
    struct stat st;
    if (stat(name.chars(), &st) != 0 || S_ISDIR(st.st_mode) || st.st_size > Str::kMaxLength)
        return false;
    std::ifstream in(name.chars(), std::ios::binary);
    if (!in)
        return false;
    std::getline(in, text, '\xff');
    return !in.bad() && text.size() <= static_cast<size_t>(Str::kMaxLength);
}

} // namespace

char** itemArgsFromSeedFile(const char* programName, const Str& seedFile, const Str& prefix,
                            int* count) {
    std::vector<char*> entries;
    entries.push_back(duplicate(programName));
    dbFile << "reading seed file " << seedFile << std::endl;
    std::string text;
    if (!readSeedFile(seedFile, text)) {
        dbFile << "can't read seed file " << seedFile << std::endl;
        std::fprintf(stderr, "can't read -A args file `%s'\n", seedFile.chars());
        char** vector = storeItemVector(entries, count);
        *count = 0;
        return vector;
    }
    if (pcInstallProduct())
        entries.push_back(filledIn("-P", prefix));
    std::string::size_type start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        entries.push_back(filledIn(text.substr(start, end - start), prefix));
        start = end + 1;
    }
    return storeItemVector(entries, count);
}

char** itemArgsFromIndex(const char* programName, const Str& prefix, int* count) {
    std::vector<char*> entries;
    entries.push_back(duplicate(programName));
    Array<GuiItem> items;
    if (const OperationInfo* index = indexOfPhase())
        items = index->guiItems();
    else
        dbFile << "bad phase!" << std::endl;
    if (pcInstallProduct())
        entries.push_back(duplicate("-P"));
    for (int i = 0; i < items.length(); ++i) {
        const GuiItem& item = items[i];
        if (item.phase() != argInfo.phase)
            continue;
        if (item.flag() == 'N') {
            entries.push_back(duplicate("-N"));
            continue;
        }
        std::string text = std::string("-") + item.flag() + item.type().myName().chars();
        if (!item.rest().empty())
            text += std::string(":") + item.rest().chars();
        entries.push_back(filledIn(text, prefix));
    }
    return storeItemVector(entries, count);
}

Str CheckDir(const char* path) {
    DIR* dir = opendir(path);
    if (!dir)
        return Str();
    closedir(dir);
    return Str(path);
}
