// Where the production records go and who writes them: section "RECORDS" of
// tool_set.ini, a section of this tool's own (the other sections are never
// touched here).
//
//   [RECORDS]
//   STATION=line-1-a                 the station's name (default: the host name)
//   OPERATOR=王芳                     who tests (default: none; --operator overrides)
//   RECORDS_REQUIRED=1               a unit may not start without a writable store
//   RECORDS_URL=postgresql://...     the line's database (--records-url overrides)
//   RECORDS_FILE=/srv/records.sqlite3  the station's records file (default: see
//                                    records/record_location.h)
//
// Values are GBK in the file and UTF-8 here.
//
// Thread safety: plain functions of their arguments and the file.
#pragma once

#include <string>
#include <string_view>

namespace zt {

inline constexpr std::string_view kRecordsSection = "RECORDS";

struct RecordSettings {
  std::string station;        // never empty: the host name when the file names none
  std::string operator_name;
  bool required = false;
  std::string url;
  std::string file;           // empty: the default place
};

// Reads the section. A RECORDS_URL that holds a password keeps the file
// private: a settings file others may read is made mode 0600 (a link is
// not followed).
RecordSettings ReadRecordSettings(const std::string& settings_path);

// Whether a database URL carries a password ("postgresql://user:secret@host/db",
// or "?password=..." among its parameters).
bool UrlHoldsPassword(std::string_view url);

// The machine's host name ("localhost" when it has none).
std::string HostName();

}  // namespace zt
