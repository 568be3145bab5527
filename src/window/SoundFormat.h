#pragma once
// Sample formats a sound input may offer, turned into what the decoder takes: one channel of
// float samples at 8 to 192 kHz.
#include <QAudioFormat>
#include <QString>
#include <optional>
#include <vector>

namespace kirav {

// The format to ask of an input that prefers `preferred` and takes rates from `minimumRate`
// to `maximumRate`: its own rate when the decoder takes it, else 48 kHz or the nearest rate
// both take; its channels; its sample format (16-bit when it names none). Nothing when no
// rate fits, `error` saying why.
std::optional<QAudioFormat> ChooseInputFormat(const QAudioFormat& preferred, int minimumRate,
                                              int maximumRate, QString& error);

// Whole frames of `bytes` in `format`, their channels mixed to one, appended to `out`;
// returns the bytes used (a frame cut short waits for the rest). Unknown formats give none.
qsizetype MixToMono(const char* bytes, qsizetype size, const QAudioFormat& format,
                    std::vector<float>& out);

// "48000 Hz, 2 channels, 16-bit"
QString DescribeFormat(const QAudioFormat& format);

}  // namespace kirav
