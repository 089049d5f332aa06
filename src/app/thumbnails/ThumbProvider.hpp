// ThumbProvider: the ThumbLoader served to QML as the asynchronous image
// provider "thumb". An Image's source is a ThumbUrl address and its
// sourceSize the side in pixels; a request whose Image went away before its
// turn is cancelled and never decoded. The engine owns the provider; the
// loader must outlive the engine.
#pragma once

#include <QQuickAsyncImageProvider>

namespace quillaby {

class ThumbLoader;

class ThumbProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char* kName = "thumb";

    explicit ThumbProvider(ThumbLoader& loader) : loader_(loader) {}

    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;

private:
    ThumbLoader& loader_;
};

} // namespace quillaby
