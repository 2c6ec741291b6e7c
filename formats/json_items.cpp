/*
 * Turns one mode's items into a JSON document and reads such a document back into items. Writing
 * walks the list that belongs to the mode and pairs it by index with the UIDs from itemUids.
 * Reading first settles whether the document can be used as a whole, setting report->fatal and
 * returning no items if not, then takes the items one by one, so a bad item is reported and its
 * neighbours still arrive. Text passes through fieldToUtf8 on the way out and fieldFromUtf8 on the
 * way in.
 */
#include "formats/json_items.h"

#include <nlohmann/json.hpp>

#include "store/itemtext.h"

using nlohmann::ordered_json;

std::string writeJson(const OrganizerData &data) {
  ordered_json root;
  root["format"] = "pqdtool";
  root["version"] = 1;
  root["mode"] = organizerModeName(data.mode);
  if (firstFreeField(data.mode) >= 0) {
    ordered_json titles = ordered_json::object();
    for (int k = 0; k < kFreeFieldCount; ++k) {
      if (!data.titles.title[k].empty()) {
        titles["FREE " + std::to_string(k + 1)] = fieldToUtf8(data.titles.title[k]);
      }
    }
    root["titles"] = titles;
  }
  // itemUids goes through the same list in the same order, so uids[i] belongs to item i in the
  // loops below.
  const std::vector<std::string> uids = itemUids(data);
  ordered_json items = ordered_json::array();
  if (data.mode == kScheduleItems) {
    for (size_t i = 0; i < data.schedule.size(); ++i) {
      const ScheduleEntry &e = data.schedule[i];
      ordered_json item;
      item["uid"] = uids[i];
      item["marked"] = e.marked;
      item["date"] = isoDate(e.date);
      // An hour of -1 means none, and the key is then left out rather than written as a value
      // readJson would refuse.
      if (e.startHour >= 0) item["start"] = isoTime(e.startHour, e.startMinute);
      if (e.endHour >= 0) item["end"] = isoTime(e.endHour, e.endMinute);
      if (e.alarmHour >= 0) item["alarm"] = isoTime(e.alarmHour, e.alarmMinute);
      item["text"] = fieldToUtf8(e.text);
      items.push_back(item);
    }
  } else if (data.mode == kHighlightedDays) {
    for (size_t i = 0; i < data.highlights.size(); ++i) {
      items.push_back(ordered_json{{"uid", uids[i]}, {"date", isoDate(data.highlights[i])}});
    }
  } else {
    const int fields = modeFieldCount(data.mode);
    for (size_t i = 0; i < data.cards.size(); ++i) {
      ordered_json item;
      item["uid"] = uids[i];
      item["marked"] = data.cards[i].marked;
      const std::vector<std::string> values = splitFields(data.cards[i].text, fields);
      for (int k = 0; k < fields; ++k) {
        // A missing key reads back as an empty field, so leaving empty ones out loses nothing.
        if (!values[static_cast<size_t>(k)].empty()) {
          item[data.mode == kMemos ? "text" : modeFieldLabel(data.mode, k)] = fieldToUtf8(values[static_cast<size_t>(k)]);
        }
      }
      items.push_back(item);
    }
  }
  root["items"] = items;
  // Invalid UTF-8 cannot come from fieldToUtf8; replace rather than throw all the same.
  return root.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

OrganizerData readJson(const std::string &input, int mode, const FreeTitles &titles, ImportReport *report) {
  OrganizerData data;
  data.mode = mode;
  data.titles = titles;
  // With exceptions turned off a syntax error gives a discarded value instead of a throw.
  const ordered_json root = ordered_json::parse(input, nullptr, false);
  if (root.is_discarded()) {
    report->fatal = "not JSON";
    return data;
  }
  if (!root.is_object() || !root.contains("items") || !root["items"].is_array()) {
    report->fatal = "JSON without an \"items\" list";
    return data;
  }
  // A file that names no mode, or gives it as something other than a string, is taken as being of
  // the requested mode.
  if (root.contains("mode") && root["mode"].is_string() && root["mode"].get<std::string>() != organizerModeName(mode)) {
    report->fatal = "the items are of mode \"" + root["mode"].get<std::string>() + "\", not \"" + organizerModeName(mode) + "\"";
    return data;
  }
  const ordered_json &items = root["items"];
  for (size_t i = 0; i < items.size(); ++i) {
    const ordered_json &item = items[i];
    const std::string where = "item " + std::to_string(i + 1);
    if (!item.is_object()) {
      report->rejected.push_back(where + ": not an object");
      continue;
    }
    // An absent key succeeds and leaves *value as it was; a value that is not a string fails. The
    // contains check has to come first, as operator[] on a const object needs an existing key.
    auto text = [&](const char *key, std::string *value) {
      if (!item.contains(key)) return true;
      if (!item[key].is_string()) return false;
      *value = item[key].get<std::string>();
      return true;
    };
    bool marked = false;
    if (item.contains("marked")) {
      marked = item["marked"].is_boolean() && item["marked"].get<bool>();
    }
    int changes = 0;
    // Keys that count as known; "uid" is accepted but its value is not used.
    std::vector<std::string> used = {"uid", "marked"};
    if (mode == kScheduleItems || mode == kHighlightedDays) {
      std::string date, start, end, alarm, body;
      ScheduleEntry e;
      // An absent date leaves the string empty, which parseIsoDate refuses, so one message covers
      // both.
      if (!text("date", &date) || !parseIsoDate(date, &e.date)) {
        report->rejected.push_back(where + ": no \"date\" as 2027-01-31");
        continue;
      }
      used.push_back("date");
      if (mode == kHighlightedDays) {
        data.highlights.push_back(e.date);
      } else {
        bool ok = text("start", &start) && text("end", &end) && text("alarm", &alarm) && text("text", &body);
        // An empty or absent time leaves the entry's -1 in place, so only given times are parsed.
        ok = ok && (start.empty() || parseIsoTime(start, &e.startHour, &e.startMinute));
        ok = ok && (end.empty() || parseIsoTime(end, &e.endHour, &e.endMinute));
        ok = ok && (alarm.empty() || parseIsoTime(alarm, &e.alarmHour, &e.alarmMinute));
        if (!ok) {
          report->rejected.push_back(where + ": \"start\", \"end\" or \"alarm\" is no time as 09:30");
          continue;
        }
        used.insert(used.end(), {"start", "end", "alarm", "text"});
        e.text = fieldFromUtf8(body, true, &changes);
        while (!e.text.empty() && static_cast<uint8_t>(e.text.back()) == kLineBreak) e.text.pop_back();
        e.marked = marked;
        std::string why;
        if (!scheduleEntrySound(e, &why)) {
          report->rejected.push_back(where + ": " + why);
          continue;
        }
        data.schedule.push_back(e);
      }
    } else {
      const int fields = modeFieldCount(mode);
      std::vector<std::string> values(static_cast<size_t>(fields));
      bool ok = true;
      for (int k = 0; k < fields && ok; ++k) {
        const char *key = mode == kMemos ? "text" : modeFieldLabel(mode, k);
        std::string value;
        ok = text(key, &value);
        values[static_cast<size_t>(k)] = fieldFromUtf8(value, true, &changes);
        used.push_back(key);
      }
      if (!ok) {
        report->rejected.push_back(where + ": a field that is not a string");
        continue;
      }
      CardItem card;
      std::string why;
      // Missing keys have become empty fields by now, so an absent NAME is refused here.
      if (!cardTextFromFields(mode, values, &card.text, &why)) {
        report->rejected.push_back(where + ": " + why);
        continue;
      }
      card.marked = marked;
      data.cards.push_back(card);
    }
    // Rejected items have left the loop through continue, so unknown keys and replaced characters
    // are counted for taken items only.
    for (auto it = item.begin(); it != item.end(); ++it) {
      bool known = false;
      for (const std::string &key : used) known = known || key == it.key();
      if (!known) ++report->unsupported[it.key()];
    }
    report->replacedCharacters += changes;
  }
  return data;
}
