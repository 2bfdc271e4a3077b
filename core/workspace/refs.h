#pragma once
// The teacher's reference list ("refs.json" in the data folder): web pages, shared documents and
// files on this PC, grouped as materials or forms, seeded once with a few built-in entries.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vellumar::workspace {

struct Ref {
  std::string id;
  std::string group;
  std::string name;
  std::string url;
  std::string note;
  std::string kind;
};

struct Store {
  std::vector<Ref> items;
  // Ids of built-in entries already offered once; a removed one is not offered again.
  std::vector<std::string> seeded;
};

inline constexpr std::uint64_t kMaxRefUploadBytes = 52428800;

// "자료": the group of an entry that names none.
std::string default_ref_group();
// The built-in entries with all their ids in "seeded".
Store default_refs();

// None when the file is missing, unreadable or not a store. An entry that does not read is left
// out; the others are read.
std::optional<Store> load_refs(const std::filesystem::path& dir);
// Writes through a temporary file and a rename, under the list's lock. A "refs.json" that does
// not read whole as a store is first kept beside it as "refs.json.bad-<stamp>" so that a damaged
// list, or an entry left out of it, is never lost.
[[nodiscard]] Result<void> save_refs(const std::filesystem::path& dir, const Store& store);

// The items with their display kind, seeding built-in entries first; materials before forms.
std::vector<Ref> list_refs(const std::filesystem::path& dir);
// Adds an entry (no id, or an id not stored) or changes the one with that id.
[[nodiscard]] Result<Ref> put_ref(const std::filesystem::path& dir,
                                  const std::optional<std::string>& id, std::string_view group,
                                  std::string_view name, std::string_view url,
                                  std::string_view note);
// Adds a new entry as put_ref does unless an entry already has this address; the check and
// the addition are one change under the list's lock, so runs at once add it once. True when it
// was added. A missing list starts from the built-in entries.
[[nodiscard]] Result<bool> put_ref_unless_listed(const std::filesystem::path& dir,
                                                 std::string_view group, std::string_view name,
                                                 std::string_view url, std::string_view note);
// Takes the entry out (false when no entry has the id), and with it the program's own copy of
// an uploaded form in the forms folder.
[[nodiscard]] Result<bool> remove_ref(const std::filesystem::path& dir, const std::string& id);
// The trimmed address when it may be opened.
[[nodiscard]] Result<std::string> check_ref_openable(std::string_view url);
// Copies a form file into the data folder's "양식" folder and adds it as a form.
[[nodiscard]] Result<Ref> upload_ref_file(const std::filesystem::path& dir,
                                          const std::filesystem::path& source,
                                          std::string_view name, std::string_view note);

// The forms folder: "양식" in the data folder.
std::filesystem::path forms_dir(const std::filesystem::path& dir);
bool is_web_address(std::string_view text);
// True when opening the path could start a program here (the platform's launchable test).
bool is_executable_path(const std::filesystem::path& path);
// The display kind of an address ("구글 시트", "폴더", "한글", ...).
std::string ref_kind(std::string_view url);

}  // namespace vellumar::workspace
