#pragma once

#include <QDialog>

namespace ui {

// The dialogs' common frame: a fixed-size border with only a close box.
// Their OK and cancel buttons are flat and take no focus, so Enter and Esc
// press nothing; the close box closes without running a handler.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    explicit FixedDialog(QWidget *parent, Qt::WindowFlags extra = {});

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace ui
