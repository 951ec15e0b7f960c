// Renders the interface pictures and mouse cursors of the resource folders from their SVG sources
// at build time.
// - Pictures: for every source "Name.svg" it writes "Name.png" at the drawing's own size and the
//   variants "Name_Scale15.png" and "Name_Scale2.png" at one and a half and two times that size.
// - Cursors (--cursors): for every source "Name.svg" it writes the Windows cursor files
//   "Name_Size1.cur" (32 x 32) and "Name_Size2.cur" (64 x 64), 32-bit with an AND mask, which Qt
//   reads; "Curs_Empty.svg" gives the single file "Curs_Empty.cur".
//
// Usage: pomelia_resgen <output folder> <source.svg>...
//        pomelia_resgen --cursors <output folder> <source.svg>...
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstdint>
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

// A one-channel stamp: the shape's coverage (its alpha) as an 8-bit grey image.
bool RenderGrey(QSvgRenderer& svg, const QString& path) {
  QImage image(svg.defaultSize(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter);
  painter.end();
  QImage grey(image.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* dst = grey.scanLine(y);
    for (int x = 0; x < image.width(); ++x) dst[x] = uchar(qAlpha(src[x]));
  }
  return grey.save(path, "PNG");
}

QImage RenderSquare(QSvgRenderer& svg, int side) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter);
  painter.end();
  return image;
}

void Put16(QByteArray& out, int value) {
  out.append(char(value & 0xFF));
  out.append(char((value >> 8) & 0xFF));
}

void Put32(QByteArray& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

// One-image cursor file: directory, entry, then a DIB of the colour pixels (bottom-up, BGRA) and
// the AND mask (1 where the pixel is transparent).
bool WriteCursor(const QImage& image, const QString& path) {
  const int w = image.width(), h = image.height();
  const int maskPitch = ((w + 31) / 32) * 4;
  const uint32_t dibSize = 40 + uint32_t(w * h * 4) + uint32_t(maskPitch * h);
  QByteArray out;
  Put16(out, 0);
  Put16(out, 2);  // cursor
  Put16(out, 1);
  out.append(char(w >= 256 ? 0 : w));
  out.append(char(h >= 256 ? 0 : h));
  out.append(char(0));
  out.append(char(0));
  Put16(out, 0);  // hot spot: the program gives its own
  Put16(out, 0);
  Put32(out, dibSize);
  Put32(out, 22);
  Put32(out, 40);
  Put32(out, uint32_t(w));
  Put32(out, uint32_t(h * 2));
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.append(char(qBlue(row[x])));
      out.append(char(qGreen(row[x])));
      out.append(char(qRed(row[x])));
      out.append(char(qAlpha(row[x])));
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QByteArray mask(maskPitch, char(0));
    for (int x = 0; x < w; ++x)
      if (qAlpha(row[x]) == 0) mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
    out.append(mask);
  }
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

int Cursors(const QString& out, int first, int argc, char** argv) {
  for (int i = first; i < argc; ++i) {
    const QString source = QString::fromLocal8Bit(argv[i]);
    QSvgRenderer svg(source);
    if (!svg.isValid()) {
      std::fprintf(stderr, "resgen: cannot read %s\n", argv[i]);
      return 1;
    }
    const QString stem = out + QFileInfo(source).completeBaseName();
    const bool ok = QFileInfo(source).completeBaseName() == QLatin1String("Curs_Empty")
                        ? WriteCursor(RenderSquare(svg, 32), stem + ".cur")
                        : WriteCursor(RenderSquare(svg, 32), stem + "_Size1.cur") &&
                              WriteCursor(RenderSquare(svg, 64), stem + "_Size2.cur");
    if (!ok) {
      std::fprintf(stderr, "resgen: cannot write cursors of %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc >= 3 && QLatin1String(argv[1]) == QLatin1String("--grey")) {
    const QString out = QString::fromLocal8Bit(argv[2]) + "/";
    for (int i = 3; i < argc; ++i) {
      QSvgRenderer svg(QString::fromLocal8Bit(argv[i]));
      if (!svg.isValid() ||
          !RenderGrey(svg, out + QFileInfo(QString::fromLocal8Bit(argv[i])).completeBaseName() + ".png")) {
        std::fprintf(stderr, "resgen: cannot render stamp %s\n", argv[i]);
        return 1;
      }
    }
    return 0;
  }
  if (argc >= 3 && QLatin1String(argv[1]) == QLatin1String("--cursors"))
    return Cursors(QString::fromLocal8Bit(argv[2]) + "/", 3, argc, argv);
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
