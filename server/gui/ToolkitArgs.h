// ToolkitArgs.h: the command line as the X toolkit may see it.
//
// The toolkit starts before the program reads its arguments and publishes the vector it is
// given (the WM_COMMAND property, readable by every client of the display), so it gets a view
// of the vector in which the value of every password argument is masked.
#pragma once

/// A new vector of argc entries and a null pointer: the entries of argv, except that each
/// password argument (carriesPassword, install/PasswordArguments.h) is replaced by a copy that keeps its name and shows "XxX" as the value.
/// The vector and the copies live for the whole run (the toolkit keeps pointers to them).
char** masked_toolkit_args(int argc, char** argv);
/// After the toolkit removed its options from `view` (now *argc entries), puts the surviving
/// arguments back into argv in the same order, as the original (unmasked) strings, and ends
/// argv with a null pointer. `before` is a copy of the view made before the toolkit saw it;
/// `originalCount` its length.
void take_back_toolkit_args(int originalCount, char** original, char** before, int* argc,
                            char** view);
