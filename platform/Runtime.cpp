// Runtime.cpp - start-up of the platform runtime.
#include "platform/Runtime.h"

#include "platform/RunningThread.h"

const krx_type_repository KRX_SysAdmin_type_repository{"KRX::SysAdmin"};
const krx_type_repository _imp_KRX_SysAdmin_type_repository{"KRX::SysAdmin::impl"};
const krx_type_repository type_repository_null{nullptr};

namespace {
bool initialised = false;
}

// Counts repositories up to a null pointer or one with a null name (type_repository_null):
// {SysAdmin, impl, null} gives 2. Only the first call starts the threads substrate, and firstCall
// reports whether this call was that one.
int krx_init(krx_init_record* out, const krx_type_repository* const* repositories) {
    int count = 0;
    while (repositories && repositories[count] && repositories[count]->name)
        ++count;
    const bool first = !initialised;
    if (first) {
        krx_start_threads();
        initialised = true;
    }
    if (out) {
        out->repositoryCount = count;
        out->firstCall = first ? 1 : 0;
    }
    return 0;
}

int krx_client_init() {
    return 0;
}

int kbs_init() {
    return 0;
}

bool krx_initialised() {
    return initialised;
}
