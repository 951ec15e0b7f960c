// Renders the interface pictures of the resource folder from their SVG sources at build time.
// For every source "Name.svg" it writes "Name.png" at the drawing's own size and the variants
// "Name_Scale15.png" and "Name_Scale2.png" at one and a half and two times that size.
//
// Usage: pomelia_resgen <output folder> <source.svg>...
#include <QGuiApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>

namespace {

bool Render(QSvgRenderer& svg, double scale, const QString& path) {
  const QSize base = svg.defaultSize();
  const QSize size(int(std::lround(base.width() * scale)), int(std::lround(base.height() * scale)));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter);
  painter.end();
  return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <output folder> <source.svg>...\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]) + "/";
  for (int i = 2; i < argc; ++i) {
    const QString source = QString::fromLocal8Bit(argv[i]);
    QSvgRenderer svg(source);
    if (!svg.isValid()) {
      std::fprintf(stderr, "resgen: cannot read %s\n", argv[i]);
      return 1;
    }
    const QString stem = out + QFileInfo(source).completeBaseName();
    if (!Render(svg, 1.0, stem + ".png") || !Render(svg, 1.5, stem + "_Scale15.png") ||
        !Render(svg, 2.0, stem + "_Scale2.png")) {
      std::fprintf(stderr, "resgen: cannot write pictures of %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
