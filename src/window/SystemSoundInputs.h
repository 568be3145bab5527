#pragma once
// The two ways to the system's sound inputs that SystemSoundInputs chooses between, call by
// call: the sound server's own client library when a server answers (PulseAudio, or
// PipeWire's server speaking its protocol), else Qt Multimedia (a machine with bare ALSA).
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "window/SoundInput.h"

namespace kirav {

// Qt Multimedia's inputs.
std::unique_ptr<SoundInputs> QtSoundInputs();

namespace pulse {

// The sound server's inputs, monitors of its outputs among them, each known by its source
// name; nothing when no server answers.
std::optional<std::vector<SoundDevice>> ListInputs();

// Opens the input named `id` on a connection of its own and starts delivering. Nothing when
// it cannot, `error` saying why; `answered` says whether a server answered at all.
std::unique_ptr<SoundStream> OpenInput(const QString& id, const SoundSink& sink, QString& error,
                                       bool& answered);

}  // namespace pulse
}  // namespace kirav
