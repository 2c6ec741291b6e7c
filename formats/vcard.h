// Telephone items and business cards as vCard 4.0 (RFC 6350), and vCards
// of any version (2.1, 3.0, 4.0) back into them.
//
// Every field has one home and comes back from it to the same field:
//
//   Telephone            vCard            Business card
//   NAME                 FN               NAME
//                        ORG  (1st part)  EMPLOYER
//                        ORG  (2nd part)  DEPARTMENT
//                        TITLE            JOB POSITION
//   NUMBER               TEL;TYPE=voice   TEL NUMBER (TYPE=work,voice)
//                        TEL;TYPE=x-telex TELEX NUMBER
//                        TEL;TYPE=fax     FAX NUMBER (TYPE=work,fax)
//                        ADR  (P.O. box)  P.O.BOX
//   ADDRESS              ADR  (street)    ADDRESS
//   FREE 1 .. FREE 6     by their titles  FREE 1 .. FREE 6
//   the mark             CATEGORIES:Marked
//
// N is written too, for clients that sort by family name: NAME's first word
// (up to a comma or a blank, on its first line) is the family name and the
// rest the given names, so they sort as the organizer does.  N is not a
// home: FN gives NAME back, and N is read only from a vCard without FN
// (given names first).  Line breaks inside a field stay line breaks (\n),
// in ADR's street too.
//
// A FREE field whose title names a vCard property maps to it (E-MAIL to
// EMAIL, BIRTHDAY to BDAY, MOBILE to TEL;TYPE=cell, URL, NOTE, NICKNAME,
// FAX, COMPANY to ORG ...); the others to X-PQD-FREEn with the title in an
// X-PQD-TITLE parameter.  A FREE field mapped to a vCard property, and
// fields of a mode that would share one (FAX NUMBER beside a FREE field
// titled FAX), carry X-PQD-FIELD with the field's label, so each comes back
// to its own field even in a data set whose titles differ.
#pragma once
#include <string>
#include <vector>

#include "formats/organizer_data.h"

// One vCard per item, each with the item's UID (urn:uuid:), in the order
// given; `uids` as itemUids gives them.
std::string writeVcard(const CardItem &item, int mode, const FreeTitles &titles, const std::string &uid);
std::string writeVcards(const OrganizerData &data);
// The same, one vCard a string (for one file each), in the order of itemUids.
std::vector<std::string> writeVcardList(const OrganizerData &data);

// The vCards of a file as items of the mode.  A vCard that cannot be taken
// (no NAME, a business card without EMPLOYER, cut short, longer than a
// record) goes to report->rejected with its reason; properties with no
// field are counted in report->unsupported.  Without any vCard in the input,
// report->fatal says so.
std::vector<CardItem> readVcards(const std::string &input, int mode, const FreeTitles &titles,
                                 ImportReport *report);
