#pragma once

#include "controls/RecordListModel.h"

// The columns of each module's list: title, width in pixels, alignment and how the cells are kept.
namespace ModuleColumns
{
QList<ListColumn> purchases(int clientWidth);
QList<ListColumn> sales(int clientWidth);
QList<ListColumn> stock(int clientWidth);
QList<ListColumn> profit(int clientWidth);
QList<ListColumn> contacts();
} // namespace ModuleColumns
