/*
 * Finds a calculator or text editor among fixed lists of common desktop program names and starts
 * the first one found on the PATH as a detached process, independent of this application. Each
 * start function returns false when no candidate is installed or the start fails.
 */
#include "mainwnd/ExternalTools.h"

#include <QProcess>
#include <QStandardPaths>

namespace ExternalTools
{
QStringList calculatorCandidates()
{
    // List order is preference: when several are installed, the earlier name wins.
    return {QStringLiteral("gnome-calculator"),
            QStringLiteral("kcalc"),
            QStringLiteral("mate-calc"),
            QStringLiteral("galculator"),
            QStringLiteral("qalculate-gtk"),
            QStringLiteral("xcalc")};
}

QStringList textEditorCandidates()
{
    return {QStringLiteral("gnome-text-editor"),
            QStringLiteral("gedit"),
            QStringLiteral("kwrite"),
            QStringLiteral("kate"),
            QStringLiteral("mousepad"),
            QStringLiteral("pluma"),
            QStringLiteral("xed"),
            QStringLiteral("featherpad"),
            QStringLiteral("leafpad")};
}

QString firstInstalled(const QStringList& candidates)
{
    for (const QString& name : candidates) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) {
            return path;
        }
    }
    return QString();
}

static bool startFirst(const QStringList& candidates)
{
    const QString program = firstInstalled(candidates);
    // Short-circuits, so startDetached is not attempted when no candidate was found.
    return !program.isEmpty() && QProcess::startDetached(program, {});
}

bool startCalculator()
{
    return startFirst(calculatorCandidates());
}

bool startTextEditor()
{
    return startFirst(textEditorCandidates());
}
} // namespace ExternalTools
