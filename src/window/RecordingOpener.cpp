#include "window/RecordingOpener.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTextCursor>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "decoding/audio/AudioInput.h"
#include "window/FileActions.h"

namespace kirav {
namespace {

// The progress bar counts in thousandths of the recording.
constexpr int kProgressSteps = 1000;
// Shown only when the decoding takes longer than a moment.
constexpr int kProgressDelayMs = 400;

}  // namespace

std::optional<QString> DecodeRecording(QWidget* parent, const FileDialogs& dialogs,
                                       const std::function<bool(double)>& keepGoing) {
  const QString path = dialogs.openRecordingPath(parent);
  if (path.isEmpty()) return std::nullopt;
  const QString title = QStringLiteral("Open recording");
  std::string error;
  std::unique_ptr<audio::AudioInput> input =
      audio::OpenAudioFile(FileSystemPath(path).string(), error);
  if (!input) {
    dialogs.showError(parent, title, path + QStringLiteral(": ") + QString::fromStdString(error));
    return std::nullopt;
  }

  QProgressDialog progress(QStringLiteral("Decoding the recording..."), QStringLiteral("Cancel"), 0,
                           kProgressSteps, parent);
  progress.setWindowTitle(title);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(kProgressDelayMs);
  std::atomic<bool> cancel{false};
  QObject::connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });

  std::vector<audio::DecodedLine> lines;
  bool ok = false;
  int shown = 0;  // on the decoding thread: the last step handed to the progress bar
  std::unique_ptr<QThread> worker(QThread::create([&] {
    ok = audio::DecodeAudio(
        *input, {}, [&](const audio::DecodedLine& line) { lines.push_back(line); }, error,
        [&](double share) {
          const int step = static_cast<int>(share * kProgressSteps);
          if (step != shown) {
            shown = step;
            // Queued to the progress bar's thread; dropped should the dialog be gone.
            QMetaObject::invokeMethod(
                &progress, [&progress, step] { progress.setValue(step); }, Qt::QueuedConnection);
          }
          return !cancel && (!keepGoing || keepGoing(share));
        });
  }));
  QEventLoop waiting;
  QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit);
  worker->start();
  waiting.exec();
  worker->wait();
  progress.reset();
  if (!ok) {
    // Cancelled (nothing to tell), or the file failed part way.
    if (!error.empty()) {
      dialogs.showError(parent, title, path + QStringLiteral(": ") + QString::fromStdString(error));
    }
    return std::nullopt;
  }
  return QString::fromStdString(audio::LinesText(lines));
}

void OpenRecording(QWidget* parent, QPlainTextEdit* text, const FileDialogs& dialogs,
                   const std::function<bool(double)>& keepGoing) {
  const std::optional<QString> recovered = DecodeRecording(parent, dialogs, keepGoing);
  if (!recovered) return;
  QTextCursor cursor(text->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(*recovered);
  cursor.endEditBlock();
}

}  // namespace kirav
