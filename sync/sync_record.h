// What the sync sees of an item on either side: the organizer's fields, in
// the mode's order, as plain strings.  The organizer side has them from its
// records; the vdir side from a file parsed by the mode's mapping.  Two items
// whose fields are equal are the same item as far as the organizer can tell.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace pqdsync {

using Fields = std::vector<std::string>;

// How a mode's items are told apart when they change.
struct ModeRules {
  std::string name;             // telephone, card, schedule, calendar
  std::vector<int> keyFields;   // NAME; EMPLOYER and NAME; date and start time
};

// One organizer item, in display order.
struct OrganizerItem {
  Fields fields;
};

// One file of the vdir.
struct VdirItem {
  std::string href;   // file name inside the vdir
  std::string etag;   // changes whenever the file does
  std::string uid;
  // The fields the organizer would store for the file.  Not filled when the
  // etag is the one of the last sync: the status has them then.
  Fields fields;
  bool parsed = false;    // fields hold the file's content
  bool readable = true;   // false: the file could not be parsed
  std::string problem;    // why not, or why the organizer cannot store it
};

// The canonical text of a set of fields, for comparing and hashing.
std::string contentKey(const Fields &fields);
// The key fields only.
std::string keyOf(const ModeRules &rules, const Fields &fields);

}  // namespace pqdsync

namespace pqdsync {

// A field in one line: TAB, line break and backslash as \t, \n, \\ (and a
// carriage return as \r), the form the status file and reports use.
std::string escapeField(const std::string &field);
// The reverse; false when a backslash is followed by anything else.
bool unescapeField(const std::string &text, std::string *field);

}  // namespace pqdsync
