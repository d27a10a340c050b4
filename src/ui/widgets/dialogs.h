#pragma once

#include <QCoroTask>

#include <functional>

class QDialog;

namespace corvanta {

// Opens a dialog window-modally with open() and resumes once it is closed, with its result code
// (QDialog::Rejected when it is destroyed before that). Never exec(): the station keeps recording,
// reading the scale and drawing the preview while a dialog waits. The caller keeps ownership and
// reads the dialog's fields after it resumes; delete it with deleteLater().
QCoro::Task<int> openDialog(QDialog* dialog);

// Tests answer dialogs through this: called with every dialog just after it is shown (from the
// event loop, so the screen is already waiting). Empty to clear.
using DialogAnswerer = std::function<void(QDialog&)>;
void setDialogAnswerer(DialogAnswerer answerer);

} // namespace corvanta
