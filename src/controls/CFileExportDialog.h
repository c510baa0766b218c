#pragma once

#include <QFileDialog>

// The save dialog of exports and backups: its file types come from one "description(pattern)|…" string,
// it starts on the type of the default name, and picking another type renames the name being typed
// (abc.xlsx becomes abc.txt). Overwriting an existing file is confirmed through the prompt layer.
class CFileExportDialog : public QFileDialog
{
    Q_OBJECT
public:
    CFileExportDialog(QWidget* parent, const QString& title, const QString& typeString, const QString& defaultName);

    // Runs the dialog; false when cancelled (or an overwrite was declined).
    bool choose(QString* path, int* typeIndex);

private:
    void onTypeSelected(const QString& filter);

    QStringList m_filters;
    QStringList m_extensions;
};
