// RunningThread.cpp - the runtime's link to the threads substrate.
#include "platform/RunningThread.h"

// Until the substrate is linked the process has one flow of control.
void krx_start_threads() {}

const void* krx_running_thread() {
    return nullptr;
}
