// The folders command in the commands module: FoldersRun with the look-alike
// search's settings and texts, which need Qt.
#include "app/folders/FolderModel.hpp"
#include "Command.hpp"
#include "core/ScanSettings.hpp"
#include "FoldersRun.hpp"

#include <QSettings>

namespace quillaby::cli {

namespace {

int storedLevel() {
    QSettings settings;
    bool ok = false;
    const int stored = settings.value(ScanSettings::kSimilarityKey).toInt(&ok);
    return ok ? stored : ScanSettings{}.similarity;
}

int run(const std::vector<std::string>& args) {
    const FoldersSimilar similar{
        storedLevel, [] { return FolderModel::tooManyImagesMessage().toStdString(); },
        [](const std::vector<std::filesystem::path>& folders, float threshold,
           const FolderSearch::Decisions& decisions) {
            return FolderSearch::run(folders, true, threshold, {}, decisions);
        }};
    return runFolders(args, &similar);
}

const Command::Registration kFolders{{"folders", kFoldersUsage, run}};

} // namespace

} // namespace quillaby::cli
