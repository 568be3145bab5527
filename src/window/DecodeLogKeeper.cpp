/*
 * Turns changes of the text into background writes of the day's decode log. WriteSoon starts the
 * single-shot timer only when it is idle, so the edits within one interval share a single write.
 * At the timeout, Write reads the text, updates the box's tool tip and posts the write to writer_.
 * The shared keep_ flag makes the first write after it is set keep the old log aside. Without a
 * log folder nothing is posted, and the error is shown once, queued until after the current event.
 */
#include "window/DecodeLogKeeper.h"

#include <QDir>
#include <QWidget>
#include <utility>

#include "decoding/BeaconDecoder.h"
#include "decoding/DecodeLog.h"
#include "window/FileActions.h"

namespace kirav {
namespace {

QString NoLogMessage(const QString& folder) {
  return QStringLiteral("No decode log is written: the folder %1 cannot be made.")
      .arg(QDir::toNativeSeparators(folder));
}

}  // namespace

DecodeLogKeeper::DecodeLogKeeper(DecodeLogKeeperParts parts) : parts_(std::move(parts)) {
  timer_.setSingleShot(true);
  timer_.setInterval(kIntervalMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Write(); });
}

// A write still waiting on the timer is posted before the members are destroyed.
DecodeLogKeeper::~DecodeLogKeeper() { WriteWaiting(); }

void DecodeLogKeeper::ShowPlace() {
  const DecodeLogPlace place{FileSystemPath(parts_.places.logFolder),
                             parts_.shortDate().toStdString()};
  ShowPlace(parts_.places.logFolder.isEmpty() ? nullptr : &place);
}

void DecodeLogKeeper::WriteSoon() {
  if (!timer_.isActive()) timer_.start();
}

void DecodeLogKeeper::WriteWaiting() {
  if (timer_.isActive()) {
    timer_.stop();
    Write();
  }
}

void DecodeLogKeeper::Settle() {
  WriteWaiting();
  writer_.Wait();
}

void DecodeLogKeeper::KeepBeforeNextWrite() {
  // Settling first puts the pending text into the current log before the flag asks for that log to
  // be kept aside.
  Settle();
  *keep_ = true;
}

void DecodeLogKeeper::Write() {
  std::string text = parts_.text();
  const DecodeLogPlace place{FileSystemPath(parts_.places.logFolder),
                             parts_.shortDate().toStdString()};
  const bool logged = !parts_.places.logFolder.isEmpty();
  ShowPlace(logged ? &place : nullptr);
  if (!logged) {
    if (!toldNoLog_) {
      toldNoLog_ = true;
      // Queued on the timer, the message is shown after the current edit has been handled, not in
      // the middle of it.
      QMetaObject::invokeMethod(
          &timer_,
          [this] {
            parts_.showError(QStringLiteral("Decode log"),
                             NoLogMessage(parts_.places.wantedLogFolder));
          },
          Qt::QueuedConnection);
    }
    return;
  }
  // The job captures place, text and a share of keep_, so it needs nothing from this object while
  // it runs.
  writer_.Post([place, text = std::move(text), keep = keep_] {
    if (keep->exchange(false)) KeepDecodeLog(place);
    WriteDecodeLog(place, WithCrLfLineBreaks(text));
  });
}

void DecodeLogKeeper::ShowPlace(const DecodeLogPlace* place) {
  QWidget* box = parts_.textBox;
  std::filesystem::path path = place != nullptr ? DecodeLogPath(*place) : std::filesystem::path();
  // The tool tip is set again only when the path changed or the box has no tool tip yet.
  if (!box->toolTip().isEmpty() && path == shownPath_) return;
  shownPath_ = std::move(path);
  if (place == nullptr) {
    box->setToolTip(NoLogMessage(parts_.places.wantedLogFolder));
  } else {
    const QString file = QString::fromStdString(shownPath_.filename().string());
    box->setToolTip(QStringLiteral("Every change is written to the decode log %1")
                        .arg(QDir::toNativeSeparators(parts_.places.logFolder + u'/' + file)));
  }
}

}  // namespace kirav
