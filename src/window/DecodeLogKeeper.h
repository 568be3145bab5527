#pragma once
// The day's decode log, kept up with the beacon text box. While the text changes the log is
// written in the background at most four times a second; once the edits settle, and when the
// window closes right after one, it holds the text as it stands. Before a new text replaces
// the box's, the day's log is kept aside (DecodeLog.h's KeepDecodeLog), as it is at the first
// write. The box's tool tip names the log, or says why none is written.
//
//   DecodeLogKeeper keeper({places, shortDate, [&] { return boxText(); }, box, showError});
//   keeper.ShowPlace();        // at start-up
//   keeper.WriteSoon();        // at every change of the text
//   keeper.KeepBeforeNextWrite();  // before the text is replaced
#include <QString>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "decoding/LatestJobRunner.h"
#include "files/FilePlaces.h"

class QWidget;

namespace kirav {

struct DecodeLogPlace;

struct DecodeLogKeeperParts {
  FilePlaces places;
  // Today's date as the log's name takes it.
  std::function<QString()> shortDate;
  // The text to write, asked when a write is due.
  std::function<std::string()> text;
  // Whose tool tip names the log.
  QWidget* textBox = nullptr;
  // Told once, after the edit has been handled, when no log can be written.
  std::function<void(const QString& title, const QString& message)> showError;
};

class DecodeLogKeeper {
 public:
  explicit DecodeLogKeeper(DecodeLogKeeperParts parts);
  // Writes what waits and lets the writer finish it.
  ~DecodeLogKeeper();
  DecodeLogKeeper(const DecodeLogKeeper&) = delete;
  DecodeLogKeeper& operator=(const DecodeLogKeeper&) = delete;

  // Names the day's log in the text box's tool tip.
  void ShowPlace();
  // The text changed: it is written within the interval, with what else changes meanwhile.
  void WriteSoon();
  // Hands the waiting text to the writer now, without waiting for the disk.
  void WriteWaiting();
  // Writes the waiting text now and returns once it is on the disk.
  void Settle();
  // Settles the log as it stands and has it kept aside before it is next written.
  void KeepBeforeNextWrite();

  // The log is written at most this often while the text changes.
  static constexpr int kIntervalMs = 250;

 private:
  void Write();
  void ShowPlace(const DecodeLogPlace* place);

  DecodeLogKeeperParts parts_;
  QTimer timer_;
  // Set when the day's log is to be kept before it is next written: at the first write, and
  // when the box's text is replaced.
  std::shared_ptr<std::atomic<bool>> keep_ = std::make_shared<std::atomic<bool>>(true);
  std::filesystem::path shownPath_;
  bool toldNoLog_ = false;
  // Last, so that it goes first: the text still waiting is written before the rest goes.
  LatestJobRunner writer_;
};

}  // namespace kirav
