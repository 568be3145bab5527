#include "window/RecordingOpener.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTextCursor>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "decoding/audio/AudioInput.h"
#include "window/FileActions.h"

namespace kirav {

void OpenRecording(QWidget* parent, QPlainTextEdit* text, const FileDialogs& dialogs,
                   const std::function<bool(double)>& keepGoing) {
  if (!dialogs.openRecordingPath) return;
  const QString path = dialogs.openRecordingPath(parent);
  if (path.isEmpty()) return;
  const QString title = QStringLiteral("Open recording");
  std::string error;
  std::unique_ptr<audio::AudioInput> input = audio::OpenAudioFile(FileSystemPath(path).string(), error);
  if (!input) {
    dialogs.showError(parent, title, path + QStringLiteral(": ") + QString::fromStdString(error));
    return;
  }

  std::atomic<bool> cancel{false}, done{false};
  std::atomic<int> permille{0};
  std::vector<audio::DecodedLine> lines;
  bool ok = false;
  std::thread worker([&] {
    ok = audio::DecodeAudio(*input, {}, [&](const audio::DecodedLine& line) { lines.push_back(line); }, error,
                            [&](double share) {
                              permille = static_cast<int>(share * 1000);
                              return !cancel && (!keepGoing || keepGoing(share));
                            });
    done = true;
  });
  {
    QProgressDialog progress(QStringLiteral("Decoding the recording..."), QStringLiteral("Cancel"), 0, 1000,
                             parent);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);  // shown only when it takes longer than a moment
    while (!done) {
      progress.setValue(permille);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      if (progress.wasCanceled()) cancel = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  worker.join();
  if (!ok) {
    // Cancelled (nothing to tell), or the file failed part way.
    if (!error.empty()) dialogs.showError(parent, title, path + QStringLiteral(": ") + QString::fromStdString(error));
    return;
  }
  QTextCursor cursor(text->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(QString::fromStdString(audio::LinesText(lines)));
  cursor.endEditBlock();
}

}  // namespace kirav
