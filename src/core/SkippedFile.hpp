// SkippedFile: a file or folder a scan or search could not read, with the
// reason, so that the user is told what was left out. A plain value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillaby {

struct SkippedFile {
    enum class Reason {
        unreadableFolder, // a folder that could not be opened or listed
        unreadableFile,   // a file that could not be opened
        unrecognised,     // named as a picture or video, but not one that can be read
        undecodable,      // a picture whose pixels could not be decoded (damaged, truncated)
        undecodableVideo, // a video none of whose frames could be decoded
        tooLarge,         // larger than a scan reads
    };

    std::string path; // as the caller names it (a path below the library, or absolute)
    Reason reason = Reason::unreadableFile;

    bool operator==(const SkippedFile&) const = default;
};

// Short stable key for JSON ("unreadableFolder", ...).
constexpr std::string_view rawValue(SkippedFile::Reason reason) {
    switch (reason) {
    case SkippedFile::Reason::unreadableFolder:
        return "unreadableFolder";
    case SkippedFile::Reason::unreadableFile:
        return "unreadableFile";
    case SkippedFile::Reason::unrecognised:
        return "unrecognised";
    case SkippedFile::Reason::undecodable:
        return "undecodable";
    case SkippedFile::Reason::undecodableVideo:
        return "undecodableVideo";
    case SkippedFile::Reason::tooLarge:
        return "tooLarge";
    }
    return "unreadableFile";
}

// The reason as the window says it.
constexpr std::string_view describe(SkippedFile::Reason reason) {
    switch (reason) {
    case SkippedFile::Reason::unreadableFolder:
        return "The folder cannot be read";
    case SkippedFile::Reason::unreadableFile:
        return "The file cannot be read";
    case SkippedFile::Reason::unrecognised:
        return "Not a picture or video that can be read";
    case SkippedFile::Reason::undecodable:
        return "The picture is damaged or incomplete";
    case SkippedFile::Reason::undecodableVideo:
        return "The video is damaged or incomplete";
    case SkippedFile::Reason::tooLarge:
        return "Too large to look at";
    }
    return "The file cannot be read";
}

// The one line that tells the user: "1 file could not be read", "3 files
// could not be read"; empty for none.
inline std::string skippedLine(std::size_t count) {
    if (count == 0) {
        return {};
    }
    return std::to_string(count) + (count == 1 ? " file" : " files") + " could not be read";
}

} // namespace quillaby
