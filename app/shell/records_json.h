#pragma once
// JSON forms of records the command bodies return whose types live in the core library and
// have no writer there: keys in the listed order, absent values as null.
#include <filesystem>

#include "app/shell/command.h"
#include "core/registry/catalogue.h"
#include "core/workspace/profile.h"
#include "core/workspace/refs.h"
#include "core/workspace/setup_step.h"

namespace vellumar::app {

inline constexpr std::string_view kPathNotUtf8 = "path contains invalid UTF-8 characters";

// A path as text; a path that is not UTF-8 fails the whole reply.
[[nodiscard]] Result<Json> path_json(const std::filesystem::path& path);

// {id, group, name, url, note, kind}
Json ref_json(const workspace::Ref& ref);
// {office_code, ..., found_kind, classes, classes_year}
Json school_json(const workspace::School& school);
// {stage, what, status, text}
Json setup_step_json(const workspace::SetupStep& step);
// {id, label, keyUrl (null without a token page), hasToken}
Json remote_row_json(const registry::ModuleSpec& module, bool has_token);

}  // namespace vellumar::app
