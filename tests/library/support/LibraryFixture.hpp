// LibraryFixture: a FolderLibrary over a temporary Pictures folder with
// in-memory settings, prompts and trash, and a counter of file reads.
#pragma once

#include "library/FolderLibrary.hpp"
#include "library/prompts/InMemoryAccessPrompt.hpp"
#include "library/prompts/InMemoryConfirmPrompt.hpp"
#include "library/trash/InMemoryTrashCan.hpp"
#include "support/TempDir.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <map>

namespace quillaby::testing {

class LibraryFixture : public ::testing::Test {
protected:
    LibraryFixture() { trash.setRemovesFiles(true); }

    FolderLibrary::Options options() {
        FolderLibrary::Options o;
        o.indexFile = dir / "cache/library-index.sqlite";
        o.defaultRoot = root;
        o.onFileRead = [this](const std::filesystem::path&) { ++reads; };
        return o;
    }
    std::unique_ptr<FolderLibrary> make(TrashCan* trashCan = nullptr) {
        return std::make_unique<FolderLibrary>(*settings, access, confirm,
                                               trashCan ? *trashCan : trash, options());
    }
    // A library the user allowed on the Pictures folder.
    std::unique_ptr<FolderLibrary> allowed(TrashCan* trashCan = nullptr) {
        std::filesystem::create_directories(root);
        access.allow();
        auto library = make(trashCan);
        EXPECT_EQ(library->requestAuthorization(), LibraryAuthorization::authorized);
        return library;
    }
    static std::map<std::string, AssetProperties> byId(const std::vector<AssetProperties>& all) {
        std::map<std::string, AssetProperties> out;
        for (const auto& p : all) {
            out.emplace(p.localIdentifier, p);
        }
        return out;
    }
    static std::vector<std::string> ids(const std::vector<AssetProperties>& all) {
        std::vector<std::string> out;
        for (const auto& p : all) {
            out.push_back(p.localIdentifier);
        }
        return out;
    }

    TempDir dir;
    std::filesystem::path root = dir / "Pictures";
    std::unique_ptr<SettingsStore> settings = newInMemorySettingsStore();
    InMemoryAccessPrompt access;
    InMemoryConfirmPrompt confirm;
    InMemoryTrashCan trash;
    std::atomic<int> reads{0};
};

} // namespace quillaby::testing
