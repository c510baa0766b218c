#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the main window, drawn from the SVG artwork in the resources.
namespace LedgerArt
{
QPixmap toolBarStrip(); // six 78 x 66 pictures side by side
QPixmap background(); // 840 x 524, behind the login panel
QPixmap logo(); // 203 x 38
QIcon appIcon();
} // namespace LedgerArt
