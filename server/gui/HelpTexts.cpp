// HelpTexts.cpp: the texts of the two help dialogs.
#include "server/gui/ServerDialog.h"

// Shown by help_cb in the information dialog that the main dialog's "Help..." button opens. Its
// numbered steps walk through the main dialog's fields and buttons in the order a user meets them.
// Each line is its own string literal, and the compiler joins them into one text.
const char* const help_msg =
    "To install the KAP server, fill in the entries presented, and then\n"
    "press Install.  Most of the fields are defaulted to reasonable values.\n"
    "1. Select an encryption level.\n"
    "2. The Installation password is optional, but, if filled in, will be\n"
    "needed to install clients or to connect regions.\n"
    "3. Enter the name of the default policy region.\n"
    "4. Enter the name of the server.  This should match the name of the host.\n"
    "5. Press the Install Options button.\n"
    "6. Make the changes to the Directory Locations and Server Install\n"
    "Options that fit your needs, and then Press Set & Close.\n"
    "7. Press Install -OR- Install & Close\n"
    "8. When the confirmer pops up, you can continue the installation, or cancel.\n"
    "9.  Press Dismiss when the KAP Install dialog indicates that the KAP\n"
    "installation is complete.  A Kestal desktop should appear on your display.\n"
    "10. Press Cancel to exit.\n"
    "11. Source or dot the environment file /etc/Kestal/setup_env.[c]sh to\n"
    "pick up some important environment variables.\n";

// Shown by options_help_cb for the options dialog's "Help..." button. It covers the directory
// fields, the trailing '!' a location may carry, and the toggles.
const char* const help_msg2 =
    "Before you install the Kestal KAP server, you might want to modify the\n"
    "current values of the installation options in this dialog.  Most of the\n"
    "fields are defaulted to reasonable values.\n"
    "\n"
    "1. Make the changes to the Directory Locations.  If this is a\n"
    "subsequent attempt to install Kestal, and you want to force a specific\n"
    "portion of the install to be re-installed, follow the directory\n"
    "location path you enter with a `!' (exclamation point).  For example:\n"
    "   /usr/local/Kestal/bin!\n"
    "\n"
    "2. Select the desired Install Options.\n"
    "\n"
    "3. Press Set.\n";
