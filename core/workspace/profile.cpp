/*
 * Converts the profile and school records to and from JSON and keeps them as two members of the
 * shared settings document. One table of Field entries per record drives both directions:
 * record_read tries each entry's reader, record_to_json calls each writer. The profile is loaded
 * leniently, keeping whatever reads, while a school with one unreadable member is dropped whole.
 * Profile saves do their reading and replacing inside one settings_file_update callback.
 */
#include "core/workspace/profile.h"

#include <functional>
#include <limits>

#include "core/workspace/settings.h"
#include "core/workspace/settings_file.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Ties one JSON key to a reader and a writer for record R. A reader returns false on a value it
// cannot take and must then leave the record untouched, because the lenient reading keeps the
// record anyway. The key is a bare pointer, so it has to outlive the table; string literals do.
template <class R>
struct Field {
  const char* key;
  std::function<bool(const json&, R&)> read;
  std::function<json(const R&)> write;
};

template <class R>
Field<R> text(const char* key, std::string R::*member) {
  return {key,
          [member](const json& v, R& r) {
            if (!v.is_string()) return false;
            r.*member = v.get<std::string>();
            return true;
          },
          [member](const R& r) { return json(r.*member); }};
}

// The list is built aside and moved in only once every item has proved to be a string. With
// ["a",3] the member therefore stays as it was instead of holding just "a".
template <class R>
Field<R> texts(const char* key, std::vector<std::string> R::*member) {
  return {key,
          [member](const json& v, R& r) {
            if (!v.is_array()) return false;
            std::vector<std::string> out;
            for (const json& item : v) {
              if (!item.is_string()) return false;
              out.push_back(item.get<std::string>());
            }
            r.*member = std::move(out);
            return true;
          },
          [member](const R& r) { return json(r.*member); }};
}

// Reads an integer within lo..hi; a float such as 3.0 is refused. `hi` must not be negative, since
// it is cast to unsigned for the comparison. `out` may be written even when the result is false,
// so callers pass a local and copy it only on success.
bool read_integer(const json& v, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  // Unsigned goes first because is_number_integer() is also true for unsigned values. Comparing
  // before the cast keeps 18446744073709551615 from turning into -1.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(hi)) return false;
    out = static_cast<std::int64_t>(u);
  } else if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
  } else {
    return false;
  }
  return out >= lo && out <= hi;
}

// The order of the entries is part of the stored format: it sets the order of the written keys and
// the meaning of each position in the array form. An entry inserted in the middle would shift
// every later value of an array.
const std::vector<Field<Me>>& me_fields() {
  static const std::vector<Field<Me>> fields = {
      text("name", &Me::name),           text("position", &Me::position),
      texts("duties", &Me::duties),      text("duty_file", &Me::duty_file),
      text("kit_root", &Me::kit_root),   text("edition", &Me::edition),
      text("account", &Me::account),
  };
  return fields;
}

// Order matters here as it does in me_fields. The text members share one helper; the two numeric
// members are added afterwards with readers of their own.
const std::vector<Field<School>>& school_fields() {
  static const std::vector<Field<School>> fields = [] {
    std::vector<Field<School>> f = {
        text("office_code", &School::office_code), text("office", &School::office),
        text("district", &School::district),       text("code", &School::code),
        text("name", &School::name),               text("kind", &School::kind),
        text("address", &School::address),         text("tel", &School::tel),
        text("fax", &School::fax),                 text("homepage", &School::homepage),
        text("zip", &School::zip),                 text("founded", &School::founded),
        text("found_kind", &School::found_kind),
    };
    f.push_back({"classes",
                 [](const json& v, School& s) {
                   if (!v.is_array()) return false;
                   std::vector<std::uint32_t> out;
                   for (const json& item : v) {
                     std::int64_t n = 0;
                     if (!read_integer(item, 0, std::numeric_limits<std::uint32_t>::max(), n)) return false;
                     out.push_back(static_cast<std::uint32_t>(n));
                   }
                   s.classes = std::move(out);
                   return true;
                 },
                 [](const School& s) { return json(s.classes); }});
    // Null counts as a successful read that clears the year, matching the writer, which gives null
    // for an absent year. Without this a school stored without a year would fail the strict
    // reading.
    f.push_back({"classes_year",
                 [](const json& v, School& s) {
                   if (v.is_null()) {
                     s.classes_year.reset();
                     return true;
                   }
                   std::int64_t n = 0;
                   if (!read_integer(v, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max(), n))
                     return false;
                   s.classes_year = static_cast<std::int32_t>(n);
                   return true;
                 },
                 [](const School& s) { return s.classes_year ? json(*s.classes_year) : json(nullptr); }});
    return f;
  }();
  return fields;
}

// A record read member by member: each member that reads is kept, one that does not leaves
// its field empty and makes the read not whole.
template <class R>
struct RecordRead {
  R record;
  bool whole = true;
};

// Fills a record from an object by key or from an array by position, and notes in `whole` whether
// anything was lost. An array shorter than the table is still whole, its remaining fields staying
// empty. Any other kind of value gives an empty record that is not whole.
template <class R>
RecordRead<R> record_read(const json& value, const std::vector<Field<R>>& fields) {
  RecordRead<R> out;
  if (value.is_array()) {
    // Extra values have no field to go to. Eight values for the seven profile fields fill all
    // seven, but the read is not whole.
    if (value.size() > fields.size()) out.whole = false;
    for (size_t i = 0; i < value.size() && i < fields.size(); ++i)
      if (!fields[i].read(value[i], out.record)) out.whole = false;
    return out;
  }
  if (!value.is_object()) {
    out.whole = false;
    return out;
  }
  for (const auto& [key, member] : value.items()) {
    for (const Field<R>& field : fields) {
      // A read that fails leaves its field as it was.
      if (key == field.key && !field.read(member, out.record)) out.whole = false;
    }
  }
  return out;
}

// The strict reading of a record handed in whole (by the window): any member that does not
// read voids it.
template <class R>
std::optional<R> record_from_json(const json& value, const std::vector<Field<R>>& fields) {
  RecordRead<R> read = record_read(value, fields);
  if (!read.whole) return std::nullopt;
  return std::move(read.record);
}

// ordered_json keeps insertion order, so walking the table fixes the order of the keys in the
// text.
template <class R>
json record_to_json(const R& record, const std::vector<Field<R>>& fields) {
  json out = json::object();
  for (const Field<R>& field : fields) out[field.key] = field.write(record);
  return out;
}

// The record stored under a settings key; none when the file is damaged, the key is missing,
// the value names a member twice or does not read as the record.
template <class R>
std::optional<R> record_in(const SettingsFile& file, const std::string& key,
                           const std::vector<Field<R>>& fields) {
  // Repeats are looked up by the settings key, so a member named twice under some other key does
  // not void this record.
  if (file.damaged || file.repeated.contains(key)) return std::nullopt;
  auto it = file.doc.find(key);
  if (it == file.doc.end()) return std::nullopt;
  return record_from_json(*it, fields);
}

template <class R>
std::optional<R> load_record(const fs::path& roaming, const std::string& key,
                             const std::vector<Field<R>>& fields) {
  return record_in(settings_file_read(roaming), key, fields);
}

// The teacher's profile as stored, keeping every member that reads: a damaged member costs only
// its own field. A member named twice counts as the last value given, and the read as not whole.
RecordRead<Me> stored_profile(const SettingsFile& file) {
  RecordRead<Me> read;
  auto it = file.doc.find("profile");
  // A missing profile is an empty record that still counts as whole, so the first save does not
  // ask for a copy.
  if (it == file.doc.end()) return read;
  read = record_read(*it, me_fields());
  if (file.repeated.contains("profile")) read.whole = false;
  return read;
}

}  // namespace

json me_to_json(const Me& me) { return record_to_json(me, me_fields()); }
json school_to_json(const School& school) { return record_to_json(school, school_fields()); }
std::optional<Me> me_from_json(const json& value) { return record_from_json(value, me_fields()); }
std::optional<School> school_from_json(const json& value) { return record_from_json(value, school_fields()); }

Me profile_load(const fs::path& roaming) { return stored_profile(settings_file_read(roaming)).record; }

// Replacing a stored profile that did not read whole keeps the file as it was beside it first.
Result<void> profile_save(const fs::path& roaming, const Me& me) {
  return settings_file_update(roaming, [&](SettingsFile& file) -> Result<void> {
    // This has to come before the assignment below; afterwards the check would see the new
    // profile, which always reads whole.
    file.keep_copy = !stored_profile(file).whole;
    file.doc["profile"] = me_to_json(me);
    return {};
  });
}

// The change is applied to the profile read inside the same callback, not to one loaded earlier by
// the caller, so fields saved by another run in the meantime are kept. `me` lives outside the
// callback to be returned, and TRY leaves with the error first if the update failed.
Result<Me> profile_update(const fs::path& roaming, const std::function<void(Me&)>& change) {
  Me me;
  TRY(settings_file_update(roaming, [&](SettingsFile& file) -> Result<void> {
    RecordRead<Me> stored = stored_profile(file);
    file.keep_copy = !stored.whole;
    me = std::move(stored.record);
    change(me);
    file.doc["profile"] = me_to_json(me);
    return {};
  }));
  return me;
}

// Goes through the strict reading, so the result is either a school that read whole or none, never
// a partly filled one.
std::optional<School> school_load(const fs::path& roaming) {
  return load_record(roaming, "school", school_fields());
}

Result<void> school_store(const fs::path& roaming, const School& school) {
  return settings_put(roaming, "school", school_to_json(school));
}

}  // namespace vellumar::workspace
