// An organizer change written into a vdir file without losing what the
// organizer does not carry (PHOTO, URL, a second EMAIL, other categories, an
// alarm of the phone's own ...): only the properties that the organizer's
// fields gave last time are replaced by those they give now.
//
// `before` and `after` are whole files made by the mode's mapping from the
// fields when last in step and from the fields now.  In the item's
// component (the VCARD, or the VCALENDAR's VEVENT):
//   - a line equal to one of `before`'s goes, and `after`'s lines come in
//     its place (in `after`'s order);
//   - a property that can be there only once (FN, N, SUMMARY, DTSTART ...)
//     goes whatever its form when `before` or `after` has it or its
//     partner (SUMMARY and DESCRIPTION, DTEND and DURATION);
//   - CATEGORIES are merged value by value;
//   - a sub-component (VALARM) equal to one of `before`'s goes, `after`'s
//     come in;
//   - UID, VERSION and PRODID stay as they are; every other line too, byte
//     for byte.
#pragma once
#include <string>

namespace pqdsync {

bool mergeOrganizerChange(const std::string &current, const std::string &before, const std::string &after,
                          std::string *merged, std::string *problem);

}  // namespace pqdsync
