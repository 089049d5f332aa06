#include "app/thumbnails/ThumbProvider.hpp"

#include "app/thumbnails/ThumbLoader.hpp"

#include <algorithm>
#include <memory>
#include <QQuickTextureFactory>

namespace quillaby {

namespace {

// One answer to the engine. finished() is emitted exactly once, after the
// picture (or its absence) is set; the engine deletes the response then.
class ThumbResponse final : public QQuickImageResponse {
public:
    ThumbResponse(ThumbLoader& loader, const QString& id, int side) {
        const auto target = ThumbUrl::parse(id);
        if (!target) {
            finishLater();
            return;
        }
        if (QImage image = loader.cached(*target, side); !image.isNull()) {
            image_ = std::move(image);
            finishLater();
            return;
        }
        request_ = loader.load(*target, side, [this](const QImage& image) {
            // The pool thread writes before the signal; the engine reads after
            // the queued signal arrives on its own thread.
            image_ = image;
            emit finished();
        });
    }

    void cancel() override {
        if (request_)
            request_->cancel();
    }

    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }

    QString errorString() const override {
        return image_.isNull() ? QStringLiteral("No picture") : QString();
    }

private:
    // The engine connects to finished() only after the response is returned.
    void finishLater() {
        QMetaObject::invokeMethod(
            this, [this] { emit finished(); }, Qt::QueuedConnection);
    }

    QImage image_;
    std::shared_ptr<ThumbLoader::Request> request_;
};

} // namespace

QQuickImageResponse* ThumbProvider::requestImageResponse(const QString& id,
                                                         const QSize& requestedSize) {
    const int side = std::max(requestedSize.width(), requestedSize.height());
    return new ThumbResponse(loader_, id, side > 0 ? side : ThumbLoader::kDefaultSide);
}

} // namespace quillaby
