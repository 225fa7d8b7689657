#include "dbmemo.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace ui {

namespace {
// Rows written by older clients carry Windows line ends; the editor has none.
QString editorText(const QVariant &value)
{
    QString text = value.toString();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}
} // namespace

DBMemo::DBMemo(QWidget *parent)
    : QPlainTextEdit(parent), binding_(new FieldBinding(
          this, [this] { redraw(); }, [this] { applyFieldInfo(); }, [this] { updateRecord(); }))
{
    // Tab goes on to the next control of the dialog, as in every other field;
    // Ctrl+Tab types a tab character when one is really wanted.
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { lastChangeEnd_ = position + added; });
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
}

void DBMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
        insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::applyFieldInfo()
{
    const data::Field *f = binding_->field();
    maxLength_ = f ? f->size : 0;
}

void DBMemo::redraw()
{
    shown_ = editorText(binding_->value());
    if (toPlainText() != shown_)
        setPlainText(shown_);
}

void DBMemo::onTextChanged()
{
    if (binding_->isRedrawing())
        return;
    const QString text = toPlainText();
    if (maxLength_ > 0 && text.size() > maxLength_) {
        // Cut the excess from the end of what was just typed or pasted; the
        // removal comes back here and writes the shortened text.
        const int excess = int(text.size()) - maxLength_;
        const int end = qBound(excess, lastChangeEnd_, int(text.size()));
        QTextCursor cursor(document());
        cursor.setPosition(end - excess);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return;
    }
    binding_->write(text);
}

void DBMemo::updateRecord()
{
    const QString text = toPlainText();
    if (text != shown_)
        binding_->writeOrRaise(text);
}

} // namespace ui
