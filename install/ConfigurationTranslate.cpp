// ConfigurationTranslate.cpp: substitution of at-sign references for a host.
//
// Each round finds the leftmost reference, resolves its name and replaces every occurrence
// of it; later rounds search again from the start, so references inside substituted values
// are resolved in turn. The installation password (@IP@) is the exception: it goes in once,
// after every other reference, so that no text inside the secret is taken for a reference.
// Three bounds keep a text from recursing or growing without end: 101 rounds per call, a
// nesting depth for calls made again through archSpecificPart, and a text length after which
// no reference is replaced any more.
#include "install/Configuration.h"

#include "foundation/Regex.h"
#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"
#include "install/ServerBuildAnswers.h"
#include "install/ShellWord.h"

namespace {

const int kMaxRounds = 101;
// An architecture-part template may refer to install types whose own templates are
// substituted in turn; no sane configuration nests this deep.
const int kMaxNesting = 16;
const int kMaxTextLength = 1 << 20;

const char kGeneric[] = "generic";

// Calls of translate on the stack, and whether one of them gave up on nesting: then every
// enclosing call returns its text as it stands instead of trying again round after round.
int nesting = 0;
bool abandoned = false;

class NestingGuard {
public:
    NestingGuard() { ++nesting; }
    ~NestingGuard() {
        if (--nesting == 0)
            abandoned = false;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

const Regex& referencePattern() {
    static const Regex pattern("@[A-Za-z_][-+A-Za-z0-9_]*@");
    return pattern;
}

const char kPasswordName[] = "IP";

// The position of the leftmost reference in text that is not the password's, or -1. The
// password's reference is consumed whole, as every other reference is: the search goes on
// after its closing at-sign, which therefore opens no reference ("@IP@Shell@" keeps "Shell@").
int nextReference(const Str& text, int& matchLength) {
    const Regex& pattern = referencePattern();
    const Str passwordReference = Str("@") + kPasswordName + "@";
    for (int from = 0;;) {
        int at = pattern.search(text.chars(), text.length(), matchLength, from);
        if (at < 0 || Str(text.chars() + at, matchLength) != passwordReference)
            return at;
        from = at + matchLength;
    }
}

// Replaces every occurrence of reference in text by value, left to right, except those that
// overlap a reference to the password: the text is read reference by reference from the
// start, each taken whole, so the closing at-sign of "@IP@" never opens another one. Returns
// the number of replacements.
int replaceOutsidePassword(Str& text, const Str& reference, const Str& value) {
    const Regex& pattern = referencePattern();
    const Str passwordReference = Str("@") + kPasswordName + "@";
    // Where each password reference begins, in order; every one is passwordReference long.
    Array<int> protectedAt;
    int from = 0, length = 0, found;
    while ((found = pattern.search(text.chars(), text.length(), length, from)) >= 0) {
        if (Str(text.chars() + found, length) == passwordReference)
            protectedAt.put(found);
        from = found + length;
    }
    Str result;
    int replaced = 0, copied = 0, next = 0;
    for (int at = text.index(reference, 0); at >= 0; at = text.index(reference, at + 1)) {
        while (next < protectedAt.length() && protectedAt[next] + passwordReference.length() <= at)
            ++next;
        bool overlaps = next < protectedAt.length() && protectedAt[next] < at + reference.length();
        if (overlaps || at < copied)
            continue;
        result += Str(text.chars() + copied, at - copied);
        result += value;
        copied = at + reference.length();
        ++replaced;
    }
    if (replaced > 0) {
        result += Str(text.chars() + copied, text.length() - copied);
        text = result;
    }
    return replaced;
}

bool inProductOrPatchPhase() {
    return argInfo.phase == PHASE_PRODUCT || argInfo.phase == PHASE_PATCH;
}

// Replaces every occurrence of reference in text by value, with the log lines of a round.
// Returns false, leaving the text as it stands, when nothing was replaced or when the
// replacement could make the text longer than kMaxTextLength.
bool substitute(Str& text, const Str& reference, const Str& value) {
    if (value.empty())
        dbFile << "Warning: empty substitution for "
               << Str(reference.chars() + 1, reference.length() - 2) << std::endl;
    if (value.length() > reference.length()) {
        long long most =
            static_cast<long long>(text.length()) +
            static_cast<long long>(text.freq(reference)) * (value.length() - reference.length());
        if (most > kMaxTextLength) {
            dbFile << "Configuration translate: substituting " << reference
                   << " could make the text longer than " << kMaxTextLength
                   << " characters; left as it stands." << std::endl;
            return false;
        }
    }
    int replaced = reference == Str("@") + kPasswordName + "@"
                       ? text.gsub(reference, value)
                       : replaceOutsidePassword(text, reference, value);
    dbFile << "Substituted " << replaced << " instances of " << reference << std::endl;
    if (replaced == 0) {
        dbFile << "Something went wrong with substitution!" << std::endl;
        return false;
    }
    return true;
}

// The text with the password references replaced, once and without a further search, by the
// installation password as one single-quoted shell word, or by the empty text when there is
// no password or withInstallPassword is false.
Str substitutePassword(const Str& text, bool withInstallPassword) {
    Str result(text);
    const Str reference = Str("@") + kPasswordName + "@";
    if (!result.contains(reference))
        return result;
    const Str& password = argInfo.installPassword;
    substitute(result, reference,
               withInstallPassword && !password.empty() ? shellQuote(password) : Str());
    return result;
}

// The location of an install type as a reference yields it: path (or default), then "/" and
// the architecture part for host unless rootReference.
Str installTypeValue(const InstallHost* host, InstallType type, bool rootReference) {
    Str value = type.myPath();
    if (host && value.empty() && inProductOrPatchPhase())
        value = PathFromPlatform(host->name, type.myName());
    if (value.empty())
        value = type.myDefault();
    if (host && !rootReference) {
        Str arch = host->archSpecificPart(type);
        if (!arch.empty()) {
            if (!value.empty())
                value += "/";
            value += arch;
        }
    }
    return value;
}

} // namespace

Str Configuration::translate(const InstallHost* host, const Str& text,
                             bool withInstallPassword) const {
    Str result(text);
    if (abandoned)
        return result;
    NestingGuard guard;
    if (nesting > kMaxNesting) {
        dbFile << "Configuration translate nested too deeply, giving up." << std::endl;
        abandoned = true;
        return result;
    }
    const Str interpType = host ? host->type : Str(kGeneric);

    for (int round = 0;; round++) {
        int matchLength = 0;
        int at = nextReference(result, matchLength);
        if (at < 0) {
            // A nested call's result goes into a text that is searched again: the outermost
            // call inserts the password.
            return nesting > 1 ? result : substitutePassword(result, withInstallPassword);
        }
        if (round >= kMaxRounds) {
            dbFile << "Configuration translate ridiculous looping." << std::endl;
            return result;
        }
        Str reference(result.chars() + at, matchLength);
        Str name(result.chars() + at + 1, matchLength - 2);
        Str value = resolve(host, interpType, name);
        if (abandoned || !substitute(result, reference, value))
            return result;
    }
}

Str Configuration::resolve(const InstallHost* host, const Str& interpType, const Str& name) const {
    bool rootReference = false;
    int typeIndex = InstallType::id(name);
    if (typeIndex < 0) {
        int root = name.index("+ROOT");
        if (root > 0) {
            typeIndex = InstallType::id(Str(name.chars(), root));
            rootReference = true;
        }
    }

    if (name == "ZEV_NAME")
        return argInfo.host;
    if (typeIndex >= 0)
        return installTypeValue(host, InstallType(typeIndex), rootReference);
    if (host) {
        if (name == "Arch")
            return host->type;
        if (name == "HostName")
            return host->name;
        if (name == "CDROM")
            return argInfo.media.path();
    }

    int index, genericIndex;
    if (locate(interpType, name, index, genericIndex))
        return items[index].value;
    if (genericIndex >= 0)
        return items[genericIndex].value;
    dbFile << "configuration item unfound: type=" << interpType << ", id=" << name << std::endl;
    return Str();
}

ConfigurationItem Configuration::lookup(const InstallHost* host, const Str& key) const {
    Str type = host ? host->type : Str(kGeneric);
    return ConfigurationItem(type, key, translate(host, Str("@") + key + "@"));
}

bool Configuration::findSetting(const InstallHost* host, const Str& key, Str& value) const {
    int index, genericIndex;
    if (!locate(host ? host->type : Str(kGeneric), key, index, genericIndex)) {
        if (genericIndex < 0)
            return false;
        index = genericIndex;
    }
    value = translate(host, items[index].value);
    return true;
}
