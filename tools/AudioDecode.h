#pragma once
// kirav-decode's recording paths: --audio FILE (or - for a stream on standard input), and
// --iq FILE for IQ recordings.

namespace kirav::tools {

// When the arguments ask for audio (--audio), decodes the recording and returns the exit
// code; otherwise returns -1 and the text path goes on.
int RunAudioDecode(int argc, char** argv);

}  // namespace kirav::tools
