#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace tc {

/// What a suspended sequence waits for.
struct SequenceWait {
  enum class Kind { None, Seconds, Frames, Until } kind = Kind::None;
  double due = 0;  ///< scaled game time, for Seconds
  int frames = 0;
  std::function<bool()> until;
};

/// A resumable sequence: a C++20 coroutine that awaits scaled seconds, frames or a condition
/// (a web request or an asynchronous load being done). Started through Component::startSequence.
class Sequence {
 public:
  struct promise_type {
    SequenceWait wait;
    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Sequence() { reset(); }
  Handle release() { return std::exchange(h_, {}); }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

/// co_await WaitSeconds{1.5}: resumes once 1.5 s of scaled game time have passed.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

/// co_await WaitFrames{1}: resumes in the next frame (n frames later).
struct WaitFrames {
  int frames = 1;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait = {SequenceWait::Kind::Frames, 0, frames < 1 ? 1 : frames, {}};
  }
  void await_resume() const noexcept {}
};

/// co_await WaitUntil{[&]{ return request->isDone(); }}: checked once per frame.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Sequence::Handle h) {
    h.promise().wait = {SequenceWait::Kind::Until, 0, 0, std::move(condition)};
  }
  void await_resume() const noexcept {}
};

}  // namespace tc
