// Runtime.h - start-up of the platform runtime.
//
// krx_init must run once on the process's initial flow of control before the
// first cooperative thread is created: it initialises the threads substrate,
// and the initial flow becomes the main thread.  Later calls do nothing.
#pragma once

/// A type repository handed to krx_init; the list ends with
/// type_repository_null.
struct krx_type_repository {
    const char* name;
};

extern const krx_type_repository KRX_SysAdmin_type_repository;
extern const krx_type_repository _imp_KRX_SysAdmin_type_repository;
extern const krx_type_repository type_repository_null;

/// What krx_init reports.
struct krx_init_record {
    int repositoryCount; // repositories before the closing null one
    int firstCall;       // 1 when this call initialised the runtime
};

/// Initialises the runtime and the threads substrate.  repositories may be
/// null.  Returns 0.
int krx_init(krx_init_record* out, const krx_type_repository* const* repositories);
/// The client and application-services parts; nothing to set up here.
int krx_client_init();
int kbs_init();
/// Whether krx_init has run.
bool krx_initialised();
