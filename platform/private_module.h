// The program's own modules, loaded at run time so that what they link (SDL2
// for the window, ICU for the nearest plain letters) is mapped only by a run
// that needs it.
#pragma once
#include <string>

// Opens the module `name` from beside the program (the build tree) or from
// the package's private library directory (/usr/lib/<multiarch>/pqdtool),
// and returns its symbol `entry`; nullptr with the reason in `failure`.
// Never the current directory or a path from the environment, which would
// let anyone who can write there run code as the user.
void *openPrivateModule(const char *name, const char *entry, std::string *failure);
