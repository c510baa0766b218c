/*
 * Builds a widget-based save dialog from a parsed type string. m_filters and m_extensions are kept
 * index-aligned, so a filter's position gives both its extension and the type index that choose
 * reports.
 */
#include "controls/CFileExportDialog.h"

#include "controls/FileTypes.h"
#include "controls/MessageBox.h"

#include <QFileInfo>
#include <QLineEdit>

CFileExportDialog::CFileExportDialog(QWidget* parent,
                                     const QString& title,
                                     const QString& typeString,
                                     const QString& defaultName)
    : QFileDialog(parent, title)
{
    setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog, so the type change can rename the name box; overwriting is asked by us.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    const QList<FileTypes::FileType> types = FileTypes::parseTypes(typeString);
    for (const FileTypes::FileType& type : types) {
        m_filters.append(type.description);
        m_extensions.append(type.extension());
    }
    setNameFilters(m_filters);
    // selectNameFilter is called only when at least one type was parsed; with none, the dialog
    // shows no filters.
    if (!m_filters.isEmpty()) {
        selectNameFilter(m_filters.at(FileTypes::initialTypeIndex(types, defaultName)));
    }
    // With no default name, the name box starts as an asterisk followed by the first type's
    // extension.
    selectFile(defaultName.isEmpty() && !m_extensions.isEmpty() ? QLatin1Char('*') + m_extensions.first()
                                                                : defaultName);
    connect(this, &QFileDialog::filterSelected, this, &CFileExportDialog::onTypeSelected);
}

void CFileExportDialog::onTypeSelected(const QString& filter)
{
    const qsizetype index = m_filters.indexOf(filter);
    // The name box is found by its object name in Qt's widget dialog. When it is absent, or the
    // filter is not one of ours, the typed name is left alone.
    auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (index < 0 || !nameEdit) {
        return;
    }
    nameEdit->setText(FileTypes::renameForType(nameEdit->text(), m_extensions.at(index)));
}

bool CFileExportDialog::choose(QString* path, int* typeIndex)
{
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) {
        return false;
    }
    *path = selectedFiles().first();
    *typeIndex = qMax(0, int(m_filters.indexOf(selectedNameFilter())));
    return true;
}
