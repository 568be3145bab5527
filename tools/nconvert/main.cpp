// nconvert: turns the window captures into small PNG files.
//
//   nconvert [-out png] [-colors N] [-quiet] [-D] FILE...
//
// Each FILE becomes FILE with its ".bmp" ending replaced by ".png" (".png" is added when it has
// none), reduced to at most N colours (256 by default). -D deletes FILE once its PNG is on the
// disk whole and reads back as the picture. A BMP that ends before the pixel data its header
// describes cannot be read.
// Errors go to standard error as one line each, unless -quiet; the exit status is then non-zero
// and the input stays where it was.
#include <QFile>
#include <QString>
#include <iostream>
#include <string>
#include <vector>

#include "Palette.h"

namespace {

struct Options {
  int colours = 256;
  bool quiet = false;
  bool deleteInput = false;
  std::vector<QString> inputs;
};

constexpr int kUsageError = 2;
constexpr int kConversionError = 1;

void Complain(const Options& options, const std::string& reason) {
  if (!options.quiet) std::cerr << "nconvert: " << reason << '\n';
}

// Returns an empty text when the command line is good, else the reason.
std::string ParseArguments(const std::vector<std::string>& arguments, Options& options) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "-quiet") {
      options.quiet = true;
    } else if (argument == "-D") {
      options.deleteInput = true;
    } else if (argument == "-out") {
      if (!hasValue) return "-out needs a format";
      const QString format = QString::fromStdString(arguments[++i]).toLower();
      if (format != "png") return "unsupported output format: " + arguments[i];
    } else if (argument == "-colors") {
      if (!hasValue) return "-colors needs a number";
      bool ok = false;
      const int colours = QString::fromStdString(arguments[++i]).toInt(&ok);
      if (!ok || colours < 2 || colours > 256) return "-colors takes 2 to 256: " + arguments[i];
      options.colours = colours;
    } else if (argument.size() > 1 && argument.front() == '-') {
      return "unknown option: " + argument;
    } else {
      options.inputs.push_back(QFile::decodeName(argument.c_str()));
    }
  }
  if (options.inputs.empty()) return "no input file";
  return {};
}

int Convert(const QString& input, const Options& options) {
  const std::string shownInput = QFile::encodeName(input).toStdString();
  const QString output = nconvert::OutputPath(input);
  // The input may go only once the PNG is on the disk and has read back whole.
  const nconvert::Conversion conversion =
      nconvert::ConvertToPng(input, output, options.colours, options.deleteInput);
  switch (conversion.outcome) {
    case nconvert::Outcome::kDone:
      break;
    case nconvert::Outcome::kUnreadable:
      Complain(options, "cannot read " + shownInput + ": " + conversion.reason);
      return kConversionError;
    case nconvert::Outcome::kUnwritable:
      Complain(options, "cannot write " + QFile::encodeName(output).toStdString() + ": " +
                            conversion.reason);
      return kConversionError;
  }
  if (options.deleteInput && !QFile::remove(input)) {
    Complain(options, "converted but cannot delete " + shownInput);
    return kConversionError;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  Options options;
  // -quiet holds for every message, also for one about an option before it.
  for (const auto& argument : arguments) options.quiet = options.quiet || argument == "-quiet";
  if (const std::string problem = ParseArguments(arguments, options); !problem.empty()) {
    Complain(options, problem);
    return kUsageError;
  }
  int status = 0;
  for (const QString& input : options.inputs) {
    if (Convert(input, options) != 0) status = kConversionError;
  }
  return status;
}
