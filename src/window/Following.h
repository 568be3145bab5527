#pragma once
// File > "Follow...": what a CW decoder keeps writing to a file flows into the text box.
// Looked at every 50 ms; a file read again from its start replaces the box's text (one undo
// step), and the status line says which file is followed, or that it is gone or cannot be
// read. Stopping settles the unfinished line and takes the message back.
#include <QString>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <memory>

#include "decoding/FileFollower.h"

namespace kirav {

class ArrivingText;
class StatusLine;

class Following {
 public:
  // `changed` hears that following started or ended.
  Following(ArrivingText& arriving, StatusLine& status, std::function<void()> changed);
  ~Following();

  void Start(const QString& path);
  void Stop();
  bool Active() const { return follower_ != nullptr; }
  // Reads what the file gained (the timer does this by itself).
  void Poll();

 private:
  ArrivingText& arriving_;
  StatusLine& status_;
  std::function<void()> changed_;
  std::unique_ptr<FileFollower> follower_;
  // Bytes taken from the file since it was last read from its start.
  std::size_t followedBytes_ = 0;
  QTimer timer_;
};

}  // namespace kirav
