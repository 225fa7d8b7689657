#pragma once

#include <QDialog>

namespace ui {

// The dialogs' common frame: a fixed-size border with only a close box.
// Their OK and cancel buttons are flat and take no focus, so Enter and Esc
// press nothing; the close box closes without running a handler. Labels
// placed at designed positions grow to the text in the fonts really in use,
// leftwards when the control beside them leaves no room.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    explicit FixedDialog(QWidget *parent, Qt::WindowFlags extra = {});

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitLabels();
};

} // namespace ui
