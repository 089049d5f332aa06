// MediaFixtures: photo and video files made by the tests themselves:
// JPEGs drawn with Qt and given EXIF/XMP with exiv2, PNGs with text chunks,
// short MP4/MOV files encoded with FFmpeg's built-in MPEG-4 encoder.
#pragma once

#include "support/TempDir.hpp" // setModificationTime

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillaby::testing {

struct PhotoMeta {
    std::string dateTimeOriginal; // "YYYY:MM:DD HH:MM:SS"
    std::string subSeconds;
    std::string offset;  // "+02:00"
    int orientation = 0; // 0: no tag
    std::optional<int> xmpRating;
    std::optional<int> exifRating;
    std::string exifUserComment;
    std::string xmpUserComment;
    std::string xmpCreateDate;                           // ISO 8601
    std::map<std::uint16_t, std::string> appleMakerNote; // tag → ASCII value
    std::string burstId;                                 // XMP GCamera:BurstID
    bool burstPrimary = false;
    bool motionPhoto = false;
    std::optional<int> pickLabel;
};

// A JPEG of width × height (a gradient seeded by shade) with the metadata.
void writeJpeg(const std::filesystem::path& file, int width, int height, const PhotoMeta& meta = {},
               int shade = 0);
// An HEIC (HEVC through libheif) with the metadata as EXIF and XMP items.
void writeHeic(const std::filesystem::path& file, int width, int height,
               const PhotoMeta& meta = {});
// A PNG with an optional "Software" text chunk.
void writePng(const std::filesystem::path& file, int width, int height,
              const std::string& software = {});

struct VideoRecipe {
    int width = 64;
    int height = 48;
    int frames = 10;
    int fps = 10;
    bool quickTime = false;                      // .mov container, else .mp4
    int rotation = 0;                            // clockwise degrees the player applies
    std::map<std::string, std::string> metadata; // container tags (QuickTime keys too)
};
void writeVideo(const std::filesystem::path& file, const VideoRecipe& recipe);
// Runs the ffmpeg program with these arguments (paths quoted by the caller,
// see quoted); true when it succeeded. For copies made by real encoders.
bool ffmpeg(const std::string& arguments);
std::string quoted(const std::filesystem::path& path);
// Cuts an MP4 written with its header first (-movflags +faststart) just
// after the header of its media data: it still says what it holds, but
// none of its frames is left. False when the file has no media data box.
bool dropFrames(const std::filesystem::path& file);

// An Apple iOS MakerNote block (big-endian) holding these ASCII tags.
std::vector<std::uint8_t> appleMakerNote(const std::map<std::uint16_t, std::string>& tags,
                                         bool bigEndian = true);

} // namespace quillaby::testing
