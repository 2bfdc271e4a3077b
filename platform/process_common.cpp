/*
 * Edits environment lists, turns a child's piped output into lines or collected bytes, and runs a
 * child to its end. A reader thread passes each chunk to `feed`, then calls `finish` once for what
 * no newline ended.
 */
#include <algorithm>

#include "platform/env.h"
#include "platform/process.h"
#include "platform/process_stream.h"

namespace vellumar::platform {

EnvList env_filter(const EnvList& env, const std::function<bool(const std::string&)>& keep) {
  EnvList out;
  for (const auto& entry : env)
    if (keep(entry.first)) out.push_back(entry);
  return out;
}

// Changes the first match only, the one `env_get` reads.
void env_set(EnvList& env, const std::string& name, std::string value) {
  for (auto& [n, v] : env) {
    if (env_name_equal(n, name)) {
      v = std::move(value);
      return;
    }
  }
  env.emplace_back(name, std::move(value));
}

void env_remove(EnvList& env, const std::string& name) {
  std::erase_if(env, [&](const auto& e) { return env_name_equal(e.first, name); });
}

std::optional<std::string> env_get(const EnvList& env, const std::string& name) {
  for (const auto& [n, v] : env)
    if (env_name_equal(n, name)) return v;
  return std::nullopt;
}

void StreamLines::feed(std::string_view data) {
  if (!sink_) {
    std::lock_guard lock(collected_mu_);
    // The min keeps this unsigned subtraction from wrapping. With a limit of 10 and 8 bytes held,
    // a chunk of 5 keeps 2 and sets `cut_`.
    const size_t room = capture_limit_ - std::min(capture_limit_, collected_->size());
    if (data.size() > room) cut_ = true;
    collected_->append(data.substr(0, room));
    return;
  }
  for (;;) {
    const size_t nl = data.find('\n');
    const std::string_view piece = data.substr(0, nl);
    // A line may span chunks: "ab" then "c\nd" delivers "abc" and leaves "d" pending.
    if (!skipping_ && pending_.size() + piece.size() > line_limit_) {
      pending_.clear();
      skipping_ = true;
      cut_ = true;
    }
    if (!skipping_) pending_.append(piece);
    if (nl == std::string_view::npos) break;
    data.remove_prefix(nl + 1);
    if (!skipping_) deliver(pending_);
    else if (on_skip_) on_skip_();
    pending_.clear();
    skipping_ = false;
  }
}

void StreamLines::finish() {
  if (sink_ && !skipping_ && !pending_.empty()) deliver(pending_);
  if (sink_ && skipping_ && on_skip_) on_skip_();
}

void StreamLines::deliver(std::string_view line) {
  // Stripped only here, so the "\r" still counts towards `line_limit_`.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  sink_(line);
}

Result<Captured> run_capture(ProcessSpec spec, std::chrono::milliseconds time_limit) {
  Child child = TRY(Child::spawn(std::move(spec)));
  Captured result;
  auto status = child.wait(time_limit);
  // Also reached when the child has ended but its output pipe is still held open.
  if (!status) {
    result.timed_out = true;
    child.kill_tree();
    status = child.wait(std::chrono::seconds(2));
    if (!status) {
      // Frees readers from a pipe some surviving process holds, so the unlimited wait needs only
      // the child's end.
      child.stop_reading();
      status = child.wait();
    }
  }
  result.status = *status;
  result.cut = child.output_cut();
  result.out = child.take_stdout();
  result.err = child.take_stderr();
  return result;
}

}  // namespace vellumar::platform
