// InstallCatalog.cpp - default texts of the installer's message catalogs.
//
// Only the numbered entries with a text are in use; the empty ones are
// numbers this installer never makes.  The texts are the catalogs' own,
// spelling included: translated catalogs are matched to them by number.
#include "install/InstallCatalog.h"

// clang-format off
const char* const InstallCatalog[kInstallCatalogEntries] = {
    /* 0 */ "InstallCatalog",
    /* 1-91 */ "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "",
    /* 92 */ "The following problems were encountered:",
    /* 93 */ " Host %1$s:",
    /* 94 */ "",
    /* 95 */ "  The type of this machine could not be classified as a supported architecture.",
    /* 96 */ "  Error: The entered path `%1$s' for %2$s does not start with an '/'.  You must use absolute path names.",
    /* 97 */ "  Trusted host access failed: Could not look up shell/tcp service with getservent.",
    /* 98 */ "  Root access failed: Could not look up exec/tcp service with getservent.",
    /* 99 */ "  Trusted host access from KZN server denied: check host name, /.rhosts, etc.",
    /* 100 */ "  Root access from KZN server denied: check host name, password, etc.",
    /* 101 */ "  Local command setup failed: `%1$s'",
    /* 102 */ "  Local command fork failed: `%1$s'.\n"
        "this is bad, your machine might be overloaded; trying to continue...",
    /* 103 */ "  Local command popen failed: `%1$s'.\n"
        "this is bad, your machine might be overloaded; trying to continue...",
    /* 104 */ "  Can not open file `%1$s' for transfer: `%2$s'\n"
        "trying to continue...",
    /* 105 */ "  The following directories do not exist:\n"
        "   (select ``create if missing'' option to override)\n"
        "%0$I{    %1$s}{\n}",
    /* 106 */ "  The filesystem behind `%1$s' could not be determined.",
    /* 107 */ "  The path `%1$s' is read only.",
    /* 108 */ "  The %1$s can not be shared from %2$s because the host is not known about.",
    /* 109 */ "  The %1$s can not be shared from %2$s because each host must have it's own unique copy.",
    /* 110 */ "  The %1$s can not be shared from %2$s because their architectures differ.",
    /* 111 */ "  The %1$s can not be shared from %2$s because the description for this operation could not be found.",
    /* 112 */ "  Could not find a valid %1$s media packet listed in the installation index (.IND) file for this type of platform.  Check that the cdrom image directory is set correctly for what you are trying to do.",
    /* 113 */ "  There is not enough disk space for the %1$s portion on %2$s:%3$s.",
    /* 114 */ "  The transfer will be attempted anyway, but there is is not enough disk space for the %1$s portion on %2$s:%3$s.",
    /* 115 */ "  Could not find script %1$s.",
    /* 116 */ "  Can not find/talk to managed node %1$s",
    /* 117 */ "",
    /* 118 */ "  %0$M",
    /* 119-125 */ "", "", "", "", "", "", "",
    /* 126 */ "This node, which owns the cdrom media image, is not reachable.",
    /* 127 */ "This node is not a managed node.  For product install, the cdrom media image must be reachable from a managed node.",
    /* 128-135 */ "", "", "", "", "", "", "", "",
    /* 136 */ "\n"
        " Fatal error: something went wrong copying the distrubution binary\n"
        " (%1$s)\n"
        " it doesn't exist, or is not executable.\n"
        " Aborting the distribution of this portion.\n"
        "\n",
    /* 137-148 */ "", "", "", "", "", "", "", "", "", "", "", "",
    /* 149 */ "Could not find a valid installation index file (%7$s/%8$s.IND).  Please check to see that the media directory and index file name are set correctly.",
    /* 150-151 */ "", "",
    /* 152 */ "  No answer came about the %1$s portion (%2$s): the scouting of this host stopped early or its output was lost.",
    /* 153 */ "  The %1$s portion was not scouted: %2$s",
    /* 154 */ "  The location `%2$s' of the %1$s portion is refused: `%3$s' on its path belongs to the user with id %4$s, neither root nor the user the installer runs as.",
    /* 155 */ "  The location `%2$s' of the %1$s portion is refused: every user may write to `%3$s' on its path, which has no sticky bit.",
    /* 156 */ "  The location `%2$s' of the %1$s portion is refused: `%3$s' on its path is a symbolic link in a directory that others may write, owned neither by root, by the user the installer runs as, nor by that directory's owner.",
    /* 157 */ "  The location `%2$s' of the %1$s portion is refused: `%3$s' on its path cannot be examined (its listing cannot be read, or symbolic links lead on too long).",
    /* 158 */ "  The location `%2$s' of the %1$s portion is refused: `%3$s' on its path was missing when the path was walked, although the location was there (another user may be moving a directory on its path).",
    /* 159 */ "  The location `%2$s' of the %1$s portion is refused: `%3$s' on its path is neither a directory, a symbolic link nor a regular file, and cannot be followed.",
    /* 160 */ "  The location `%2$s' of the %1$s portion is refused: `%3$s' on its path is a symbolic link whose target was missing when it was read, and cannot be followed.",
    /* 161 */ "  The directory `%2$s' made for the %1$s portion is left in place: its location was refused, and nothing is removed through a path that another user could change.",
    /* 162 */ "  The location `%2$s' of the %1$s portion is refused: `%3$s' on its path is missing, in a directory that every user may write, so another user could make it.",
    /* 163 */ "  The location `%2$s' of the %1$s portion is refused: the group %4$s may write to `%3$s' on its path, and users other than root and the user the installer runs as can be in that group; take that permission away from the group, or choose another location.",
    /* 164 */ "  The location `%2$s' of the %1$s portion is refused: every user may write to the location directory `%3$s' itself, sticky or not; install into a directory inside it that only root may write.",
    /* 165 */ "  The location `%2$s' of the %1$s portion is refused: the access control list of `%3$s' on its path lets a user other than root and the user the installer runs as write there or in what is made there (entry %4$s); take that entry's write permission away, or choose another location.",
    /* 166 */ "  The location `%2$s' of the %1$s portion is refused: `%3$s' on its path has an access control list that could not be read (getfacl is missing there or failed); make getfacl work on that host, or choose another location.",
    /* 167 */ "  The location `%2$s' of the %1$s portion is refused: `%3$s' on its path has an access control list of a kind that getfacl does not show, so who may write there is not known; choose a location without such a list on its path.",
    /* 168 */ "  The location `%2$s' of the %1$s portion is refused: the access control list of `%3$s' on its path holds an entry of a kind that the installer does not know (%4$s), which may let another user write there; remove that entry, or choose another location.",
};

// The plan texts, indexed by message number like InstallCatalog: entry 0 holds the catalog's own
// name, and each empty string fills a number this installer never makes so that later texts keep
// their numbers. The %N$s markers pick arguments by position, so one text may use them in any
// order or skip some, as entries 5 to 7 start at %2$s. The array's length is fixed by
// kInstallOpsCatalogEntries, so an entry must be added with its number kept in line with the
// count.
const char* const InstallOpsCatalog[kInstallOpsCatalogEntries] = {
    /* 0 */ "InstallOpsCatalog",
    /* 1 */ "\n"
        "Unless you cancel, the following operations will be executed:",
    /* 2 */ "\n"
        "There are no file operations to execute.  To proceed with installation \n"
        "object registration, select continue.",
    /* 3 */ "    %1$s will inherit the %2$s from %3$s's installation.",
    /* 4 */ "    %1$s already has the %2$s installed.",
    /* 5 */ "    need to copy the machine specific %2$s to\n"
        "         %3$s:%4$s",
    /* 6 */ "    need to copy the architecture specific %2$s to\n"
        "         %3$s:%4$s",
    /* 7 */ "    need to copy the machine independent %2$s to\n"
        "         %3$s:%4$s",
    /* 8 */ "Inspecting node %1$s...\n",
    /* 9 */ "\n"
        "The following operations will be executed:",
    /* 10-14 */ "", "", "", "", "",
    /* 15 */ "    %1$s already has the %2$s installed (from %3$s).",
    /* 16-21 */ "", "", "", "", "", "",
};
// clang-format on
