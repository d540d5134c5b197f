// The setup program's window: a main window titled "Setup" whose client area
// shows the outcome of recording the library directory, with a File menu
// (Exit) and a Help menu (About, also on Alt+? and Alt+/). Every repaint
// records the directory in the registry again; the PATH line is appended
// once, when the window is created (or at a later event if that failed).
#ifndef TAMSEL_SETUP_SETUP_WINDOW_H_
#define TAMSEL_SETUP_SETUP_WINDOW_H_

#include <QDialog>
#include <QIcon>
#include <QMainWindow>
#include <QString>
#include <QWidget>

class QAction;

// The application icon in its two sizes (32 and 16 pixels), painted.
QIcon setupIcon();

// The About box: "About", the icon, two lines of text and OK.
class SetupAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit SetupAboutBox(QWidget* parent = nullptr);

  // Escape (and closing the box) ends it as Cancel would: with 2.
  void reject() override;
};

// The client area: paints the window text at its top left, recording the
// library directory in the registry at every paint.
class SetupTextView : public QWidget {
  Q_OBJECT

 public:
  explicit SetupTextView(QWidget* parent = nullptr);
  // The text drawn by the last paint (empty before the first).
  const QString& text() const { return text_; }
  // How many times the view has painted (and so written the registry).
  int paintCount() const { return paintCount_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  int paintCount_ = 0;
};

class SetupWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit SetupWindow(QWidget* parent = nullptr);

  SetupTextView* textView() const { return view_; }
  QAction* exitAction() const { return exitAction_; }
  QAction* aboutAction() const { return aboutAction_; }

  // Shows the About box modally; returns how it ended: 1 for OK, 2 for
  // Cancel (Escape or closing it).
  int showAbout();

 protected:
  bool event(QEvent* event) override;

 private:
  SetupTextView* view_ = nullptr;
  QAction* exitAction_ = nullptr;
  QAction* aboutAction_ = nullptr;
};

#endif  // TAMSEL_SETUP_SETUP_WINDOW_H_
