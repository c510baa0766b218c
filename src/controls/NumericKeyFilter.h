#pragma once

#include <QString>

class QEvent;
class QLineEdit;

// The key filter of number fields: each typed or input-method character passes only when it is a digit
// or one of `extra` ("." and/or "-"); a "。" or "．" counts as "." wherever "." is accepted. Keys that edit
// rather than type (Backspace, Delete, undo, redo) and keys that move the focus or press a dialog button
// always pass. Returns true when `event` has been dealt with and must not reach the field.
namespace NumericKeyFilter
{
bool filter(QLineEdit* edit, QEvent* event, const QString& extra);
} // namespace NumericKeyFilter
