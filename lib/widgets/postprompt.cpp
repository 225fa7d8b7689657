/*
 * Turns row clashes and unsaved rows into three-way questions built from one template, then acts
 * on the answer. postResolvingConflicts posts in a loop: it retries after "write mine", cancels
 * after "take theirs" and stops otherwise. settleBeforeQuit decides whether a pending row blocks
 * quitting, using that loop when no writer is given.
 */
#include "postprompt.h"

#include "dataset.h"
#include "messagebox.h"

namespace ui {

namespace {

enum class Choice { WriteMine, TakeTheirs, KeepEditing };

Choice askAboutConflict(const data::RowConflictError &conflict)
{
    switch (showMessage(conflictQuestion(conflict))) {
    case QMessageBox::Yes:
        return Choice::WriteMine;
    case QMessageBox::No:
        return Choice::TakeTheirs;
    default:
        // Any answer other than Yes or No, Cancel included, keeps the user editing.
        return Choice::KeepEditing;
    }
}

// Changes that may be lost: write them, let them go, or go back to editing (the default).
MessageRequest threeWayQuestion(const QString &text, const QString &write, const QString &drop)
{
    MessageRequest request;
    request.icon = QMessageBox::Warning;
    request.title = applicationTitle();
    request.text = text;
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    // Cancel is the default, so pressing Enter loses nothing.
    request.defaultButton = QMessageBox::Cancel;
    request.buttonTexts = {{QMessageBox::Yes, write},
                           {QMessageBox::No, drop},
                           {QMessageBox::Cancel, QStringLiteral("Вернуться к правке")}};
    return request;
}

} // namespace

MessageRequest conflictQuestion(const data::RowConflictError &conflict)
{
    return threeWayQuestion(conflict.message() + QStringLiteral("\n\nЧто сделать с вашими изменениями?"),
                            QStringLiteral("Записать мои"), QStringLiteral("Взять чужие"));
}

MessageRequest unsavedQuestion(const QString &subject)
{
    return threeWayQuestion(QStringLiteral("Изменения не записаны: %1.\n\nЗаписать их перед выходом?").arg(subject),
                            QStringLiteral("Записать"), QStringLiteral("Не записывать"));
}

bool settleBeforeQuit(data::Dataset &dataset, const QString &subject, const std::function<void()> &write)
{
    if (!dataset.isEditing())
        return true;
    // An edit that changed nothing is cancelled silently, so quitting needs no question.
    if (!dataset.modified()) {
        dataset.cancel();
        return true;
    }
    switch (showMessage(unsavedQuestion(subject))) {
    case QMessageBox::Yes:
        if (write)
            write();
        else
            postResolvingConflicts(dataset);
        // The write may fail or leave the row in editing. Quitting goes ahead only once the
        // dataset has left edit mode.
        return !dataset.isEditing();
    case QMessageBox::No:
        dataset.cancel();
        return true;
    default:
        return false;
    }
}

PostOutcome postResolvingConflicts(data::Dataset &dataset)
{
    // Each round the row was read again, so another "write mine" only
    // overwrites what the user has just been shown.
    for (;;) {
        try {
            dataset.post();
            return PostOutcome::Posted;
        } catch (const data::RowConflictError &conflict) {
            // A deleted row is not retried here. KeepEditing is returned whichever button closes
            // the warning, and the typed values stay.
            if (conflict.kind() == data::RowConflictError::Kind::Deleted) {
                showMessage({QMessageBox::Warning, applicationTitle(),
                             conflict.message() + QStringLiteral("\n\n«ОК» сохранит введённое как новую запись, "
                                                                 "«Отмена» закроет без сохранения."),
                             QMessageBox::Ok, QMessageBox::Ok});
                return PostOutcome::KeepEditing;
            }
            switch (askAboutConflict(conflict)) {
            case Choice::WriteMine:
                // Post again. Another clash asks again, so the loop ends only on success, a choice
                // other than write mine, a deleted row or an error that is not a clash.
                continue;
            case Choice::TakeTheirs:
                dataset.cancel();
                return PostOutcome::TookTheirs;
            case Choice::KeepEditing:
                return PostOutcome::KeepEditing;
            }
        }
    }
}

} // namespace ui
