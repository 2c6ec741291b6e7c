// The data directory of a program started from the desktop's menu, which
// starts it in whatever directory it likes: the XDG data directory.
#pragma once
#include <string>

// ${XDG_DATA_HOME:-$HOME/.local/share}/pqdtool from the two values given (null
// or empty when unset). A relative XDG_DATA_HOME is ignored, as the XDG base
// directory rules say. "" when neither gives an absolute directory.
std::string desktopDataDirectory(const char *xdgDataHome, const char *home);

// Creates DIR and its missing parents, each open to its owner only (the data
// set holds the secret area). 0, or the errno of the failure.
int makePrivateDirectories(const std::string &directory);

// The desktop data directory of this process's environment (HOME falls back
// to the password database), created when missing. "" with *problem set to
// one line for the user when there is none or it cannot be made.
std::string prepareDesktopDataDirectory(std::string *problem);
