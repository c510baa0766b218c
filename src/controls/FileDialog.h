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

    // A save dialog offering the types of `typeString` ("description(pattern)|…"), starting on
    // `defaultName` and its type. An empty path is a cancelled dialog; *typeIndex is the type chosen.
    static QString getExportFileName(QWidget* parent,
                                     const QString& caption,
                                     const QString& defaultName,
                                     const QString& typeString,
                                     int* typeIndex);

    static void enableTestMode(bool on);
    static void setNextFileName(const QString& fileName);
    // The type the next export dialog answers with (by default the type of its default name).
    static void setNextTypeIndex(int typeIndex);
    static QList<Asked> takeAsked();
};
