#include "library/InMemoryLibrary.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace quillaby {
namespace {

Picture checkerboard(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.format = Picture::Format::Grey8;
    p.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.pixels[static_cast<std::size_t>(y) * width + x] = ((x / 4 + y / 4) % 2) ? 255 : 0;
        }
    }
    return p;
}

InMemoryLibrary::Asset asset(std::string id, std::optional<double> created) {
    InMemoryLibrary::Asset a;
    a.properties.localIdentifier = std::move(id);
    a.properties.mediaType = AssetMediaType::image;
    if (created) {
        a.properties.creationDate = dateFromSecondsSince1970(*created);
    }
    return a;
}

std::vector<std::string> ids(const std::vector<AssetProperties>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) {
        out.push_back(p.localIdentifier);
    }
    return out;
}

TEST(InMemoryLibraryTest, FetchAllIsOldestFirstUndatedLastTiesByIdentifier) {
    InMemoryLibrary library({asset("undated", std::nullopt), asset("b", 200), asset("c", 100),
                             asset("a", 200), asset("0", std::nullopt)});
    std::size_t reported = 0;
    auto all = library.fetchAll([&](std::size_t n) { reported = n; });
    EXPECT_EQ(ids(all), (std::vector<std::string>{"c", "a", "b", "0", "undated"}));
    EXPECT_EQ(reported, 5u);
    EXPECT_EQ(ids(library.fetch({"b", "gone", "c"})), (std::vector<std::string>{"b", "c"}));
}

TEST(InMemoryLibraryTest, AuthorisationRequestTurnsOnlyAnUndecidedStatusIntoTheAnswer) {
    InMemoryLibrary library;
    library.setAuthorizationStatus(LibraryAuthorization::notDetermined);
    library.setAuthorizationAnswer(LibraryAuthorization::limited);
    EXPECT_EQ(library.authorizationStatus(), LibraryAuthorization::notDetermined);
    EXPECT_EQ(library.requestAuthorization(), LibraryAuthorization::limited);
    library.setAuthorizationAnswer(LibraryAuthorization::authorized);
    EXPECT_EQ(library.requestAuthorization(), LibraryAuthorization::limited);
    EXPECT_EQ(library.counters().authorizationRequests, 2);
}

TEST(InMemoryLibraryTest, PicturesAreFittedOrFilledAndCounted) {
    auto a = asset("wide", 1);
    a.picture = checkerboard(200, 100);
    InMemoryLibrary library({a, asset("blank", 2)});

    auto fit = library.pictureForMeasuring("wide", 50, Delivery::highQuality);
    ASSERT_TRUE(fit);
    EXPECT_EQ(std::pair(fit->width, fit->height), std::pair(50, 25));
    EXPECT_TRUE(fit->isValid());
    auto fill = library.pictureForDisplay("wide", 50);
    ASSERT_TRUE(fill);
    EXPECT_EQ(std::pair(fill->width, fill->height), std::pair(100, 50));
    auto small = library.pictureForMeasuring("wide", 1000, Delivery::fast);
    ASSERT_TRUE(small);
    EXPECT_EQ(*small, *a.picture);
    EXPECT_FALSE(library.pictureForMeasuring("blank", 50, Delivery::highQuality));
    EXPECT_FALSE(library.pictureForMeasuring("missing", 50, Delivery::highQuality));

    auto counters = library.counters();
    EXPECT_EQ(counters.measuringPictures, 4);
    EXPECT_EQ(counters.fastMeasuringPictures, 1);
    EXPECT_EQ(counters.displayPictures, 1);
    EXPECT_EQ(library.pictureRequests("wide"), 3);
    library.resetCounters();
    EXPECT_EQ(library.pictureRequests("wide"), 0);
}

TEST(InMemoryLibraryTest, PictureMakerDecidesPerDelivery) {
    auto a = asset("cloud", 1);
    a.makePicture = [](int side, Delivery delivery) -> std::optional<Picture> {
        if (delivery == Delivery::highQuality) {
            return std::nullopt;
        }
        return checkerboard(side, side);
    };
    InMemoryLibrary library({a});
    EXPECT_FALSE(library.pictureForMeasuring("cloud", 32, Delivery::highQuality));
    auto fast = library.pictureForMeasuring("cloud", 32, Delivery::fast);
    ASSERT_TRUE(fast);
    EXPECT_EQ(fast->width, 32);
}

TEST(InMemoryLibraryTest, DeletionOutcomes) {
    struct Case {
        const char* name;
        InMemoryLibrary::DeletionBehaviour behaviour;
        Status::Code code;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"applied", {}, Status::Code::ok, {"c"}},
        {"declined",
         {InMemoryLibrary::DeletionOutcome::declined, {}, {}},
         Status::Code::cancelled,
         {"a", "b", "c"}},
        {"failed",
         {InMemoryLibrary::DeletionOutcome::failed, {}, Status::ioError("disk")},
         Status::Code::ioError,
         {"a", "b", "c"}},
        {"partial with error",
         {InMemoryLibrary::DeletionOutcome::applied, {"a"}, Status::failed("some stayed")},
         Status::Code::failed,
         {"a", "c"}},
        {"partial reported as done",
         {InMemoryLibrary::DeletionOutcome::applied, {"b"}, {}},
         Status::Code::ok,
         {"b", "c"}},
    };
    for (const auto& c : cases) {
        InMemoryLibrary library({asset("a", 1), asset("b", 2), asset("c", 3)});
        library.setDeletionBehaviour(c.behaviour);
        auto status = library.deleteAssets({"a", "b"});
        EXPECT_EQ(status.code(), c.code) << c.name;
        EXPECT_EQ(ids(library.fetchAll()), c.left) << c.name;
        EXPECT_EQ(library.counters().deletionRequests,
                  (std::vector<std::vector<std::string>>{{"a", "b"}}))
            << c.name;
    }
}

TEST(InMemoryLibraryTest, ConcurrentPictureRequestsAreAllCounted) {
    auto a = asset("p", 1);
    a.picture = checkerboard(64, 64);
    InMemoryLibrary library({a});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                auto p = library.pictureForMeasuring("p", 16, Delivery::highQuality);
                ASSERT_TRUE(p && p->width == 16);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(library.counters().measuringPictures, 1000);
    EXPECT_EQ(library.pictureRequests("p"), 1000);
}

} // namespace
} // namespace quillaby
