// The About box of a converter program: the application icon and the
// settings' lines of text, with an OK button.
#ifndef TAMSEL_UI_ABOUT_BOX_H_
#define TAMSEL_UI_ABOUT_BOX_H_

#include <QDialog>

struct ConverterSettings;

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  // Captioned with `settings.aboutCaption`, one label per `aboutLines` entry.
  explicit AboutBox(const ConverterSettings& settings, QWidget* parent = nullptr);
};

#endif  // TAMSEL_UI_ABOUT_BOX_H_
