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
        return Choice::KeepEditing;
    }
}

} // namespace

MessageRequest conflictQuestion(const data::RowConflictError &conflict)
{
    MessageRequest request;
    request.icon = QMessageBox::Warning;
    request.title = applicationTitle();
    request.text = conflict.message() + QStringLiteral("\n\nЧто сделать с вашими изменениями?");
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    request.buttonTexts = {{QMessageBox::Yes, QStringLiteral("Записать мои")},
                           {QMessageBox::No, QStringLiteral("Взять чужие")},
                           {QMessageBox::Cancel, QStringLiteral("Вернуться к правке")}};
    return request;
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
            if (conflict.kind() == data::RowConflictError::Kind::Deleted) {
                showMessage({QMessageBox::Warning, applicationTitle(),
                             conflict.message() + QStringLiteral("\n\n«ОК» сохранит введённое как новую запись, "
                                                                 "«Отмена» закроет без сохранения."),
                             QMessageBox::Ok, QMessageBox::Ok});
                return PostOutcome::KeepEditing;
            }
            switch (askAboutConflict(conflict)) {
            case Choice::WriteMine:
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
