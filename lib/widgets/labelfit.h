#pragma once

class QWidget;

namespace ui {

// Grows the labels and check boxes inside `root` to their text, as the
// dialogs were designed (auto-sized captions): a one-line caption gets the
// width it needs, a word-wrapped one the height. A caption that would then
// run past its parent's right edge is moved left to end inside it. With the
// design font nothing moves; a wider substitute font stays readable.
void fitCaptionsToText(QWidget *root);

} // namespace ui
