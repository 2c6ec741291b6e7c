// The headless host: a script instead of a person.  The next script line is
// taken only when the program polls an empty keyboard queue, time is virtual,
// and pictures and screen text come out on request.
#pragma once
#include <string>

// 0, or -1 with a message on stderr when the script cannot be read or has a
// bad line (reported with its line number before the program starts).
int startHeadlessHost(const std::string &scriptPath, const std::string &shotsDirectory);
