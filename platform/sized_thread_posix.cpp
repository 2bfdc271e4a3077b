#include <pthread.h>

#include <atomic>
#include <cstring>

#include "platform/sized_thread.h"

namespace vellumar::platform {

struct SizedThread::State {
  std::function<void()> body;
  std::atomic<bool> done{false};
  pthread_t tid{};
  bool joinable = false;
};

namespace {

void* thread_main(void* arg) {
  auto* state = static_cast<SizedThread::State*>(arg);
  try {
    state->body();
  } catch (...) {
    // A failed worker is simply over; it must not take the process down.
  }
  state->body = nullptr;
  state->done.store(true, std::memory_order_release);
  return nullptr;
}

}  // namespace

SizedThread::SizedThread(std::unique_ptr<State> state) : state_(std::move(state)) {}
SizedThread::SizedThread(SizedThread&&) noexcept = default;

SizedThread& SizedThread::operator=(SizedThread&& other) noexcept {
  if (this != &other) {
    join();
    state_ = std::move(other.state_);
  }
  return *this;
}

SizedThread::~SizedThread() { join(); }

Result<SizedThread> SizedThread::start(std::size_t stack_bytes, std::function<void()> body) {
  auto state = std::make_unique<State>();
  state->body = std::move(body);
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) return fail(std::strerror(rc));
  rc = pthread_attr_setstacksize(&attr, stack_bytes);
  if (rc == 0) rc = pthread_create(&state->tid, &attr, thread_main, state.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail(std::strerror(rc));
  state->joinable = true;
  return SizedThread(std::move(state));
}

bool SizedThread::finished() const {
  return !state_ || state_->done.load(std::memory_order_acquire);
}

void SizedThread::join() {
  if (!state_ || !state_->joinable) return;
  pthread_join(state_->tid, nullptr);
  state_->joinable = false;
}

}  // namespace vellumar::platform
