// Picture transforms the decoders share: fitting inside a square and
// applying an EXIF orientation. Pure functions over Picture values.
#pragma once

#include "core/image/Picture.hpp"

namespace quillaby::PictureTransform {

// The size that fits width x height inside maxSide x maxSide, never larger
// than the original; each side rounded and at least 1.
struct Size {
    int width = 0;
    int height = 0;
};
Size fitting(int width, int height, int maxSide);

// Shrinks by area averaging (alpha-weighted for Rgba8) so that the picture
// fits inside maxSide x maxSide. Returns the picture unchanged when it fits.
Picture fitInside(Picture p, int maxSide);

// Applies EXIF orientation 1...8 (values outside are treated as 1).
Picture orient(Picture p, int orientation);

} // namespace quillaby::PictureTransform
