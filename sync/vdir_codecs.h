// Each mode's files in its vdir, by the formats' mapping of the organizer's
// items: vCard 4.0 for the Telephone directory and the business cards (one
// UUID.vcf each), iCalendar VEVENTs for the Schedule and the Calendar's
// highlighted days (one UUID.ics each, the days as all-day events of their
// own category).  A file that holds other than one item of the mode is not
// taken.
#pragma once
#include <string>

#include "sync/organizer_fields.h"
#include "sync/vdir.h"

namespace pqdsync {

// After the data layer is started: the FREE titles come from the data
// set's title file.  `timeZone` as export's --tz (empty: floating times).
// false with `problem` when the titles cannot be read or the zone is not
// known.
bool vdirCodecFor(SyncMode mode, const std::string &timeZone, VdirCodec *codec, std::string *problem);

}  // namespace pqdsync
