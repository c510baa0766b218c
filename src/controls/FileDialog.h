#pragma once

#include <QList>
#include <QString>

class QWidget;

// The one way the program asks for a file name. In tests it records the request and returns the name
// the test queued (an empty name is a cancelled dialog).
class FileDialog
{
public:
    struct Asked {
        bool save = false;
        QString caption;
        QString suggested;
        QString filter;
    };

    static QString
    getOpenFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filter);
    static QString
    getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);

    static void enableTestMode(bool on);
    static void setNextFileName(const QString& fileName);
    static QList<Asked> takeAsked();
};
