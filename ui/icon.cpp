// Painting the application icon. The drawing lives on a 64-unit grid, the
// same coordinates as desktop/folioforge.svg, scaled to the pixel size.
#include "ui/icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

QPixmap paintApplicationIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);

  // Body of the handheld.
  p.setPen(QPen(QColor(0x1c, 0x2e, 0x3a), 1.5));
  p.setBrush(QColor(0x2f, 0x48, 0x58));
  p.drawRoundedRect(QRectF(14, 4, 36, 56), 7, 7);

  // Screen.
  p.setPen(QPen(QColor(0x1c, 0x2e, 0x3a), 1));
  p.setBrush(QColor(0xcf, 0xe3, 0xc0));
  p.drawRect(QRectF(19, 10, 26, 30));

  // Lines of text on the screen.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x34, 0x50, 0x2f));
  p.drawRect(QRectF(22, 14, 14, 2.5));
  p.drawRect(QRectF(22, 20, 20, 2.5));
  p.drawRect(QRectF(22, 26, 20, 2.5));
  p.drawRect(QRectF(22, 32, 13, 2.5));

  // Bookmark ribbon hanging from the top of the screen.
  p.setBrush(QColor(0xd9, 0x48, 0x3b));
  p.drawPolygon(QPolygonF(
      {QPointF(38, 10), QPointF(43, 10), QPointF(43, 21), QPointF(40.5, 18), QPointF(38, 21)}));

  // Two buttons below the screen.
  p.setBrush(QColor(0x7f, 0xa3, 0xb5));
  p.drawEllipse(QPointF(25, 50), 3.5, 3.5);
  p.drawEllipse(QPointF(39, 50), 3.5, 3.5);
  return pixmap;
}

// Painted afresh for each caller: a few small pictures, and no pixmap that
// would outlive the application object.
QIcon applicationIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(paintApplicationIcon(size));
  return icon;
}
