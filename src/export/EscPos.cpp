#include "export/EscPos.h"

#include "config/GbkText.h"

namespace EscPos
{
QByteArray receipt(const QStringList& lines, bool cut, bool openDrawer)
{
    QByteArray bytes("\x1b@\x1c&", 4);
    GbkText::Encoder encoder;
    for (const QString& line : lines) {
        encoder.append(line, &bytes);
        bytes += '\n';
    }
    bytes += QByteArray("\x1b"
                        "d\x04",
                        3); // feed four lines past the cutter
    if (cut) {
        bytes += QByteArray("\x1dV\x42\x00", 4); // partial cut after feeding
    }
    if (openDrawer) {
        bytes += QByteArray("\x1bp\x00\x19\xfa", 5); // pin 2, 50 ms on, 500 ms off
    }
    return bytes;
}
} // namespace EscPos
