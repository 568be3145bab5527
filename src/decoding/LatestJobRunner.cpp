/*
 * Runs posted jobs one at a time on a worker thread started at construction, and a job posted
 * before the worker takes the previous one replaces it. The waiting slot and the running and
 * stopping flags are shared under one mutex, with one condition variable waking both sides.
 */
#include "decoding/LatestJobRunner.h"

#include <utility>

namespace kirav {

LatestJobRunner::LatestJobRunner() : thread_([this] { Run(); }) {}

LatestJobRunner::~LatestJobRunner() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void LatestJobRunner::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    waiting_ = std::move(job);
  }
  changed_.notify_all();
}

void LatestJobRunner::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !waiting_ && !running_; });
}

void LatestJobRunner::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return waiting_ || stopping_; });
    if (!waiting_) return;  // stopping, with nothing left to do
    std::function<void()> job = std::move(waiting_);
    waiting_ = nullptr;
    running_ = true;
    // Unlocked while the job runs, so Post can queue the next job meanwhile and Wait keeps
    // blocking until running_ clears.
    lock.unlock();
    job();
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace kirav
