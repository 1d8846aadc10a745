// InstallOperation.h: one queued step of the plan.
//
// Planning fills a default operation with one of the op* members and queues it; the plan text
// prints it with tellOp; execution dispatches on its kind. Operations are values held in
// Array<InstallOperation>.
#pragma once

#include "foundation/Array.h"
#include "foundation/Message.h"
#include "foundation/Str.h"
#include "install/FilePack.h"
#include "install/FileSystemInfo.h"
#include "install/InstallType.h"
#include "install/Script.h"

#include <ostream>

enum OpType {
    OP_NONE = 0,
    OP_GET_FROM = 1,
    OP_DO_FILE_PACK = 2,
    OP_EXEC_SCRIPT = 3,
    OP_RM_FILE = 4,
    OP_ALREADY_INSTALLED = 5
};

class InstallOperation {
public:
    InstallOperation() = default;

    /// A push of the package that serves type on arch for fsi's client host. May file
    /// messages 112, 113 or 114 and turn the operation into OP_NONE.
    void opDoFilePack(const InstallType& type, const FileSystemInfo& fsi, const Str& arch,
                      const Str& from);
    /// A script operation for the type (no caller in the server installer).
    void opExecScript(const InstallType& type);
    OpType opGetFrom(const InstallType& type, const Str& from, const Str& host, const Str& arch);
    OpType opRmFile(const InstallType& type, const Str& file, const Str& host);
    OpType opAlreadyInstalled(const InstallType& type, const Str& from, const Str& host,
                              const Str& arch);

    /// The operation's lines of the plan text.
    void tellOp(std::ostream& os) const;
    /// The catalog form of the plan lines (caller deletes), or null.
    Message* opMessage() const;

    const FilePack& getFilePack() const { return filePack; }
    const FileSystemInfo& getFsInfo() const { return fsInfo; }
    const Script& getScript() const { return script; }
    int opValid() const { return op != OP_NONE; }

    OpType op = OP_NONE;
    InstallType type;
    Str arch;
    Str from;
    Str host;
    FilePack filePack;
    FileSystemInfo fsInfo;
    Script script;
    /// For OP_RM_FILE the paths to remove; for a push the further hosts it serves (planning
    /// folds pushes of one package into one directory when multiplexing).
    Array<Str> files;
    /// For a push: the install type (its table position) that each entry of files is served
    /// for, in the same order; a folded push may serve another type than the operation's own.
    Array<int> sharedTypes;
};

ARRAY_INSTANCE(InstallOperation);
