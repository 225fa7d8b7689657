#include "typedtext.h"

#include <QComboBox>
#include <QLineEdit>

namespace ui {

void keepTypedText(QComboBox *combo)
{
    combo->setInsertPolicy(QComboBox::NoInsert);
    QLineEdit *edit = combo->lineEdit();
    if (!edit)
        return;
    combo->setCompleter(nullptr);
    // The box's own handler of a finished edit picks the item equal to the
    // text in any letter case; "выполнена" must stay as typed.
    QObject::disconnect(edit, &QLineEdit::editingFinished, combo, nullptr);
}

} // namespace ui
