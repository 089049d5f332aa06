// FolderChooser: asks the user for folders (the platform folder dialog; the
// window implements it). The folder model is its only caller. Used on the GUI
// thread only; the answer may come later, but always on that thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <QString>
#include <vector>

namespace quillaby {

class FolderChooser {
public:
    struct Request {
        QString prompt;  // the confirm button's text
        QString message; // shown above the folders
        bool multiple = true;
        bool foldersOnly = true;

        bool operator==(const Request&) const = default;
    };
    // The chosen folders in the dialog's order; nullopt when the user cancelled.
    using Answer = std::optional<std::vector<std::filesystem::path>>;

    virtual ~FolderChooser() = default;

    // Shows the chooser and calls done once with the answer, now or later.
    virtual void chooseFolders(const Request& request, std::function<void(Answer)> done) = 0;
};

} // namespace quillaby
