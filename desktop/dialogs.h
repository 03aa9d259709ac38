#pragma once
// File and folder dialogs in the form the rest of the program reads them,
// and the desktop's work area.

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace Module1 {

// The files chosen in the last multi-select open dialog, full paths.
extern QStringList filelist;

// An open dialog. filter is "description|pattern" (as kz::ui takes it). With
// multi = 1 several files may be chosen; the result then is the folder, a NUL,
// each file name followed by a NUL, and one more NUL (one file chosen: its
// full path). "" on cancel.
QString openfiledlg(QWidget *owner, const QString &title, const QString &filter, int multi);

// Splits what a multi-select openfiledlg returned into filelist; returns the
// last index filled (0 for one file).
int splitfilelist(const QString &buffer);

// A save dialog; the chosen path or "" on cancel.
QString savefiledlg(const QString &defaultName, QWidget *owner, const QString &filter, const QString &startDir,
                    const QString &defaultExt, const QString &title);

// A folder dialog; the chosen folder or "" on cancel.
QString browsefolder(QWidget *owner, const QString &title, const QString &startDir = QString());

// The screen without the task bar and panels, in pixels.
QRect getworkarea();

}  // namespace Module1
