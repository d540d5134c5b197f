// Whether the dialogs can be shown, asked without any of Qt: a program
// checks this before it loads or starts Qt.
#ifndef TAMSEL_UI_DISPLAY_H_
#define TAMSEL_UI_DISPLAY_H_

// True when a Qt platform can be expected to start: DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM is set and not empty.
bool hasDisplay();

#endif  // TAMSEL_UI_DISPLAY_H_
