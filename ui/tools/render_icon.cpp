// Writes the application icon as PNG files for the desktop:
//   QT_QPA_PLATFORM=offscreen ui_render_icon ui/desktop
// makes folioforge-16.png ... folioforge-256.png in the given directory from
// the same painting code as the window icon.
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

#include "ui/icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[1]);
  for (int size : {16, 32, 48, 128, 256}) {
    const QString file = QStringLiteral("%1/folioforge-%2.png").arg(dir).arg(size);
    if (!paintApplicationIcon(size).save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
