// VideoProbe: what a video file's container says (FFmpeg libavformat), and
// one decoded frame as a poster picture. Reads only the headers for the
// probe. Safe to call from several threads at once; never throws.
#pragma once

#include "core/image/Picture.hpp"
#include "core/video/ClipDescriptor.hpp"
#include "library/index/FileFacts.hpp"

#include <filesystem>
#include <optional>

namespace quillaby::VideoProbe {

// Facts of a video (kind video): displayed size (rotation applied),
// duration, creation time (QuickTime creation date with its offset, else the
// container's creation_time), content identifier, encoder and title tags.
// None when FFmpeg cannot open the file as a video.
std::optional<FileFacts> probe(const std::filesystem::path& path);

// The first frame, rotation applied, scaled so that it fits inside
// side × side (fill = false) or covers it (fill = true). Never enlarged.
std::optional<Picture> posterFrame(const std::filesystem::path& path, int side, bool fill);

// The clip's descriptor: frames sampled at the plan's moments, decoded
// from the key frame before each (or on from the last sample when near),
// squeezed to grey cells, rotation applied. None when the stream cannot be
// decoded at all.
std::optional<ClipDescriptor> clip(const std::filesystem::path& path);

} // namespace quillaby::VideoProbe
