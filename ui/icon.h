// The application icon of the converter programs, painted in code: a
// handheld whose screen shows lines of text and a bookmark ribbon.
// desktop/folioforge.svg draws the same picture for the desktop.
#ifndef TAMSEL_UI_ICON_H_
#define TAMSEL_UI_ICON_H_

#include <QIcon>
#include <QPixmap>

// The icon at `size` x `size` pixels, on a transparent background.
// REQUIRES: a QGuiApplication exists.
QPixmap paintApplicationIcon(int size);

// The icon at the usual sizes from 16 to 256 pixels.
QIcon applicationIcon();

#endif  // TAMSEL_UI_ICON_H_
