// The headless host: a script instead of a person.  The next script line is
// taken only when the program polls an empty keyboard queue, time is virtual,
// and pictures and screen text come out on request.
#pragma once
#include <string>

// 0, or -1 with a message on stderr when the script cannot be read or has a
// bad line (reported with its line number before the program starts).  With
// an acknowledgement log, each expectation that passes appends "expect LINE"
// to it at once, each message box "box N" as it shows, and the end appends
// "faults N" (injected faults that fired) and "exit CODE".
int startHeadlessHost(const std::string &scriptPath, const std::string &shotsDirectory,
                      const std::string &ackLogPath = "");
