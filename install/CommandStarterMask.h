// install/CommandStarterMask.h: hiding the installation password in what the debug log shows.
#ifndef INSTALL_COMMANDSTARTERMASK_H
#define INSTALL_COMMANDSTARTERMASK_H

#include <string>

// text with the password masked, scanning from left to right without rescanning what was put
// in: every "=" + password + ";" becomes "=XxX;", every other occurrence of the password
// becomes "XxX". The password is masked in the form the substitution inserts as well, one
// single-quoted shell word ('ab'\''cd' for ab'cd), quotes included. An empty password leaves
// the text as it is.
// Copies of the password made on the way are wiped before they are freed.
std::string maskPassword(const std::string& text, const std::string& password);

// Overwrites the whole buffer of a text that held a password (its capacity, not just its
// length) with NULs; the text is left empty.
void wipeText(std::string& text);

#endif
