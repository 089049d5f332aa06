// Frames of a video at given times, decoded with FFmpeg's libraries, for the
// descriptor benchmark's re-shot pairs.
#pragma once

#include "core/image/Picture.hpp"

#include <filesystem>
#include <vector>

namespace quillaby::bench {

// The first frame at or after each time (seconds), fitted inside maxSide.
// Times past the end give no frame; the result may be shorter than times.
std::vector<Picture> framesAt(const std::filesystem::path& video, const std::vector<double>& times,
                              int maxSide);

// The video's duration in seconds; 0 when unknown.
double durationOf(const std::filesystem::path& video);

} // namespace quillaby::bench
