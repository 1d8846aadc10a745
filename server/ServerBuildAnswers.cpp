// ServerBuildAnswers.cpp: the server build's fixed answers to client and product lookups.
#include "install/ServerBuildAnswers.h"

#include <cstdlib>
#include <cstring>

void handleBootstrap(const Str&, const Str&, const Str&) {}

char* getClientBaseOid(const char*) {
    return nullptr;
}

// Returns the text unchanged, in a new block from malloc that the caller frees with free(); a null
// text or a failed allocation gives null.
char* kbs_decrypt(const char* text) {
    if (!text)
        return nullptr;
    // The length counts the terminating null, so the copy is terminated too: "ab" takes 3 bytes.
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

char* findProductInfo(const Str&, int) {
    return nullptr;
}

char* findPatchInfo(const Str&, int) {
    return nullptr;
}

Str PathFromPlatform(const Str&, const Str&) {
    return Str();
}

Str FullPathFromPlatform(const Str&, const Str&) {
    return Str();
}

Str ArchSpecificPartFromPlatform(const Str&, const Str&) {
    return Str();
}

InstallHost* getMNInstallHostObject(const Str&, char*, int, int, const char*) {
    return nullptr;
}

char* GetInstallDir() {
    return nullptr;
}

Str pcOidFromName(const Str&) {
    return Str();
}

// It has C linkage and returns a static empty literal, which the caller must not free.
extern "C" const char* t_KRX_PcManagedNode_Pc_Managed_Node_get_host_type() {
    return "";
}
