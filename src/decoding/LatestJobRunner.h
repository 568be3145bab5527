#pragma once
// Runs jobs on a thread of its own, only the latest: a job posted while another still waits
// takes its place. Used to write the decode log in the background, where only the newest
// text matters.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kirav {

class LatestJobRunner {
 public:
  LatestJobRunner();
  // Runs the job still waiting, then ends the thread.
  ~LatestJobRunner();
  LatestJobRunner(const LatestJobRunner&) = delete;
  LatestJobRunner& operator=(const LatestJobRunner&) = delete;

  void Post(std::function<void()> job);
  // Returns once no job waits or runs.
  void Wait();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> waiting_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kirav
