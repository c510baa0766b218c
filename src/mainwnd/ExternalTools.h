#pragma once

#include <QStringList>

// Starts the desktop's calculator or text editor: the first one of a short list that is installed.
namespace ExternalTools
{
QStringList calculatorCandidates();
QStringList textEditorCandidates();
// The first candidate found on the PATH, empty when none is installed.
QString firstInstalled(const QStringList& candidates);
bool startCalculator();
bool startTextEditor();
} // namespace ExternalTools
