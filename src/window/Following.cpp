/*
 * Follows a file that another program keeps writing, by polling a FileFollower on a Qt timer and
 * sending each step to ArrivingText and the status line. Start replaces any earlier follower,
 * tells `changed_`, and polls at once. The timer starts only when that first poll has not already
 * ended the following. Poll counts the bytes taken since the file last started over and stops
 * following past kMaxBeaconFileSize. Stop ends the arriving line, drops the follower, withdraws
 * the status message and tells `changed_`; called while nothing is followed, it only stops the
 * timer.
 */
#include "window/Following.h"

#include <QDir>
#include <utility>

#include "window/ArrivingText.h"
#include "window/FileActions.h"
#include "window/StatusLine.h"

namespace kirav {
namespace {

// Often enough that a decoder's characters show as they are keyed.
constexpr int kFollowIntervalMs = 50;

}  // namespace

Following::Following(ArrivingText& arriving, StatusLine& status, std::function<void()> changed)
    : arriving_(arriving), status_(status), changed_(std::move(changed)) {
  timer_.setInterval(kFollowIntervalMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
}

// The timer is stopped before the members go, so no timeout reaches Poll during destruction.
Following::~Following() { timer_.stop(); }

void Following::Start(const QString& path) {
  // Stopping first settles the previous file's unfinished line and withdraws its message before a
  // new file is taken.
  Stop();
  follower_ = std::make_unique<FileFollower>(FileSystemPath(path).string());
  changed_();
  Poll();
  // Poll may already have called Stop, on a read error or an oversized file, and reset follower_.
  // In that case the timer stays off.
  if (follower_) timer_.start();
}

void Following::Stop() {
  timer_.stop();
  if (!follower_) return;
  // A line that was still arriving stays as it shows.
  arriving_.Finish();
  follower_.reset();
  status_.Withdraw(StatusLine::Source::kFollowing);
  changed_();
}

void Following::Poll() {
  if (!follower_) return;
  // The path is taken before polling because the branches below may call Stop, which resets
  // follower_.
  const QString path = QDir::toNativeSeparators(QString::fromStdString(follower_->Path()));
  const FollowStep step = follower_->Poll();
  // Of a followed file the box takes what Open takes; past that, following stops.
  if (step.kind == FollowStep::Kind::kStartedOver) followedBytes_ = 0;
  followedBytes_ += step.text.size();
  // The check comes before the switch, so the step that passes the cap is not handed to the text
  // box. The message shows the cap in MiB: 16 MiB shifted right by 20 gives 16.
  if (followedBytes_ > static_cast<std::size_t>(kMaxBeaconFileSize)) {
    Stop();
    status_.Show(
        StatusLine::Source::kFollowing,
        QStringLiteral("Following %1 stopped: it holds more than %2 MB, the most the box takes")
            .arg(path)
            .arg(kMaxBeaconFileSize >> 20));
    return;
  }
  switch (step.kind) {
    case FollowStep::Kind::kNothing:
      return;
    case FollowStep::Kind::kCannotRead:
      Stop();
      status_.Show(
          StatusLine::Source::kFollowing,
          QStringLiteral("%1 not followed: %2").arg(path, QString::fromStdString(step.error)));
      return;
    // A vanished file does not stop following: the timer keeps polling, and a later start-over
    // takes the file again.
    case FollowStep::Kind::kVanished:
      status_.Show(StatusLine::Source::kFollowing,
                   QStringLiteral("%1 is gone; the text stays as it was").arg(path));
      return;
    case FollowStep::Kind::kStartedOver:
      arriving_.StartOver(step.text);
      status_.Show(StatusLine::Source::kFollowing, QStringLiteral("Following %1").arg(path));
      return;
    case FollowStep::Kind::kAppended:
      arriving_.Append(step.text);
      return;
  }
}

}  // namespace kirav
