// The event catalogue page of the settings window.
//
// For now the page shows its header only and its three buttons do nothing:
// the rows, the event editor and the delete rules come with the event
// editor of the multi-purpose dialog.
#include "settings/sysset.h"

#include "platform/ui/flexgrid.h"

void sysset::show2()
{
    kz::ui::FlexGrid *g = MSFlexGrid1;
    startGrid(13, true, 2);
    const char *heads[] = {" ",          "比赛名称",   "类型",     "比赛方式",         "比赛形式",
                           "场地",       "检录表类型", "成绩单位", "成绩排序",         "名次是否允许并列",
                           "",           "全能计分公式(男)",       "全能计分公式(女)"};
    const int widths[] = {20, 133, 67, 133, 67, 133, 133, 67, 200, 200, 0, 167, 167};
    for (int c = 0; c < 13; ++c) {
        g->setTextMatrix(0, c, QString::fromUtf8(heads[c]));
        g->setColWidth(c, widths[c]);
    }
    for (int c : {9, 11, 12}) {
        g->setColAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
        g->setFixedAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// Added with the event editor.
void sysset::Command8_Click() {}
void sysset::Command18_Click() {}
void sysset::Command7_Click() {}
