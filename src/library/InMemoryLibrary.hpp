// InMemoryLibrary: a PhotoLibrary whose assets are described in code, for
// tests of everything built on the library (scanner, models, CLI). Each asset
// carries its properties, its resources and either a picture drawn in code
// (scaled on request) or a function that makes pictures. Tests set the
// authorisation, the answer a request gives and how deletions turn out, and
// read counters of what was asked. Every member is safe to call from several
// threads at once; picture functions run outside the lock.
#pragma once

#include "library/PhotoLibrary.hpp"

#include <map>
#include <mutex>
#include <set>

namespace quillaby {

class InMemoryLibrary final : public PhotoLibrary {
public:
    // Makes the picture of an asset for a requested side (fit for measuring,
    // fill for display) and delivery; nothing when the asset has no picture.
    using PictureMaker = std::function<std::optional<Picture>(int side, Delivery delivery)>;

    struct Asset {
        AssetProperties properties; // properties.localIdentifier is the key
        std::vector<AssetResource> resources;
        std::optional<Picture> picture; // scaled down to the asked side (never up)
        PictureMaker makePicture;       // when set, used instead of picture
        std::optional<std::string> videoLocation;
        std::optional<ClipDescriptor> clip; // a video's, as clipForMeasuring gives it
    };

    // How the next deletions turn out.
    enum class DeletionOutcome {
        applied,  // every asked asset but the spared ones goes; result status returned
        declined, // the user says no: Status::cancelled("user cancelled"), nothing goes
        failed,   // nothing goes; result status returned
    };
    struct DeletionBehaviour {
        DeletionOutcome outcome = DeletionOutcome::applied;
        std::set<std::string> spared; // stay in the library although asked (partial deletion)
        Status result;                // ok by default
    };

    struct Counters {
        int measuringPictures = 0;     // pictureForMeasuring calls
        int fastMeasuringPictures = 0; // of which asked with Delivery::fast
        int displayPictures = 0;       // pictureForDisplay calls
        int clips = 0;                 // clipForMeasuring calls
        int fetchAllCalls = 0;
        int authorizationRequests = 0;
        std::vector<std::vector<std::string>> deletionRequests; // ids of each deleteAssets call

        bool operator==(const Counters&) const = default;
    };

    InMemoryLibrary() = default;
    explicit InMemoryLibrary(std::vector<Asset> assets);

    // Adds or replaces (by identifier) an asset.
    void add(Asset asset);
    // Takes an asset away as if deleted elsewhere; true when it was there.
    bool remove(const std::string& id);
    bool contains(const std::string& id) const;
    std::size_t size() const;

    void setAuthorizationStatus(LibraryAuthorization status);
    // The status a request turns notDetermined into (authorized by default).
    void setAuthorizationAnswer(LibraryAuthorization answer);
    void setDeletionBehaviour(DeletionBehaviour behaviour);

    Counters counters() const;
    // How many pictures (measuring and display) were asked for one asset.
    int pictureRequests(const std::string& id) const;
    void resetCounters();

    LibraryAuthorization authorizationStatus() const override;
    LibraryAuthorization requestAuthorization() override;
    std::vector<AssetProperties>
    fetchAll(const std::function<void(std::size_t)>& progress = {}) override;
    // What the last fetchAll returned (the library's memory of its listing).
    std::vector<AssetProperties> fetchLast() override;
    std::vector<AssetProperties> fetch(const std::vector<std::string>& ids) override;
    std::vector<AssetResource> resources(const std::string& id) override;
    std::optional<Picture> pictureForMeasuring(const std::string& id, int side,
                                               Delivery delivery) override;
    std::optional<Picture> pictureForDisplay(const std::string& id, int side) override;
    std::optional<ClipDescriptor> clipForMeasuring(const std::string& id) override;
    Status deleteAssets(const std::vector<std::string>& ids) override;
    std::optional<std::string> videoLocation(const std::string& id) override;

private:
    enum class Fit { fit, fill };
    std::optional<Picture> picture(const std::string& id, int side, Delivery delivery, Fit fit);

    mutable std::mutex mutex_;
    std::map<std::string, Asset> assets_;
    LibraryAuthorization status_ = LibraryAuthorization::authorized;
    LibraryAuthorization answer_ = LibraryAuthorization::authorized;
    DeletionBehaviour deletion_;
    Counters counters_;
    std::map<std::string, int> picturesPerAsset_;
    std::vector<AssetProperties> last_; // of the last fetchAll
};

} // namespace quillaby
