// PrivateTmp.h: shell lines that give a private mount namespace (unshare -m --propagation
// private) a fresh, empty /tmp, for the tests that run the whole program in one.
#pragma once

#include <string>
#include <vector>

namespace privatetmp {

/// Single-quotes word for /bin/sh.
inline std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

/// Shell lines that mount a fresh tmpfs on /tmp; each of trees (the checkout, the build tree)
/// that lies below /tmp is bound back in at its own path, through a view of the machine's /tmp
/// kept on /mnt. The view is recursive, so a tree on a mount of its own below /tmp (a clone
/// on a tmpfs there) comes along, and private, so nothing mounted inside reaches the machine.
/// A step that fails ends the shell with status 99.
inline std::string freshTmpScript(const std::vector<std::string>& trees) {
    std::string script = "mount --rbind /tmp /mnt || exit 99\n"
                         "mount --make-rprivate /mnt || exit 99\n"
                         "mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 99\n";
    for (const std::string& tree : trees) {
        if (tree.rfind("/tmp/", 0) != 0)
            continue;
        script += "mkdir -p " + quoted(tree) + " && mount --rbind " +
                  quoted("/mnt/" + tree.substr(5)) + " " + quoted(tree) + " || exit 99\n";
    }
    return script;
}

} // namespace privatetmp
