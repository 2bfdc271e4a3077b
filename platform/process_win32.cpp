/*
 * Starts and controls child processes on Windows. spawn resolves the program, builds a command
 * line, opens pipes, creates the process suspended, puts it in a job object and only then lets it
 * run; a thread per piped output stream feeds StreamLines, and another may write stdin. Child's
 * methods and those threads share one State on the heap, which joins the threads before it goes.
 * wait needs the process ended and the readers finished, while exit_status looks at the process
 * alone. Tree kills go through the job; kill_process_tree walks parent links for an id that has no
 * job in the table.
 */
#include "platform/process.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/env.h"
#include "platform/process_stream.h"
#include "platform/win32_process.h"
#include "platform/win32_text.h"

namespace vellumar::platform {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// build_launch gives this back before anything is started, for the path of a batch file as well as
// for its arguments.
constexpr const char* kBatchRefused =
    "배치 파일에는 줄바꿈·따옴표·% 가 든 인자를 넘길 수 없습니다";

// The exit code that a tree kill gives, as taskkill /F does.
constexpr UINT kKilledCode = 1;

// Sole owner of a Windows handle; declaring the moves leaves it without copies. Some calls here
// fail with INVALID_HANDLE_VALUE (CreateFileW, CreateNamedPipeW), others with null (CreateEventW,
// OpenProcess); both become null, so one test covers them.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE value) : h(value == INVALID_HANDLE_VALUE ? nullptr : value) {}
  Handle(Handle&& o) noexcept : h(std::exchange(o.h, nullptr)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      h = std::exchange(o.h, nullptr);
    }
    return *this;
  }
  ~Handle() { reset(); }
  void reset() {
    if (h) CloseHandle(h);
    h = nullptr;
  }
  explicit operator bool() const { return h != nullptr; }
};

std::string last_error() { return win32::last_error_text(); }

bool ends_with_ci(std::wstring_view text, std::wstring_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                    [](wchar_t a, wchar_t b) { return towlower(a) == towlower(b); });
}

bool is_file(const fs::path& p) {
  DWORD attributes = GetFileAttributesW(p.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> program_extensions(const std::optional<EnvList>& env) {
  // A given environment is asked alone, with no look at this process's own: one without PATHEXT
  // gets the four defaults.
  std::optional<std::string> list = env ? env_get(*env, "PATHEXT") : get_env("PATHEXT");
  std::vector<std::wstring> out;
  std::wstring text = win32::widen(list.value_or(".COM;.EXE;.BAT;.CMD"));
  size_t start = 0;
  // An end at text.size() puts start one past it, which ends the loop. Empty entries are skipped,
  // so ".EXE;;.CMD" gives two.
  while (start <= text.size()) {
    size_t end = text.find(L';', start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A file as given, or with one of the program extensions when it has none of its own.
std::optional<fs::path> with_program_extension(const fs::path& p,
                                               const std::vector<std::wstring>& extensions) {
  // A name with an extension that is a file wins at once. Otherwise extensions are appended, not
  // replaced: "tool.v2" goes on to "tool.v2.EXE". A bare "tool" is tried with them first, so
  // "tool.CMD" beside a file "tool" is the one chosen.
  if (p.has_extension() && is_file(p)) return p;
  for (const auto& ext : extensions) {
    fs::path candidate = p;
    candidate += ext;
    if (is_file(candidate)) return candidate;
  }
  if (is_file(p)) return p;
  return std::nullopt;
}

// A bare name is looked up in the PATH the child will see, with the PATHEXT extensions.
Result<fs::path> resolve_program(const fs::path& program, const std::optional<EnvList>& env) {
  const std::wstring text = program.native();
  if (text.empty()) return fail(win32::error_text(ERROR_FILE_NOT_FOUND));
  auto extensions = program_extensions(env);
  // A separator or colon makes it a path, which is not searched for in PATH; a relative one is
  // looked up from this process's current folder, not from the spec's cwd.
  if (text.find_first_of(L"\\/:") != std::wstring::npos) {
    if (auto found = with_program_extension(program, extensions)) return *found;
    return fail(win32::error_text(ERROR_FILE_NOT_FOUND));
  }
  std::optional<std::string> path = env ? env_get(*env, "PATH") : get_env("PATH");
  std::wstring list = win32::widen(path.value_or(""));
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    std::wstring dir = list.substr(start, end - start);
    start = end + 1;
    // PATH entries may stand in quotes, which are no part of the folder's name. The size test
    // keeps a lone quote from counting as both the opening and the closing one.
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    // An empty entry would leave the bare name, which means the current folder.
    if (dir.empty()) continue;
    if (auto found = with_program_extension(fs::path(dir) / program, extensions)) return *found;
  }
  return fail(win32::error_text(ERROR_FILE_NOT_FOUND));
}

// One argument as the C runtime's parser (CommandLineToArgvW) reads it back.
void append_quoted(std::wstring& line, std::wstring_view arg) {
  // Backslashes alone need no quotes: C:\a\b passes as it stands. An empty argument does need
  // them, since it would otherwise vanish between two spaces.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes act as escapes only before a quote. One backslash followed by a quote gets 2 * 1
    // + 1 = 3 of them: two stand for the backslash, the third for the quote. Before other
    // characters they are written as they came.
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// One argument for a batch file under cmd.exe: always quoted, so that & | < > ^ ( ) stay text;
// a closing quote after backslashes stays a quote for the program's own reading.
void append_batch_quoted(std::wstring& line, std::wstring_view arg) {
  line += L'"';
  line += arg;
  size_t backslashes = 0;
  while (backslashes < arg.size() && arg[arg.size() - 1 - backslashes] == L'\\') ++backslashes;
  line.append(backslashes, L'\\');
  line += L'"';
}

bool is_batch(const fs::path& program) {
  // Asked of the resolved path, so a plain name that PATHEXT turned into a .CMD file is
  // recognised, in upper or lower case.
  return ends_with_ci(program.native(), L".cmd") || ends_with_ci(program.native(), L".bat");
}

fs::path command_interpreter() {
  if (auto spec = get_env("ComSpec"); spec && !spec->empty()) return fs::path(win32::widen(*spec));
  wchar_t dir[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  return fs::path(std::wstring(dir, n)) / L"cmd.exe";
}

struct Launch {
  fs::path application;
  std::wstring command_line;
};

Result<Launch> build_launch(const fs::path& program, const std::vector<std::string>& args) {
  Launch launch;
  if (is_batch(program)) {
    // cmd.exe reads the line before the batch file sees it: a line break ends the command
    // whatever the quoting, %NAME% is expanded even inside quotes, and a quote would let what
    // follows out of them (cmd.exe and the program's own reading disagree on doubled quotes).
    // None of them is passed.
    constexpr std::string_view kNever("\r\n\0%\"", 5);
    // A % is legal in a Windows file name, so the batch file's own path can be refused too.
    if (program.native().find_first_of(L"%\"") != std::wstring::npos)
      return fail(kBatchRefused);
    for (const auto& a : args)
      if (a.find_first_of(kNever) != std::string::npos) return fail(kBatchRefused);
    launch.application = command_interpreter();
    std::wstring inner;
    append_batch_quoted(inner, program.native());
    for (const auto& a : args) {
      inner += L' ';
      append_batch_quoted(inner, win32::widen(a));
    }
    // With /s cmd.exe strips the first and the last quote after /c and keeps the rest: from
    // ""C:\t\a.cmd" "x y"" it runs "C:\t\a.cmd" "x y". /v:OFF leaves !NAME! unexpanded and /d
    // skips AutoRun commands.
    launch.command_line = L"cmd.exe /d /e:ON /v:OFF /s /c \"" + inner + L"\"";
    return launch;
  }
  launch.application = program;
  append_quoted(launch.command_line, program.native());
  for (const auto& a : args) {
    launch.command_line += L' ';
    append_quoted(launch.command_line, win32::widen(a));
  }
  return launch;
}

std::wstring environment_block(const EnvList& env) {
  // Entries end in a null and one more ends the block: A=1 and B=2 give A=1\0B=2\0\0. For an empty
  // list the null added last and the string's own terminator make the two.
  std::wstring block;
  for (const auto& [name, value] : env) {
    block += win32::widen(name);
    block += L'=';
    block += win32::widen(value);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// A pipe whose far end the child inherits and whose near end this process uses overlapped,
// so that a reader can be woken while a stray grandchild still holds the far end.
struct PipePair {
  Handle near_end, far_end;
};

Result<PipePair> open_pipe(bool child_reads) {
  static std::atomic<unsigned> counter{0};
  // Anonymous pipes take no overlapped I/O, hence a named one. Process id, counter and tick count
  // keep names apart, and FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail if a pipe of that name
  // exists already.
  std::wstring name = L"\\\\.\\pipe\\vellumar-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(counter++) + L"-" + std::to_wstring(GetTickCount64());
  DWORD direction = child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
  PipePair p;
  p.near_end = Handle(CreateNamedPipeW(
      name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
      65536, 0, nullptr));
  if (!p.near_end) return fail(last_error());
  // Opened without FILE_FLAG_OVERLAPPED, as programs expect of standard handles, and not
  // inheritable until spawn makes it so.
  p.far_end = Handle(CreateFileW(name.c_str(), child_reads ? GENERIC_READ : GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  if (!p.far_end) return fail(last_error());
  return p;
}

Result<Handle> open_null(bool child_reads) {
  Handle h(CreateFileW(L"NUL", child_reads ? GENERIC_READ : GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h) return fail(last_error());
  return h;
}

Result<Handle> inherit_own(DWORD which, bool child_reads) {
  HANDLE own = GetStdHandle(which);
  if (!own || own == INVALID_HANDLE_VALUE) return open_null(child_reads);
  HANDLE copy = nullptr;
  // spawn closes the child's ends and switches their inheritance, so it works on a copy and this
  // program's own standard handle stays as it was.
  if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return open_null(child_reads);
  return Handle(copy);
}

// Overlapped I/O on a near pipe end that gives up when `wake` is set. Gives the bytes moved,
// 0 at the end of the stream, or the error code.
std::expected<DWORD, DWORD> pipe_io(HANDLE pipe, HANDLE wake, bool reading, void* buffer,
                                    DWORD size) {
  OVERLAPPED ov{};
  Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ov.hEvent = done.h;
  DWORD moved = 0;
  BOOL ok = reading ? ReadFile(pipe, buffer, size, nullptr, &ov)
                    : WriteFile(pipe, buffer, size, nullptr, &ov);
  if (!ok && GetLastError() != ERROR_IO_PENDING) {
    DWORD err = GetLastError();
    // The other side has closed its last handle. For a reader that is the end of the stream;
    // write_all turns the 0 into an error.
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
    return std::unexpected(err);
  }
  if (!ok) {
    // done comes first because the lowest signalled index is reported: a transfer that finished
    // wins over a wake at the same moment.
    HANDLE waits[2] = {done.h, wake};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
      // The cancelled operation still uses ov and the buffer until it completes, so the next call
      // waits for it; returning sooner would let the system write into memory already given up.
      CancelIoEx(pipe, &ov);
      GetOverlappedResult(pipe, &ov, &moved, TRUE);
      return std::unexpected(static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    }
  }
  if (!GetOverlappedResult(pipe, &ov, &moved, TRUE)) {
    DWORD err = GetLastError();
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
    return std::unexpected(err);
  }
  return moved;
}

Result<void> write_all(HANDLE pipe, HANDLE wake, std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 1048576 bytes at a time, so the count fits a DWORD whatever the size; a shorter
    // write just moves the start on.
    DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    auto n = pipe_io(pipe, wake, false, const_cast<char*>(bytes.data()), part);
    if (!n) return fail(win32::error_text(n.error()));
    // Without this a closed reader, told as 0, would keep the loop going forever.
    if (*n == 0) return fail(win32::error_text(ERROR_NO_DATA));
    bytes.remove_prefix(*n);
  }
  return {};
}

// The job of every child started here, by process id, so that a tree kill by id reaches the
// grandchildren that a walk of the parents would miss once their parent is gone.
// Never destroyed: a detached child may end after this program's statics are gone.
std::mutex& jobs_mu = *new std::mutex;
// The handles are borrowed: each belongs to a State, which takes its entry out under jobs_mu
// before closing the job.
std::map<DWORD, HANDLE>& jobs() {
  static auto* table = new std::map<DWORD, HANDLE>;
  return *table;
}

std::optional<ULONGLONG> creation_time(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Ends `root` and every process it started, walking the table of parents as taskkill /T does
// (Wine's taskkill knows no /T). A parent's id may have been reused since a child was started,
// so only a child begun after its parent counts as its own.
void terminate_descendants_and(DWORD root) {
  std::multimap<DWORD, DWORD> children;
  if (Handle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)}) {
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.h, &entry); more; more = Process32NextW(snapshot.h, &entry))
      if (entry.th32ProcessID != entry.th32ParentProcessID)
        children.emplace(entry.th32ParentProcessID, entry.th32ProcessID);
  }
  // The open handle keeps the id from being given to another process, so what is terminated at the
  // end is what was checked.
  struct Found {
    DWORD pid;
    Handle process;
    ULONGLONG created;
  };
  std::vector<Found> tree;
  Handle first{OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, root)};
  if (!first) return;
  const ULONGLONG root_created = creation_time(first.h).value_or(0);
  tree.push_back({root, std::move(first), root_created});
  // Indexed because the vector grows as children are found, which would invalidate iterators into
  // it; the walk goes level by level.
  for (size_t at = 0; at < tree.size(); ++at) {
    auto [from, to] = children.equal_range(tree[at].pid);
    for (auto it = from; it != to; ++it) {
      Handle child{OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, it->second)};
      if (!child) continue;
      std::optional<ULONGLONG> created = creation_time(child.h);
      // If a process started at 900 reused a parent's id, a child started at 500 belongs to the
      // id's former owner and is passed over.
      if (!created || *created < tree[at].created) continue;
      if (std::any_of(tree.begin(), tree.end(), [&](const Found& f) { return f.pid == it->second; })) continue;
      tree.push_back({it->second, std::move(child), *created});
    }
  }
  for (const Found& f : tree) TerminateProcess(f.process.h, kKilledCode);
}

// With the limit set, closing the job's last handle (this program ending, however it ends)
// ends every process in it.
void set_kill_on_close(HANDLE job, bool on) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  if (on) info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info);
}

// Handles are made inheritable only for the moment of one start, one start at a time, so that
// no other child inherits them even where the handle list of the start is not honoured.
std::mutex spawn_mu;

}  // namespace

// Threads hold a plain reference to this, so it keeps one heap address when a Child is moved. mu
// guards the end of the process, stdin_mu the callers' use of stdin, out_mu the collected bytes
// and done_mu the count of readers.
struct Child::State {
  DWORD pid = 0;
  Handle process, job;
  bool held = false;  // the job ends with this program while the child runs

  std::mutex mu;
  bool reaped = false;
  ExitStatus status;

  std::mutex stdin_mu;
  Handle stdin_pipe;
  // A manual-reset event: once set it stays set, so it wakes the readers and the writer alike, and
  // later transfers that have to wait give up too.
  Handle wake{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

  std::mutex out_mu;
  std::string out, err;
  size_t capture_limit = kCaptureLimit;
  size_t line_limit = kLineLimit;
  std::atomic<bool> cut{false};

  std::mutex done_mu;
  std::condition_variable done_cv;
  int readers_running = 0;

  std::thread out_reader, err_reader, stdin_writer;

  ~State() {
    for (auto* t : {&out_reader, &err_reader, &stdin_writer})
      if (t->joinable()) t->join();
    // Members are destroyed after this body, so the entry is gone before its job handle closes.
    std::lock_guard lock(jobs_mu);
    if (auto it = jobs().find(pid); it != jobs().end() && job && it->second == job.h)
      jobs().erase(it);
  }

  void read_stream(Handle pipe, const LineSink& sink, const std::function<void()>& on_skip,
                   std::string* collected) {
    StreamLines lines(sink, collected, out_mu, capture_limit, line_limit, cut, on_skip);
    std::string buf(65536, '\0');
    for (;;) {
      auto n = pipe_io(pipe.h, wake.h, true, buf.data(), static_cast<DWORD>(buf.size()));
      // A wake or a read error ends the stream just as its real end does.
      if (!n || *n == 0) break;
      lines.feed(std::string_view(buf.data(), *n));
    }
    // Hands over a last line without an end before the reader is counted out, so a status from
    // wait means that this sink call is done.
    lines.finish();
    pipe.reset();
    std::lock_guard lock(done_mu);
    --readers_running;
    done_cv.notify_all();
  }

  bool try_reap() {
    std::lock_guard lock(mu);
    if (reaped) return true;
    if (WaitForSingleObject(process.h, 0) != WAIT_OBJECT_0) return false;
    DWORD code = 255;
    GetExitCodeProcess(process.h, &code);
    // Windows has no signals, so that part stays 0; a child ended by one of the kills here shows
    // code 1.
    status = {static_cast<int>(code), 0};
    reaped = true;
    // What the child left running once it ended by itself runs on, as on other systems.
    if (held) set_kill_on_close(job.h, false);
    return true;
  }
};

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // dying takes the old child, and its destructor, at the end of this block, ends it and waits
    // for it once the new state is in place.
    Child dying(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

Child::~Child() {
  if (!state_) return;
  bool running;
  {
    std::lock_guard lock(state_->done_mu);
    running = state_->readers_running > 0;
  }
  // The tree is killed if a reader still runs, even when the child itself has ended. With the
  // readers done and the child ended by itself, what it left running is spared.
  if (running || !state_->try_reap()) kill_tree();
  // A process outside the job may still hold a pipe, so the readers are woken; otherwise the wait
  // without limit below might not return.
  stop_reading();
  wait();
}

Result<Child> Child::spawn(ProcessSpec spec) {
  fs::path program = TRY(resolve_program(spec.program, spec.env));
  Launch launch = TRY(build_launch(program, spec.args));

  auto state = std::make_unique<State>();
  if (!state->wake) return fail(last_error());
  PipePair in, out, err;
  Handle child_in, child_out, child_err;
  auto connect = [&](Stdio mode, PipePair& pipe, Handle& child_end, DWORD which,
                     bool child_reads) -> Result<void> {
    if (mode == Stdio::Pipe) {
      pipe = TRY(open_pipe(child_reads));
      // The near end stays in pipe. In the other modes it remains empty, which later means that
      // there is no reader or writer to start.
      child_end = std::move(pipe.far_end);
    } else if (mode == Stdio::Null) {
      child_end = TRY(open_null(child_reads));
    } else {
      child_end = TRY(inherit_own(which, child_reads));
    }
    return {};
  };
  TRY(connect(spec.stdin_mode, in, child_in, STD_INPUT_HANDLE, true));
  TRY(connect(spec.stdout_mode, out, child_out, STD_OUTPUT_HANDLE, false));
  TRY(connect(spec.stderr_mode, err, child_err, STD_ERROR_HANDLE, false));

  // Only the three standard handles are handed down.
  HANDLE inherited[3] = {child_in.h, child_out.h, child_err.h};
  SIZE_T attr_size = 0;
  // This first call is expected to fail: it just reports the size that the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  std::string attr_buffer(attr_size, '\0');
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.data());
  bool have_list = InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size) &&
                   UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                             inherited, sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = child_in.h;
  si.StartupInfo.hStdOutput = child_out.h;
  si.StartupInfo.hStdError = child_err.h;
  if (have_list) si.lpAttributeList = attrs;

  std::wstring block = spec.env ? environment_block(*spec.env) : std::wstring();
  std::wstring cwd = spec.cwd ? spec.cwd->native() : std::wstring();
  std::wstring command_line = launch.command_line;
  PROCESS_INFORMATION pi{};
  DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);
  BOOL started;
  DWORD start_error = 0;
  {
    std::lock_guard lock(spawn_mu);
    for (HANDLE h : inherited) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    started = CreateProcessW(launch.application.c_str(), command_line.data(), nullptr, nullptr,
                             TRUE, flags, spec.env ? block.data() : nullptr,
                             spec.cwd ? cwd.c_str() : nullptr, &si.StartupInfo, &pi);
    // Read at once, before the calls below can replace it.
    start_error = GetLastError();
    for (HANDLE h : inherited) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  }
  if (have_list) DeleteProcThreadAttributeList(attrs);
  if (!started) return fail(win32::error_text(start_error));

  State& s = *state;
  s.pid = pi.dwProcessId;
  s.capture_limit = spec.capture_limit;
  s.line_limit = spec.line_limit;
  s.process = Handle(pi.hProcess);
  Handle thread(pi.hThread);
  // The job holds the child before it runs, so everything it starts is in it too.
  s.job = Handle(CreateJobObjectW(nullptr, nullptr));
  // A child without a job still runs: kill_tree then ends it alone, and kill_process_tree walks
  // the parents.
  if (s.job && !AssignProcessToJobObject(s.job.h, s.process.h)) s.job.reset();
  if (s.job && spec.hold_tree) {
    set_kill_on_close(s.job.h, true);
    s.held = true;
  }
  if (s.job) {
    std::lock_guard lock(jobs_mu);
    jobs()[s.pid] = s.job.h;
  }
  ResumeThread(thread.h);
  // This process must drop its copies of the child's ends: while it held a write end, the readers
  // would not see the stream end.
  child_in.reset();
  child_out.reset();
  child_err.reset();

  auto start_reader = [&s](PipePair& p, std::thread& reader, LineSink sink,
                           std::function<void()> on_skip, std::string* into) {
    if (!p.near_end) return;
    {
      std::lock_guard lock(s.done_mu);
      // Counted here and not in the thread, or a wait could find 0 before the reader has begun and
      // return without its output.
      s.readers_running++;
    }
    reader = std::thread([&s, pipe = std::move(p.near_end), sink = std::move(sink),
                          on_skip = std::move(on_skip), into]() mutable {
      s.read_stream(std::move(pipe), sink, on_skip, into);
    });
  };
  start_reader(out, s.out_reader, std::move(spec.on_stdout_line), std::move(spec.on_stdout_skip),
               &s.out);
  start_reader(err, s.err_reader, std::move(spec.on_stderr_line), {}, &s.err);
  if (in.near_end) {
    s.stdin_pipe = std::move(in.near_end);
    // With no bytes and keep_stdin_open set there is nothing to do yet, so no writer starts.
    // Otherwise a thread writes, because more than the pipe holds, such as 200000 bytes against a
    // 65536 buffer, would block spawn until the child reads.
    if (!spec.stdin_bytes.empty() || !spec.keep_stdin_open) {
      s.stdin_writer = std::thread(
          [&s, bytes = std::move(spec.stdin_bytes), keep = spec.keep_stdin_open] {
            // Takes no lock: write_stdin and close_stdin join this thread before they touch the
            // pipe. Closing it is what shows the child its end of input.
            if (!write_all(s.stdin_pipe.h, s.wake.h, bytes) || !keep) s.stdin_pipe.reset();
          });
    }
  }
  return Child(std::move(state));
}

int Child::pid() const { return state_ ? static_cast<int>(state_->pid) : -1; }

Result<void> Child::write_stdin(std::string_view bytes) {
  std::lock_guard lock(state_->stdin_mu);
  // Waits for the first bytes to go out, so these come after them and one thread at a time uses
  // the pipe.
  if (state_->stdin_writer.joinable()) state_->stdin_writer.join();
  if (!state_->stdin_pipe) return fail(win32::error_text(ERROR_NO_DATA));
  auto r = write_all(state_->stdin_pipe.h, state_->wake.h, bytes);
  if (!r) state_->stdin_pipe.reset();
  return r;
}

void Child::close_stdin() {
  std::lock_guard lock(state_->stdin_mu);
  if (state_->stdin_writer.joinable()) state_->stdin_writer.join();
  state_->stdin_pipe.reset();
}

std::optional<ExitStatus> Child::wait(std::optional<std::chrono::milliseconds> limit) {
  State& s = *state_;
  std::optional<Clock::time_point> deadline;
  // One deadline covers both steps, the end of the process and the end of its readers.
  if (limit) deadline = Clock::now() + *limit;
  while (!s.try_reap()) {
    DWORD nap = 50;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      // The cast cuts off parts of a millisecond, so 10.7 ms left give a nap of 10 + 1 = 11, not
      // one that ends early; longer rests are cut to 50.
      nap = static_cast<DWORD>(std::min<long long>(left.count() + 1, 50));
    }
    WaitForSingleObject(s.process.h, nap);
  }
  {
    std::unique_lock lock(s.done_mu);
    auto done = [&] { return s.readers_running == 0; };
    if (deadline) {
      // The process has ended here but a reader has not. reaped stays set, so a later wait comes
      // straight to this step.
      if (!s.done_cv.wait_until(lock, *deadline, done)) return std::nullopt;
    } else {
      s.done_cv.wait(lock, done);
    }
  }
  for (auto* t : {&s.out_reader, &s.err_reader})
    if (t->joinable()) t->join();
  return s.status;
}

void Child::kill_tree() {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  // The job outlives the child while grandchildren remain, so this also reaches them after
  // the child itself has ended.
  if (s.job) TerminateJobObject(s.job.h, kKilledCode);
  if (!s.reaped) TerminateProcess(s.process.h, kKilledCode);
}

void Child::kill_alone() {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  // The job is left alone, so helpers run on, and by holding the output they may keep wait from
  // returning.
  if (!s.reaped) TerminateProcess(s.process.h, kKilledCode);
}

std::optional<ExitStatus> Child::exit_status() {
  // Does not look at the readers: output may still be arriving when this gives a status.
  if (!state_->try_reap()) return std::nullopt;
  std::lock_guard lock(state_->mu);
  return state_->status;
}

void Child::stop_reading() { SetEvent(state_->wake.h); }

std::string Child::take_stdout() {
  std::lock_guard lock(state_->out_mu);
  // Moves the bytes out, so each is given once; the lock allows this while a reader is still
  // adding more.
  return std::exchange(state_->out, {});
}

std::string Child::take_stderr() {
  std::lock_guard lock(state_->out_mu);
  return std::exchange(state_->err, {});
}

bool Child::output_cut() const { return state_->cut; }

void Child::detach() {
  // The thread owns the Child and waits without limit, so the destructor then finds the process
  // ended and the readers done, and kills nothing. This object is left empty, and pid() gives -1.
  std::thread([child = Child(std::move(state_))]() mutable { child.wait(); }).detach();
}

namespace win32 {

Result<void> start_in_new_console(ProcessSpec spec) {
  fs::path program = TRY(resolve_program(spec.program, spec.env));
  Launch launch = TRY(build_launch(program, spec.args));
  std::wstring block = spec.env ? environment_block(*spec.env) : std::wstring();
  std::wstring cwd = spec.cwd ? spec.cwd->native() : std::wstring();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // No handle is inherited, no job or table entry is made, and the spec's stdio settings are not
  // looked at. The process runs on by itself after both handles are closed.
  if (!CreateProcessW(launch.application.c_str(), launch.command_line.data(), nullptr, nullptr,
                      FALSE, CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT,
                      spec.env ? block.data() : nullptr, spec.cwd ? cwd.c_str() : nullptr, &si,
                      &pi))
    return fail(last_error());
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

}  // namespace win32

void kill_process_tree(int pid) {
  // Turns away the -1 of an emptied Child, which would become 4294967295 as a DWORD.
  if (pid <= 0) return;
  {
    std::lock_guard lock(jobs_mu);
    if (auto it = jobs().find(static_cast<DWORD>(pid)); it != jobs().end()) {
      // Done under the lock so that the owning State cannot close the handle meanwhile. It also
      // reaches helpers whose parent has ended, as long as that State exists.
      TerminateJobObject(it->second, kKilledCode);
      return;
    }
  }
  terminate_descendants_and(static_cast<DWORD>(pid));
}

}  // namespace vellumar::platform
