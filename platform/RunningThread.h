// RunningThread.h - the runtime's view of the cooperative threads: starting
// the substrate and telling the running thread apart, for the per-thread
// exception frames.
#pragma once

/// Initialises the threads substrate (once); the caller becomes its main
/// thread.
void krx_start_threads();

/// A value that differs between live threads and stays the same for one
/// thread over its life.
const void* krx_running_thread();
