#pragma once
// FFTW makes and destroys plans in one thread at a time; every plan of the decoder is made
// and destroyed under this lock (running them needs none).
#include <mutex>

namespace kirav::audio {

std::mutex& FftwPlannerMutex();

}  // namespace kirav::audio
