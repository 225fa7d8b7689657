#pragma once

class QString;
class QWidget;

namespace ui {

// Names for assistive technology. Each field takes the caption of the label
// that stands for it (its buddy), the inner editor of an editable combo box
// as well; an icon-only button takes its tool tip as its name and the other
// way round. A name given on purpose is kept.
void nameControls(QWidget *root);

// A caption as it reads: the mnemonic marks gone ("&&" stands for one "&").
QString withoutMnemonic(const QString &caption);

} // namespace ui
