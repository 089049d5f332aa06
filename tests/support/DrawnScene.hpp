// A picture drawn in code for the tests of similar images: a gradient sky
// and a few outlined shapes placed by seed, so that two seeds give pictures
// that do not look alike, while one seed at two sizes does.
#pragma once

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace quillaby::test {

inline QImage drawnScene(int seed, int width = 480, int height = 320) {
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor::fromHsv((seed * 67) % 360, 180, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 67 + 120) % 360, 90, 60));
    p.fillRect(img.rect(), sky);
    for (int i = 0; i < 6; ++i) {
        const int k = seed * 31 + i * 17;
        p.setBrush(QColor::fromHsv((k * 13) % 360, 220, 200));
        p.setPen(QPen(Qt::black, 3));
        const QRect r((k * 37) % width, (k * 53) % height, width / 4, height / 5);
        i % 2 ? p.drawEllipse(r) : p.drawRect(r);
    }
    return img;
}

} // namespace quillaby::test
