// install/FilePackCommands.cpp: shell text of pushes and script runs, and its answers.
#include "install/FilePackCommands.h"

#include "install/OwnEnvironment.h"
#include "install/ShellWord.h"

#include <cstdlib>
#include <string>

const char* const kUnpackTrailer = "FILEPACK_ENGINE_EXIT=";
const char* const kNoDirectory = "nodir";
const char* const kMarkersWord = "FILEPACK_MARKERS=";
const char* const kMarkerDirectory = ".installed";

namespace {

const char* const kEngineDirectoryWord = "ENGINE_DIR=";
const char* const kEngineReadyWord = "ENGINE_READY";
const char* const kScriptDirectoryWord = "SCRIPT_DIR=";
const char* const kEngineDirectoryPrefix = "fpdrive.";
const char* const kScriptDirectoryPrefix = "cis.";

std::string text(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

// tmpDir without trailing slashes ("/" stays "/"), so that "dir/" and "dir" name one parent.
std::string parentDirectory(const Str& tmpDir) {
    std::string parent = text(tmpDir);
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    return parent;
}

std::string joined(const std::string& parent, const std::string& name) {
    return parent == "/" ? "/" + name : parent + "/" + name;
}

// The rest of the first line of output that begins with word; false when no line does.
bool lineValue(const std::string& output, const std::string& word, std::string& value) {
    for (size_t at = 0; at < output.size();) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        if (output.compare(at, word.size(), word) == 0) {
            value = output.substr(at + word.size(), end - at - word.size());
            return true;
        }
        at = end + 1;
    }
    return false;
}

// The directory a mktemp command reported after word, when it is a fresh name directly below
// the parent made from the template prefix; else "".
std::string madeDirectory(const Str& output, const char* word, const Str& tmpDir,
                          const char* prefix) {
    std::string value;
    if (!lineValue(text(output), word, value))
        return "";
    std::string expected = joined(parentDirectory(tmpDir), prefix);
    if (value.size() <= expected.size() || value.compare(0, expected.size(), expected) != 0)
        return "";
    if (value.find('/', expected.size()) != std::string::npos)
        return "";
    return value;
}

Str mkdtempCommand(const Str& tmpDir, const char* prefix, const char* word) {
    Str templ(joined(parentDirectory(tmpDir), std::string(prefix) + "XXXXXX").c_str());
    return Str("umask 077;if D=`mktemp -d ") + shellQuote(templ) + "`;then echo \"" + word +
           "$D\";cd \"$D\" && ";
}

} // namespace

Str engineCopyCommand(const Str& tmpDir, const Str& engineInBundle, const Str& tarExtract) {
    Str engine = shellQuote(engineInBundle);
    return mkdtempCommand(tmpDir, kEngineDirectoryPrefix, kEngineDirectoryWord) + tarExtract +
           " && test -f " + engine + " && test -x " + engine + " && echo " + kEngineReadyWord +
           ";fi";
}

Str engineCopyInput(const Str& bundle, const Str& engineInBundle) {
    return Str("cd ") + shellQuote(bundle) + " && tar chf - " + shellQuote(engineInBundle);
}

EngineCopyAnswer parseEngineCopyAnswer(const Str& output, const Str& tmpDir) {
    EngineCopyAnswer answer;
    std::string directory =
        madeDirectory(output, kEngineDirectoryWord, tmpDir, kEngineDirectoryPrefix);
    answer.directory = Str(directory.c_str());
    std::string ignored;
    answer.ready =
        !directory.empty() && lineValue(text(output), kEngineReadyWord, ignored) && ignored.empty();
    return answer;
}

Str engineRemovalCommand(const Str& directory, const Str& engineInBundle) {
    std::string relative = text(engineInBundle);
    Str command = Str("(D=") + shellQuote(directory) +
                  ";if cd -P \"$D\" 2>/dev/null&&[ -O . ]&&[ ! -h \"$D\" ]&&[ \"$D\" -ef . ];then "
                  "rm -f " +
                  shellQuote(engineInBundle);
    // The directories the tar stream made, innermost first.
    Str made;
    for (size_t slash = relative.rfind('/'); slash != std::string::npos && slash > 0;
         slash = relative.rfind('/', slash - 1)) {
        relative.resize(slash);
        made += Str(" ") + shellQuote(Str(relative.c_str()));
    }
    if (!made.empty())
        command += Str(";rmdir") + made;
    return command + ";cd /&&rmdir \"$D\";fi)";
}

namespace {

// The keeper of an engine copy (see unpackCommand): its arguments are the engine's directory,
// the engine's name, and the names of the directories from there up to the private directory.
const char* const kKeeper = "cd \"$1\"||exit 0;read k;[ \"$k\" = k ]&&exit 0;rm -f \"$2\";shift 2;"
                            "for d;do cd -P ..&&rmdir \"$d\"||exit 0;done";

Str keeperCommand(const EngineCopyPlace& copy) {
    std::string base = text(copy.directory);
    std::string relative = text(copy.engineInBundle);
    size_t slash = relative.rfind('/');
    std::string engineDirectory =
        slash == std::string::npos ? base : joined(base, relative.substr(0, slash));
    Str command =
        Str("command -v setsid >/dev/null&&setsid sh -c ") + shellQuote(kKeeper) + " sh " +
        shellQuote(Str(engineDirectory.c_str())) + " " +
        shellQuote(Str(relative.substr(slash == std::string::npos ? 0 : slash + 1).c_str()));
    // The directories to leave and remove, innermost first, up to the private directory.
    while (slash != std::string::npos) {
        relative.resize(slash);
        size_t before = relative.rfind('/');
        command +=
            Str(" ") +
            shellQuote(Str(relative.substr(before == std::string::npos ? 0 : before + 1).c_str()));
        slash = before;
    }
    std::string own = base.substr(base.rfind('/') + 1);
    return command + " " + shellQuote(Str(own.c_str()));
}

// A marker's name must stay inside the marker directory: a plain file name.
bool plainFileName(const Str& name) {
    return !name.empty() && name != "." && name != ".." && name.index('/') < 0 &&
           name.index('\n') < 0;
}

// Writes the markers into kMarkerDirectory below the working directory and appends one
// MarkerResult per marker to $FPM. The directory is taken only when it is a directory (not a
// link) of the user the command runs as that no other user may write, so that no other user
// can put anything at the names written there. Each marker is written to a fresh file, made
// only where nothing (not even a link) stands, through the one exclusive open that makes it
// (the shell's noclobber), with the mode the umask gives, then renamed over the marker's name,
// so a link planted at that name is replaced, not followed; a directory (or a link to one) at
// that name is refused. The directory is made with mode 755 whatever a default access control
// list of the location would give it, so that its group cannot write it either.
// It runs in a subshell that starts with kOwnEnvironment, whose output is the new $FPM: what
// it reads from ls is the system's ls in an environment of the installer's own, while the
// command around it (the engine, and what runs after it) keeps the environment it has.
Str markerWriting(const std::vector<MarkerFile>& markers) {
    Str dir(kMarkerDirectory);
    Str linked, failed, unsafe;
    for (size_t i = 0; i < markers.size(); ++i) {
        linked += Str(static_cast<char>(MARKER_LINKED_DIRECTORY));
        failed += Str(static_cast<char>(MARKER_NOT_WRITTEN));
        unsafe += Str(static_cast<char>(MARKER_UNSAFE_DIRECTORY));
    }
    Str text = Str("umask 022;if [ ! -d ") + dir + " ] && [ ! -h " + dir + " ];then mkdir -m 755 " +
               dir + ";fi;if [ -h " + dir + " ];then FPM=" + linked + ";elif [ ! -d " + dir +
               " ];then FPM=" + failed + ";elif [ ! -O " + dir + " ];then FPM=" + unsafe +
               ";else case `LC_ALL=C ls -ld " + dir + " 2>/dev/null` in d????[!w]??[!w]*) ";
    for (const MarkerFile& marker : markers) {
        if (!plainFileName(marker.name)) {
            text += Str("FPM=${FPM}") + Str(static_cast<char>(MARKER_BAD_NAME)) + ";";
            continue;
        }
        Str target = dir + "/" + shellQuote(marker.name);
        Str fresh = dir + "/." + shellQuote(marker.name) + ".$$";
        text += Str("if [ ! -d ") + target + " ] && FPT=" + fresh +
                " && [ ! -e \"$FPT\" ] && [ ! -h \"$FPT\" ];then if (set -C;printf '%s' " +
                shellQuote(marker.text) + " >\"$FPT\") 2>/dev/null && mv -f \"$FPT\" " + target +
                ";then FPM=${FPM}1;else rm -f \"$FPT\";FPM=${FPM}0;fi;else FPM=${FPM}0;fi;";
    }
    // Each marker's text ends in ';', which the ";" here makes the end of the case's branch.
    return text + "; *) FPM=" + unsafe + ";; esac;fi";
}

} // namespace

Str unpackCommand(const Str& envPrefix, const Str& directory, const Str& engine, const Str& options,
                  const Str& source, const std::vector<MarkerFile>& markers,
                  const EngineCopyPlace* copy) {
    Str run = (copy ? Str("9>&- ") : Str()) + shellQuote(engine) + options + source + ";S=$?;";
    Str report;
    if (!markers.empty()) {
        run += Str("FPM=;if [ $S = 0 ];then FPM=$(") + kOwnEnvironment + "FPM=;" +
               markerWriting(markers) + ";printf %s \"$FPM\");fi;";
        report = Str(";echo \"") + kMarkersWord + "$FPM\"";
    }
    // Input the engine left unread is read to its end before the answer, so that the sender
    // never writes into a closed connection (which may cost the answer on its way back). That
    // happens after a success too: the engine looks at only so much of a package's padding.
    Str drain = source == "-" ? Str("cat >/dev/null;") : Str();
    // The keeper learns that the command got to its trailer; a keeper that is not there costs
    // the command nothing.
    Str arrived = copy ? Str("trap '' PIPE;echo k >&9 2>/dev/null;") : Str();
    Str unpack = envPrefix + "if cd " + shellQuote(directory) + ";then " + run +
                 "else S=" + kNoDirectory + ";fi;" + drain + arrived + "echo;echo \"" +
                 kUnpackTrailer + "$S\"" + report;
    if (!copy)
        return unpack;
    return Str("{ { ") + unpack + ";} 9>&1 >&8|{ " + keeperCommand(*copy) + ";};} 8>&1";
}

Str markerRemovalCommand(const Str& directory, const std::vector<MarkerFile>& markers) {
    Str dir(kMarkerDirectory);
    Str command = Str("cd ") + shellQuote(directory) + " && [ -d " + dir + " ] && [ ! -h " + dir +
                  " ] && rm -f";
    for (const MarkerFile& marker : markers)
        if (plainFileName(marker.name))
            command += Str(" ") + dir + "/" + shellQuote(marker.name);
    return command;
}

UnpackAnswer parseUnpackAnswer(const Str& output) {
    UnpackAnswer answer;
    std::string all = text(output);
    std::string mark = std::string("\n") + kUnpackTrailer;
    size_t at = all.rfind(mark);
    if (at == std::string::npos) {
        answer.output = output;
        return answer;
    }
    std::string value = all.substr(at + mark.size());
    std::string rest;
    size_t end = value.find('\n');
    if (end != std::string::npos) {
        rest = value.substr(end + 1);
        value.resize(end);
    }
    answer.output = Str(all.data(), static_cast<int>(at));
    if (value == kNoDirectory) {
        answer.finished = true;
        return answer;
    }
    char* after = nullptr;
    long status = value.empty() ? -1 : strtol(value.c_str(), &after, 10);
    if (value.empty() || *after != '\0' || status < 0 || status > 255)
        return answer;
    answer.finished = true;
    answer.enteredDirectory = true;
    answer.exitStatus = static_cast<int>(status);
    std::string markers;
    if (lineValue(rest, kMarkersWord, markers) &&
        markers.find_first_not_of("10LNU") == std::string::npos)
        answer.markers = markers;
    return answer;
}

Str environmentPrefix(const Str& env) {
    if (env.empty())
        return env;
    if (env.lastchar() == ';')
        return env;
    return env + ";";
}

Str scriptDirectoryCommand(const Str& tmpDir, const Str& tarExtract) {
    return mkdtempCommand(tmpDir, kScriptDirectoryPrefix, kScriptDirectoryWord) + tarExtract +
           ";fi";
}

Str parseScriptDirectory(const Str& output, const Str& tmpDir) {
    return Str(madeDirectory(output, kScriptDirectoryWord, tmpDir, kScriptDirectoryPrefix).c_str());
}
