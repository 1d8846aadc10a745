// install/HostFilesRegular.h: opening a local file that the engine is to read, only when it
// is a regular file.
//
// A FIFO in place of a package or an index would block the open itself (until some writer
// comes) and then every read; a device could go on for ever. The file is opened without
// waiting, looked at, and refused unless it is a regular file (a symbolic link to one is
// followed, as any open does).
#ifndef INSTALL_HOSTFILESREGULAR_H
#define INSTALL_HOSTFILESREGULAR_H

#include <string>
#include <sys/stat.h>

extern const char* const kNotARegularFile; // "not a regular file"

// The descriptor of path opened for reading (close-on-exec, in blocking mode again), with its
// status in *status when that is given; or -1 with why set to the system's text for the error
// or to kNotARegularFile.
int openRegularFile(const char* path, std::string& why, struct stat* status = nullptr);

#endif
