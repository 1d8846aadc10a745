// install/CommandStarterMask.h: hiding the installation password in what the debug log shows.
#ifndef INSTALL_COMMANDSTARTERMASK_H
#define INSTALL_COMMANDSTARTERMASK_H

#include <string>

// text with the password masked, scanning from left to right without rescanning what was put
// in: every "=" + password + ";" becomes "=XxX;", every other occurrence of the password
// becomes "XxX". An empty password leaves the text as it is.
std::string maskPassword(const std::string& text, const std::string& password);

#endif
