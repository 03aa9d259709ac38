#pragma once
// The records page's buttons as the desktop runs them: the questions in
// boxes, the file dialogs and the worker tasks. The settings window reaches
// them through the launcher entry `records` and applies the reply to its
// grid. The owner is the window the file dialogs belong to.

#include "core/launchtypes.h"

class QWidget;

namespace kz::records {

using kz::launch::RecordsAction;
using kz::launch::RecordsCell;
using kz::launch::RecordsReply;

// 增加记录: asks for holder and value, confirms, stores.
RecordsReply addAsked(QWidget *owner, const RecordsCell &cell);
// 显示详情
RecordsReply showDetails(QWidget *owner, const RecordsCell &cell);
// 删除记录: asks first, No the default.
RecordsReply deleteAsked(QWidget *owner, const RecordsCell &cell);
// 生成导入表: a save dialog, then task 9; the written file is opened.
RecordsReply exportAsked(QWidget *owner);
// 成绩导入: a note, an open dialog, then task 15; the grid is refilled.
RecordsReply importAsked(QWidget *owner);

RecordsReply onButton(QWidget *owner, RecordsAction action, const RecordsCell &cell);

}  // namespace kz::records
