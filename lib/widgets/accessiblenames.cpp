/*
 * Gives the controls under a root widget names for assistive technology: a label's caption,
 * stripped of mnemonic marks, surrounding blanks and trailing colons, goes to its buddy field, and
 * icon-only buttons trade names with their tool tips. A name that is already set is never
 * overwritten.
 */
#include "accessiblenames.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace ui {

QString withoutMnemonic(const QString &caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Each '&' is dropped and the character after it is kept as it is, so a lone '&' at the
        // very end disappears.
        if (caption[i] == QLatin1Char('&') && ++i >= caption.size())
            break;
        text += caption[i];
    }
    return text;
}

namespace {

// "&Сумма:" reads as "Сумма".
QString captionOf(const QLabel *label)
{
    QString text = withoutMnemonic(label->text()).simplified();
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

void nameIfUnnamed(QWidget *w, const QString &name)
{
    if (w && w->accessibleName().isEmpty() && !name.isEmpty())
        w->setAccessibleName(name);
}

} // namespace

void nameControls(QWidget *root)
{
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        QWidget *field = label->buddy();
        if (!field)
            continue;
        const QString name = captionOf(label);
        nameIfUnnamed(field, name);
        // The editor inside takes the focus and is read on its own.
        if (auto *combo = qobject_cast<QComboBox *>(field))
            nameIfUnnamed(combo->lineEdit(), name);
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->text().trimmed().isEmpty() || button->icon().isNull())
            continue;
        nameIfUnnamed(button, button->toolTip());
        // The name is taken from the tool tip first, so an empty tool tip is filled from whatever
        // name the button already had.
        if (button->toolTip().isEmpty())
            button->setToolTip(button->accessibleName());
    }
}

} // namespace ui
