#pragma once

#include <QByteArray>
#include <QStringList>

// The bytes an ESC/POS receipt printer takes: Chinese in GB18030 with the printer's Chinese mode on.
namespace EscPos
{
// ESC @ (reset), FS & (Chinese mode), each line and LF, a few blank lines, then the paper cut (GS V)
// and, when asked, the pulse that opens the cash drawer (ESC p).
QByteArray receipt(const QStringList& lines, bool cut, bool openDrawer);
} // namespace EscPos
