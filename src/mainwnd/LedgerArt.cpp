/*
 * Renders the main window's SVG artwork from the Qt resources into pixmaps of fixed sizes, on a
 * transparent background with antialiasing. A resource the renderer cannot load yields a null
 * pixmap, or an icon without a picture.
 */
#include "mainwnd/LedgerArt.h"

#include <QPainter>
#include <QSvgRenderer>

// The artwork is compiled into the static GUI library; its resources must be registered by hand.
static void initArtResources()
{
    // The function-local static runs the registration once, on the first render, and C++ makes its
    // initialisation thread-safe.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

namespace
{
QPixmap render(const QString& resource, const QSize& size)
{
    initArtResources();
    QSvgRenderer renderer(resource);
    if (!renderer.isValid()) {
        return QPixmap();
    }
    // The SVG is scaled to fill this size, e.g. 468 x 66 for the toolbar strip, six 78-pixel
    // pictures.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}
} // namespace

namespace LedgerArt
{
QPixmap toolBarStrip()
{
    return render(QStringLiteral(":/art/toolbar.svg"), QSize(468, 66));
}

QPixmap background()
{
    return render(QStringLiteral(":/art/background.svg"), QSize(840, 524));
}

QPixmap logo()
{
    return render(QStringLiteral(":/art/logo.svg"), QSize(203, 38));
}

QIcon appIcon()
{
    return QIcon(render(QStringLiteral(":/art/icon.svg"), QSize(64, 64)));
}
} // namespace LedgerArt
