// Registration.h: the registration of an installation with the new server's object
// database: the script from the configuration's SetAttrs entry, its fields filled in, run
// with the configured shell on the server host.
//
// The script calls the platform's tools (nsfind, objinvoke); their argument syntax is a
// bracketed list of words and double-quoted strings, in which '"' and '\' are written with
// a backslash before them.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"

#include <functional>
#include <string>

class InstallHost;

// The values of the script's fields, as they are (fillRegistrationScript escapes them).
struct RegistrationFields {
    Str catalog;         // "%Catalog%": the platform index's catalog form
    Str locations;       // "%Locations%": the locations list, already in the tools' syntax
    Str revision;        // "%revision%"
    Array<Str> patchIds; // "%number_patch_aliases%" and "%patch_aliases%"
    Str variables;       // "%Variables%": the whole configuration as text
};

// The script with every field name replaced in one pass over the text, so a value that
// holds a field's name keeps it, and every here-document given a delimiter that no value can
// end it with: each delimiter word (in its operator <<WORD, <<'WORD', <<"WORD" or <<-WORD,
// and on the end line) becomes WORD_ and a random part chosen for this call that occurs
// nowhere else in the filled text. A here-document without an end line keeps its word.
// The empty text when no such part was found (a broken random source).
// Each value is escaped for where the built-in script puts it:
//   %Catalog%                inside a tool string in a quoted here-document: '"' and '\'
//                            get a backslash;
//   %Variables%              the same, and every newline is followed by an X (the script's
//                            sed takes it off again);
//   %revision%               inside a tool string inside single quotes on a shell line:
//                            escaped for the tool, then each ' written as '\'';
//   %patch_aliases%          each id as a tool string followed by a blank, the whole then
//                            escaped for the single quotes;
//   %number_patch_aliases%   the number of ids in decimal;
//   %Locations%              as given.
Str fillRegistrationScript(const Str& script, const RegistrationFields& fields);
// The same with the random part taken from randomPart (a part that is empty or occurs in the
// filled text is drawn again, at most 64 times).
Str fillRegistrationScript(const Str& script, const RegistrationFields& fields,
                           const std::function<std::string()>& randomPart);

// text with '"' and '\' preceded by a backslash: the inside of a tool string.
Str toolStringText(const Str& text);

// Feeds the filled script to the configured shell (the `Shell` entry with " -x") on the
// server host, between the status lines "Registering installation information..." and
// "finished.\n". Returns true when the shell ended with status 0. Otherwise (an empty script
// is not run at all) the status line says "failed: " and why, the debug log gets the same,
// and the result is false.
bool runRegistration(const InstallHost& server, const Str& script);
