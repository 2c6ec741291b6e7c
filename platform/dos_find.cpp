// Find first / find next over one directory.  The host directory is read
// once, at find first; the names a DOS program could see (8.3, shown in upper
// case) are matched with DOS wildcards and handed out one per call.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace {

constexpr int kSearchSlots = 8;
constexpr int kAttributeReadOnly = 0x01;
constexpr int kAttributeDirectory = 0x10;

struct FoundEntry {
  char name[13];
  uint32_t size;
  int attribute;
};

struct DosSearch {
  std::vector<FoundEntry> entries;
  size_t next = 0;
  unsigned generation = 0;
  std::string pattern;  // as the program gave it, for fault matching
};

// Several searches may run at once, as with several DTAs; a search state
// names its slot and the generation that owns it, so a stale one ends.
struct DosFindState {
  DosSearch searches[kSearchSlots];
  unsigned generation = 0;
  int nextSlot = 0;
};

DosFindState state;

// One field (name or extension) as DOS matched it: '?' takes one character
// or the blank after the end, '*' the rest of the field.
bool matchField(std::string_view pattern, std::string_view name) {
  size_t at = 0;
  for (char p : pattern) {
    if (p == '*') {
      return true;
    }
    if (at < name.size()) {
      if (p != '?' && dosUpper(p) != dosUpper(name[at])) {
        return false;
      }
      ++at;
    } else if (p != '?') {
      return false;
    }
  }
  return at == name.size();
}

void splitName(std::string_view full, std::string_view *base, std::string_view *extension) {
  size_t dot = full.find('.');
  *base = full.substr(0, dot);
  *extension = dot == std::string_view::npos ? std::string_view() : full.substr(dot + 1);
}

// Names a DOS program can hold: 1-8 characters, an optional extension of up
// to 3, none of the characters DOS refuses.  Longer host names stay out of
// sight rather than being shortened into names that do not exist.
bool isDosName(std::string_view full) {
  if (full.empty() || full.size() > 12 || full.find('.') != full.rfind('.')) {
    return false;
  }
  for (char c : full) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr(" \"*+,/:;<=>?[\\]|", c) != nullptr) {
      return false;
    }
  }
  std::string_view base;
  std::string_view extension;
  splitName(full, &base, &extension);
  return !base.empty() && base.size() <= 8 && extension.size() <= 3 && (full.back() != '.');
}

bool matches(std::string_view pattern, std::string_view name) {
  std::string_view patternBase;
  std::string_view patternExtension;
  std::string_view base;
  std::string_view extension;
  splitName(pattern, &patternBase, &patternExtension);
  splitName(name, &base, &extension);
  return matchField(patternBase, base) && matchField(patternExtension, extension);
}

void report(const FoundEntry &entry, DosFindData *found) {
  std::memcpy(found->name, entry.name, sizeof found->name);
  found->size = entry.size;
  found->attribute = entry.attribute;
}

DosSearch *searchOf(const DosFindData *found) {
  if (found->searchState < 0) {
    return nullptr;
  }
  auto stateWord = static_cast<unsigned>(found->searchState);
  DosSearch &search = state.searches[stateWord % kSearchSlots];
  return search.generation == stateWord / kSearchSlots ? &search : nullptr;
}

}  // namespace

int dosFindFirst(const char *pattern, int attribute, DosFindData *found) {
  found->searchState = -1;
  int result = 0;
  if (dosPathCallFails(kDosOpFind, pattern, &result)) {
    return result;
  }
  DosMappedPath mapped;
  int error = dosMapPath(pattern, true, &mapped);
  if (error != kDosOk) {
    return error;
  }
  if (mapped.name.empty()) {
    return kDosPathNotFound;
  }
  DIR *dir = opendir(mapped.directory.c_str());
  if (dir == nullptr) {
    return errno == ENOENT ? kDosPathNotFound : dosErrorFromErrno(errno, mapped.directory);
  }
  std::vector<FoundEntry> entries;
  while (const dirent *entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!isDosName(name) || !matches(mapped.name, name)) {
      continue;
    }
    struct stat st;
    std::string host = mapped.directory + "/" + entry->d_name;
    if (stat(host.c_str(), &st) != 0) {
      continue;  // a link to nothing
    }
    FoundEntry item{};
    if (S_ISDIR(st.st_mode)) {
      if ((attribute & kAttributeDirectory) == 0) {
        continue;
      }
      item.attribute = kAttributeDirectory;
    } else if (S_ISREG(st.st_mode)) {
      item.attribute = (st.st_mode & S_IWUSR) != 0 ? kDosNormalAttribute : kAttributeReadOnly;
      item.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    } else {
      continue;  // devices, pipes and sockets are no files to DOS
    }
    for (size_t i = 0; i < name.size(); ++i) {
      item.name[i] = dosUpper(name[i]);
    }
    entries.push_back(item);
  }
  closedir(dir);
  if (entries.empty()) {
    return kDosNoMoreFiles;
  }
  // Directory order on the host is arbitrary; name order keeps runs alike.
  std::sort(entries.begin(), entries.end(),
            [](const FoundEntry &a, const FoundEntry &b) { return std::strcmp(a.name, b.name) < 0; });

  int slot = state.nextSlot;
  state.nextSlot = (state.nextSlot + 1) % kSearchSlots;
  state.generation = (state.generation + 1) & 0x0FFFFFFF;
  DosSearch &search = state.searches[slot];
  search.entries = std::move(entries);
  search.next = 1;
  search.generation = state.generation;
  search.pattern = pattern;
  found->searchState = static_cast<int>(search.generation * kSearchSlots + slot);
  report(search.entries[0], found);
  return kDosOk;
}

int dosFindNext(DosFindData *found) {
  DosSearch *search = searchOf(found);
  if (search == nullptr) {
    return kDosNoMoreFiles;
  }
  int result = 0;
  if (dosPathCallFails(kDosOpFind, search->pattern.c_str(), &result)) {
    return result;
  }
  if (search->next >= search->entries.size()) {
    return kDosNoMoreFiles;
  }
  report(search->entries[search->next++], found);
  return kDosOk;
}

void resetDosFind() { state = DosFindState{}; }
