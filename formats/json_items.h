// Every mode as JSON, with every field, and back:
//
//   {"format": "pqdtool", "version": 1, "mode": "telephone",
//    "titles": {"FREE 1": "E-MAIL", ...},
//    "items": [{"uid": "...", "marked": false, "NAME": "SMITH", "NUMBER": "555", ...}, ...]}
//
// Card items carry their fields under the fixed labels (FREE 1 .. FREE 6;
// the titles are beside them), a memo its "text", a schedule item "date",
// "start", "end", "alarm" (absent when none) and "text", a highlighted day
// its "date".  Empty fields are left out.  Text is UTF-8 with LF line breaks.
#pragma once
#include <string>

#include "formats/organizer_data.h"

std::string writeJson(const OrganizerData &data);
// The items of a JSON file of the mode.  Not JSON, or JSON of another mode:
// report->fatal.  Items that cannot be taken: report->rejected; keys with
// no field: report->unsupported.
OrganizerData readJson(const std::string &input, int mode, const FreeTitles &titles, ImportReport *report);
