// ImageFile::thumbnail, apart from the name and header helpers because it
// brings in every decoder (and Qt Gui with them).
#include "media/ImageDecoder.hpp"
#include "media/ImageFile.hpp"

namespace quillaby::ImageFile {

std::optional<Picture> thumbnail(const std::filesystem::path& p, int max) {
    return decodeImage(p, max,
                       DecodeOptions{.allowEmbeddedPreview = false, .dropFromPageCache = false});
}

} // namespace quillaby::ImageFile
